#include "export/outputfacts.h"

#include "export/averagesink.h"
#include "recording/attributes.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/pass.h"
#include "recording/swapfileinfo.h"
#include "system/filename.h"

#include <QDateTime>
#include <QFileInfo>

#include <limits>

namespace vorun {

QString channelUnit(int channel)
{
    return channel == 0 ? QStringLiteral("\u00B5A") : QStringLiteral("V");
}

QString withLabel(const QString &caption, int channel, const QString &label)
{
    QString text = caption;
    const QString number = QStringLiteral("#%1").arg(channel);
    const int at = text.indexOf(number);
    if (at >= 0)
        text.replace(at, number.size(), label);
    return text;
}

qint64 outputRows(const PassContext &ctx, const Attributes &options)
{
    return AveragingSink::rowsOf(ctx.span.recordCount, options.averageSeconds, ctx.header.samplePeriod);
}

namespace {

// The period counts 100 µs units; dividing gives the closest double.
double periodSeconds(qint16 samplePeriod)
{
    return double(samplePeriod) / double(kRecordsPerSecondAtPeriod1);
}

} // namespace

QVector<OutputColumn> outputColumns(const QVector<int> &channels, bool minMax, const QMap<int, QString> &labels)
{
    QVector<OutputColumn> columns;
    columns.append({"time", -1, QStringLiteral("s"), QString()});
    for (const int c : channels) {
        const QByteArray name = "ch" + QByteArray::number(c);
        const QString label = labels.value(c);
        columns.append({name, c, channelUnit(c), label});
        if (minMax) {
            columns.append({name + "_min", c, channelUnit(c), label.isEmpty() ? label : label + QStringLiteral(" min")});
            columns.append({name + "_max", c, channelUnit(c), label.isEmpty() ? label : label + QStringLiteral(" max")});
        }
    }
    return columns;
}

SummaryFacts summaryFacts(const SwapFileInfo &info)
{
    SummaryFacts f;
    f.version = info.version;
    f.hasStartTime = hasStartTime(info);
    f.startTimeMs = f.hasStartTime ? info.startTime : 0;
    f.duration = info.duration;
    f.channelCount = info.channels;
    f.channels = channelListOf(info.channelMask);
    for (const int c : qAsConst(f.channels))
        f.units << channelUnit(c);
    f.samplePeriod = periodSeconds(info.samplePeriod);
    f.sampleRate = info.samplePeriod >= 1 ? double(kRecordsPerSecondAtPeriod1) / double(info.samplePeriod)
                                          : std::numeric_limits<double>::quiet_NaN();
    f.recordCount = info.recordCount;
    f.trailingBytes = info.trailingBytes;
    return f;
}

OutputFacts outputFacts(const PassContext &ctx, const Attributes &options, const QString &recording)
{
    OutputFacts f;
    f.channels = ctx.channelList;
    f.columns = outputColumns(f.channels, ctx.minMax, options.labels);
    for (const int c : qAsConst(f.channels))
        f.units << channelUnit(c);
    f.samplePeriod = periodSeconds(ctx.header.samplePeriod);
    // As the summary has it: a version 2 header with a zero field has no
    // start time. A moment the calendar cannot show is left out too.
    if (hasStartTime(ctx.header)) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(ctx.header.startTime, Qt::UTC);
        if (start.isValid())
            f.startTime = start.toString(Qt::ISODateWithMs);
    }
    // The attribute is UTF-8 text: bytes of the name that are not are
    // written as escapes, not as question marks.
    f.source = readableFileName(QFileInfo(recording).fileName());
    f.rangeStart = double(options.startSec);
    f.rangeLength = options.convertLength < 0 ? -1.0 : double(options.convertLength);
    // The interval the rows average, in whole records, not the one typed.
    f.averageSeconds = AveragingSink::rowSeconds(options.averageSeconds, ctx.header.samplePeriod);
    f.program = QStringLiteral("VORUN converter");
    f.programVersion = QStringLiteral(VORUN_VERSION);
    return f;
}

} // namespace vorun
