/*
 * Reads a recording's header and duration into a summary, passes that on to the conversion
 * options, and words the texts that describe a recording or its refusal. readSummary() fills the
 * SwapFileInfo that applySummary() and summaryText() take, and both check its valid flag first.
 * Functions given a QFile open it themselves, then close it and set its name again, so that it can
 * be passed on to the next.
 */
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
    // A failed open or header leaves this empty summary, with valid false, rather than the values
    // of an earlier recording.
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
    // Set before the duration is read: a bad duration block still returns its code, but the header
    // fields and the record count stay usable.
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
    // NaN is the one value that differs from itself; without this test it would pass both limits
    // below and reach the cast, which is undefined for it.
    if (seconds != seconds)
        return 0;
    // 2^63 is about 9.223e18, so this limit lies just inside the 64-bit range. Between the limits
    // the cast drops the fraction: 3.9 gives 3, -3.9 gives -3.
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

namespace {

// As few decimals as show a time to a ten-thousandth, at least one.
QString secondsText(double seconds)
{
    QString text = QString::number(seconds, 'f', 4);
    // The character before the last zero decides when to stop: 2.5000 becomes 2.5, while 3.0000
    // ends as 3.0.
    while (text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.'))
        text.chop(1);
    return text;
}

} // namespace

QString startPastEndReason(qint64 startSec, const Span &span, const RecordingHeader &h)
{
    // A start past the records leaves the span's end at the end of the
    // whole records.
    const qint64 rs = recordSizeOf(h.channels);
    // The start cancels out of the sum: with 100 whole records and a start at record 150, the
    // offset is the header plus 150 records and the span is -50 records, which leaves 100.
    const qint64 records = rs > 0 ? qMax<qint64>(0, span.startOffset + span.spanBytes - kHeaderSize) / rs : 0;
    if (records == 0)
        return QCoreApplication::translate("MainWindow", "the start (%1 s) lies past the end: the recording holds no record")
            .arg(startSec);
    // Records count from 0, so the last of 30002 at period 1 lies at 30001 / 10000 = 3.0001 s.
    const double last = double(records - 1) * h.samplePeriod / double(kRecordsPerSecondAtPeriod1);
    return QCoreApplication::translate("MainWindow", "the start (%1 s) lies past the last record, at %2 s of sample time")
        .arg(startSec)
        .arg(secondsText(last));
}

QString headerRefusalReason(ErrorCode code, const RecordingHeader &h, qint64 fileSize)
{
    // The same code also stands for a start past the records, so the size has to tell the two
    // apart.
    if (code == FileMappingError && fileSize >= 0 && fileSize < kHeaderSize)
        return QCoreApplication::translate("MainWindow", "the file holds %1 bytes, less than a recording's %2-byte header")
            .arg(fileSize)
            .arg(kHeaderSize);
    if (code == InternalFileError && h.samplePeriod < 1)
        return QCoreApplication::translate("MainWindow", "the sample period is %1").arg(h.samplePeriod);
    return QString();
}

QString incompleteNote(qint64 trailingBytes)
{
    return QCoreApplication::translate("MainWindow", "the recording ends with %1 bytes that are not a whole record; "
                                                     "it may be incomplete").arg(trailingBytes);
}

QString stampWarning(QFile &file)
{
    constexpr qint64 kEdge = 8; // records looked at at either end
    const QString name = file.fileName();
    RecordingHeader h;
    QString warning;
    if (openRecording(file) && readHeader(file, h) == NoError) {
        const qint64 rs = recordSizeOf(h.channels);
        const qint64 count = (file.size() - kHeaderSize - kTailSize - trailingBytesOf(file.size(), h.channels)) / rs;
        auto stamp = [&](qint64 i, double &t) {
            uchar bytes[sizeof(double)];
            if (!file.seek(kHeaderSize + i * rs) || file.read(reinterpret_cast<char *>(bytes), sizeof bytes) != 8)
                return false;
            t = loadLE<double>(bytes);
            return true;
        };
        // True also when a stamp cannot be read, so a read error raises no warning. The negated
        // comparison catches equal stamps and NaN too: 0.1, 0.2, 0.2 sets at to 2, shown as record
        // 3.
        auto increasing = [&](qint64 from, qint64 to, qint64 &at) {
            double previous = 0.0, t = 0.0;
            for (qint64 i = from; i < to; ++i) {
                if (!stamp(i, t))
                    return true;
                if (i > from && !(t > previous)) {
                    at = i;
                    return false;
                }
                previous = t;
            }
            return true;
        };
        double last = 0.0;
        qint64 at = -1;
        // Tested before the increase, which a last stamp of 0 would normally fail too, with a less
        // exact message. The two windows overlap below 16 records; with 20, records 0 to 7 and 12
        // to 19 are read and those between are not.
        if (count > 1 && stamp(count - 1, last) && last == 0.0)
            warning = QCoreApplication::translate("MainWindow", "the last record's time stamp is 0 s: a conversion "
                                                                "stops after the first records");
        else if (count > 1
                 && (!increasing(0, qMin(count, kEdge), at) || !increasing(qMax<qint64>(0, count - kEdge), count, at)))
            warning = QCoreApplication::translate("MainWindow", "the time stamps do not increase at record %1: a "
                                                                "conversion stops at the first record whose time "
                                                                "stamp lies past the duration")
                          .arg(at + 1);
    }
    file.close();
    file.setFileName(name);
    return warning;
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
        // Taken as UTC, so the text does not depend on the computer's time zone.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(info.startTime, Qt::UTC);
        // The start time's form in the summary (QDateTime format); the day
        // and month names come from the interface language.
        const char *form = QT_TRANSLATE_NOOP("MainWindow", "ddd MMM d HH:mm:ss yyyy 'GMT'");
        text += translated(QT_TRANSLATE_NOOP("MainWindow", "Start time: "))
            + (locale ? locale->toString(start, translated(form)) : start.toString(Qt::TextDate)) + QLatin1Char('\n');
    }
    // Six significant digits: 1234.567 shows as 1234.57.
    const QString duration = locale ? locale->toString(info.duration, 'g', 6) : QString::number(info.duration, 'g', 6);
    text += translated(QT_TRANSLATE_NOOP("MainWindow", "Duration: "))
        + translated(QT_TRANSLATE_NOOP("MainWindow", "%1 sec")).arg(duration) + QLatin1Char('\n');
    text += translated(QT_TRANSLATE_NOOP("MainWindow", "Channels: ")) + QString::number(info.channels) + QLatin1Char('\n');
    // The header check keeps the period at 1 or more; a summary built by
    // hand may not, and then shows no rate rather than a division by zero.
    const double kHz = info.samplePeriod >= 1 ? 10.0 / info.samplePeriod : 0.0;
    // Period 1 is 10 kHz, so period 4 gives 2.500.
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
