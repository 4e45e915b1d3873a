/*
 * Turns the results of a statistics pass into lines of text or JSON members, and an output
 * estimate into a JSON object. Both forms of the statistics take their times from one helper, so
 * they agree on where the range starts and ends. Nothing is kept between calls; the JSON
 * statistics go into an object the caller owns.
 */
#include "cli/report.h"

#include "export/jsonfacts.h"
#include "export/outputfacts.h"
#include "recording/format.h"

#include <QJsonArray>
#include <QLocale>

namespace {

// QString::number ignores the locale, so the decimal separator stays a point whatever the user's
// settings.
QString number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The time stamps of the range's first and last records by their index.
void rangeTimes(const vorun::StatsResult &r, double &first, double &last)
{
    const qint64 rs = vorun::recordSizeOf(r.pass.header.channels);
    const qint64 period = r.pass.header.samplePeriod;
    // Counted from the start of the recording, so a range that begins later keeps its true times.
    const qint64 index = (r.pass.span.startOffset - vorun::kHeaderSize) / rs;
    const double perSecond = double(vorun::kRecordsPerSecondAtPeriod1);
    first = double(index * period) / perSecond;
    // The last record lies records - 1 periods after the first: 3001 records from index 0 end at
    // index 3000. An empty range ends where it starts.
    last = double((index + qMax<qint64>(0, r.records - 1)) * period) / perSecond;
}

} // namespace

QString statsText(const vorun::StatsResult &r)
{
    double first = 0, last = 0;
    rangeTimes(r, first, last);
    QString text = QStringLiteral("Range: %1 records from %2 s to %3 s\n").arg(r.records).arg(number(first), number(last));
    for (const vorun::ChannelStats &s : r.channels) {
        QStringList apart;
        if (s.nanCount)
            apart << QStringLiteral("%1 NaN left out").arg(s.nanCount);
        // Both signs share one figure: 2 NaN, 1 positive and 1 negative infinity give " (2 NaN
        // left out, 2 infinite)".
        if (s.posInfCount + s.negInfCount)
            apart << QStringLiteral("%1 infinite").arg(s.posInfCount + s.negInfCount);
        text += QStringLiteral("Channel %1, %2: %3 values%4\n")
                    .arg(s.channel)
                    .arg(vorun::channelUnit(s.channel))
                    .arg(s.count)
                    .arg(apart.isEmpty() ? QString() : QStringLiteral(" (") + apart.join(QStringLiteral(", ")) + QLatin1Char(')'));
        // A channel without values keeps its heading and the counts beside it, but gets no
        // figures.
        if (s.count == 0)
            continue;
        text += QStringLiteral("  Minimum: %1\n  Maximum: %2\n  Mean: %3\n  RMS: %4\n  SD: %5\n")
                    .arg(number(s.min), number(s.max), number(s.mean), number(s.rms), number(s.sd));
        if (s.hasCharge)
            text += QStringLiteral("  Charge: %1 µC\n").arg(number(s.chargeUc));
    }
    return text;
}

void addStatsJson(QJsonObject &file, const vorun::StatsResult &r)
{
    double first = 0, last = 0;
    rangeTimes(r, first, last);
    QJsonObject range;
    range.insert(QStringLiteral("first_time"), vorun::jsonNumber(first));
    range.insert(QStringLiteral("last_time"), vorun::jsonNumber(last));
    range.insert(QLatin1String(vorun::key::recordCount), double(r.records));
    file.insert(QStringLiteral("range"), range);
    QJsonArray channels;
    for (const vorun::ChannelStats &s : r.channels)
        channels.append(vorun::channelStatsJson(s));
    file.insert(QStringLiteral("stats"), channels);
}

QJsonObject estimateJson(const vorun::OutputEstimate &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("rows"), double(e.rows));
    if (e.xlsx) {
        o.insert(QStringLiteral("sheets"), double(e.sheets));
        o.insert(QStringLiteral("max_sheets"), double(e.maxSheets));
    } else {
        o.insert(QStringLiteral("bytes"), double(e.bytes));
        // Written only when true, so a missing key means false.
        if (e.beforeCompression)
            o.insert(QStringLiteral("before_compression"), true);
    }
    o.insert(QStringLiteral("complete"), !e.incomplete());
    return o;
}
