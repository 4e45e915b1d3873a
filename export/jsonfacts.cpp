/*
 * Turns a recording's summary and one channel's statistics into JSON objects. Measured values pass
 * through one helper that replaces what JSON cannot express by null, while the large counts are
 * stored as doubles.
 */
#include "export/jsonfacts.h"

#include "export/outputfacts.h"
#include "recording/header.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace vorun {

QJsonValue jsonNumber(double v)
{
    // JSON has no notation for NaN or the infinities.
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

QJsonObject summaryJson(const SwapFileInfo &info)
{
    QJsonObject o;
    // An invalid recording gives an object without keys, not one full of nulls.
    if (!info.valid)
        return o;
    const SummaryFacts f = summaryFacts(info);
    o.insert(QLatin1String(key::version), f.version);
    // The key is present even without a start time, then as null. The text is in UTC with
    // milliseconds: 0 gives 1970-01-01T00:00:00.000Z.
    o.insert(QLatin1String(key::startTime),
             f.hasStartTime
                 ? QJsonValue(QDateTime::fromMSecsSinceEpoch(f.startTimeMs, Qt::UTC).toString(Qt::ISODateWithMs))
                 : QJsonValue(QJsonValue::Null));
    o.insert(QLatin1String(key::duration), jsonNumber(f.duration));
    o.insert(QLatin1String(key::channelCount), f.channelCount);
    QJsonArray channels, units;
    for (const int c : qAsConst(f.channels))
        channels.append(c);
    for (const QString &u : qAsConst(f.units))
        units.append(u);
    o.insert(QLatin1String(key::channels), channels);
    o.insert(QLatin1String(key::units), units);
    o.insert(QLatin1String(key::samplePeriod), jsonNumber(f.samplePeriod));
    o.insert(QLatin1String(key::sampleRate), jsonNumber(f.sampleRate));
    // A double holds whole numbers exactly up to 2^53, that is 9007199254740992.
    o.insert(QLatin1String(key::recordCount), double(f.recordCount));
    o.insert(QLatin1String(key::trailingBytes), double(f.trailingBytes));
    return o;
}

QJsonObject channelStatsJson(const ChannelStats &s)
{
    QJsonObject o;
    o.insert(QLatin1String(key::channel), s.channel);
    o.insert(QLatin1String(key::count), double(s.count));
    o.insert(QLatin1String(key::nanCount), double(s.nanCount));
    o.insert(QLatin1String(key::posInfCount), double(s.posInfCount));
    o.insert(QLatin1String(key::negInfCount), double(s.negInfCount));
    o.insert(QLatin1String(key::min), jsonNumber(s.min));
    o.insert(QLatin1String(key::max), jsonNumber(s.max));
    o.insert(QLatin1String(key::mean), jsonNumber(s.mean));
    o.insert(QLatin1String(key::rms), jsonNumber(s.rms));
    o.insert(QLatin1String(key::sd), jsonNumber(s.sd));
    // Unlike the values above, a missing charge leaves its key out; null here means a charge that
    // is not finite.
    if (s.hasCharge)
        o.insert(QLatin1String(key::chargeUc), jsonNumber(s.chargeUc));
    return o;
}

} // namespace vorun
