#include "export/outputfacts.h"

#include "export/averagesink.h"
#include "recording/attributes.h"
#include "recording/format.h"
#include "recording/pass.h"

#include <QDateTime>
#include <QFileInfo>

namespace vorun {

QString channelUnit(int channel)
{
    return channel == 0 ? QStringLiteral("\u00B5A") : QStringLiteral("V");
}

qint64 outputRows(const PassContext &ctx, const Attributes &options)
{
    return AveragingSink::rowsOf(ctx.span.recordCount, options.averageSeconds, ctx.header.samplePeriod);
}

OutputFacts outputFacts(const PassContext &ctx, const Attributes &options, const QString &recording)
{
    OutputFacts f;
    f.channels = ctx.channelList;
    f.columns.append({"time", -1, QStringLiteral("s")});
    for (const int c : f.channels) {
        const QByteArray name = "ch" + QByteArray::number(c);
        f.units << channelUnit(c);
        f.columns.append({name, c, channelUnit(c)});
        if (ctx.minMax) {
            f.columns.append({name + "_min", c, channelUnit(c)});
            f.columns.append({name + "_max", c, channelUnit(c)});
        }
    }
    // The period counts 100 µs units; dividing gives the closest double.
    f.samplePeriod = double(ctx.header.samplePeriod) / double(kRecordsPerSecondAtPeriod1);
    // As the summary has it: a version 2 header with a zero field has no
    // start time. A moment the calendar cannot show is left out too.
    if (hasStartTime(ctx.header)) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(ctx.header.startTime, Qt::UTC);
        if (start.isValid())
            f.startTime = start.toString(Qt::ISODateWithMs);
    }
    f.source = QFileInfo(recording).fileName();
    f.rangeStart = double(options.startSec);
    f.rangeLength = options.convertLength < 0 ? -1.0 : double(options.convertLength);
    f.averageSeconds = options.averageSeconds > 0 ? options.averageSeconds : 0.0;
    f.program = QStringLiteral("VORUN converter");
    f.programVersion = QStringLiteral(VORUN_VERSION);
    return f;
}

} // namespace vorun
