#include "recording/summary.h"

#include "recording/format.h"
#include "recording/mappedcopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <limits>

namespace vorun {

ErrorCode readSummary(QFile &file, RecordingHeader &h, SwapFileInfo &info)
{
    info = SwapFileInfo();
    const QString name = file.fileName(); // an open by descriptor clears it
    if (!openRecording(file))
        return CantOpenFile;
    if (const ErrorCode code = readHeader(file, h)) {
        file.close();
        file.setFileName(name);
        return code;
    }
    copyHeaderFields(h, info);
    info.valid = true;
    info.trailingBytes = trailingBytesOf(file.size(), h.channels);
    info.recordCount = qMax<qint64>(0, file.size() - kFrameSize - info.trailingBytes) / recordSizeOf(h.channels);
    double duration = 0.0;
    const ErrorCode code = readDuration(file, h.channels, duration);
    if (code == NoError)
        info.duration = duration;
    file.close();
    file.setFileName(name);
    return code;
}

qint64 wholeSeconds(double seconds)
{
    if (seconds != seconds)
        return 0;
    if (seconds >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (seconds <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(seconds);
}

void applySummary(Attributes &options, const SwapFileInfo &info)
{
    const SwapFileInfo empty;
    const SwapFileInfo &from = info.valid ? info : empty;
    copyHeaderFields(from, options);
    options.duration = wholeSeconds(from.duration);
}

QString startPastEndReason(qint64 startSec, double duration)
{
    // As few decimals as show the duration to a ten-thousandth, at least one.
    QString end = QString::number(duration, 'f', 4);
    while (end.endsWith(QLatin1Char('0')) && end.at(end.size() - 2) != QLatin1Char('.'))
        end.chop(1);
    return QCoreApplication::translate("MainWindow", "the start (%1 s) lies past the end of the recording (%2 s)")
        .arg(startSec)
        .arg(end);
}

QString incompleteNote(qint64 trailingBytes)
{
    return QCoreApplication::translate("MainWindow", "the recording ends with %1 bytes that are not a whole record; "
                                                     "it may be incomplete").arg(trailingBytes);
}

QString summaryText(const SwapFileInfo &info, const QLocale *locale)
{
    if (!info.valid)
        return QString();
    auto translated = [](const char *s) { return QCoreApplication::translate("MainWindow", s); };
    // Literals are marked with QT_TRANSLATE_NOOP so that lupdate files them
    // under the window's context.
    QString text;
    text += translated(QT_TRANSLATE_NOOP("MainWindow", "File format version: ")) + QString::number(info.version) + QLatin1Char('\n');
    if (hasStartTime(info)) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(info.startTime, Qt::UTC);
        // The start time's form in the summary (QDateTime format); the day
        // and month names come from the interface language.
        const char *form = QT_TRANSLATE_NOOP("MainWindow", "ddd MMM d HH:mm:ss yyyy 'GMT'");
        text += translated(QT_TRANSLATE_NOOP("MainWindow", "Start time: "))
            + (locale ? locale->toString(start, translated(form)) : start.toString(Qt::TextDate)) + QLatin1Char('\n');
    }
    const QString duration = locale ? locale->toString(info.duration, 'g', 6) : QString::number(info.duration, 'g', 6);
    text += translated(QT_TRANSLATE_NOOP("MainWindow", "Duration: "))
        + translated(QT_TRANSLATE_NOOP("MainWindow", "%1 sec")).arg(duration) + QLatin1Char('\n');
    text += translated(QT_TRANSLATE_NOOP("MainWindow", "Channels: ")) + QString::number(info.channels) + QLatin1Char('\n');
    // The header check keeps the period at 1 or more; a summary built by
    // hand may not, and then shows no rate rather than a division by zero.
    const double kHz = info.samplePeriod >= 1 ? 10.0 / info.samplePeriod : 0.0;
    const QString rate = info.samplePeriod < 1 ? QStringLiteral("-")
        : locale                               ? locale->toString(kHz, 'f', 3)
                                               : QString::number(kHz, 'f', 3);
    text += locale ? translated(QT_TRANSLATE_NOOP("MainWindow", "Sample rate: %1 kHz\n")).arg(rate)
                   : translated(QT_TRANSLATE_NOOP("MainWindow", "Sample rate: %1kHz\n")).arg(rate);
    if (info.trailingBytes > 0)
        text += incompleteNote(info.trailingBytes) + QLatin1Char('\n');
    return text;
}

} // namespace vorun
