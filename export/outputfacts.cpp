#include "export/outputfacts.h"

#include "recording/attributes.h"
#include "recording/format.h"
#include "recording/pass.h"

#include <QDateTime>
#include <QFileInfo>

namespace vorun {

QByteArray columnName(int channel)
{
    return "ch" + QByteArray::number(channel);
}

QString channelUnit(int channel)
{
    return channel == 0 ? QStringLiteral("\u00B5A") : QStringLiteral("V");
}

OutputFacts outputFacts(const PassContext &ctx, const Attributes &options, const QString &recording)
{
    OutputFacts f;
    f.channels = ctx.channelList;
    for (const int c : f.channels)
        f.units << channelUnit(c);
    // The period counts 100 µs units; dividing gives the closest double.
    f.samplePeriod = double(ctx.header.samplePeriod) / double(kRecordsPerSecondAtPeriod1);
    // As the summary has it: a version 2 header with a zero field has no
    // start time. A moment the calendar cannot show is left out too.
    if (ctx.header.version >= 2 && ctx.header.startTime != 0) {
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(ctx.header.startTime, Qt::UTC);
        if (start.isValid())
            f.startTime = start.toString(Qt::ISODateWithMs);
    }
    f.source = QFileInfo(recording).fileName();
    f.rangeStart = double(options.startSec);
    f.rangeLength = options.convertLength < 0 ? -1.0 : double(options.convertLength);
    f.program = QStringLiteral("VORUN converter");
    f.programVersion = QStringLiteral(VORUN_VERSION);
    return f;
}

} // namespace vorun
