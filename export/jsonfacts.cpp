#include "export/jsonfacts.h"

#include "export/outputfacts.h"
#include "recording/header.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace vorun {

QJsonValue jsonNumber(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

QJsonObject summaryJson(const SwapFileInfo &info)
{
    QJsonObject o;
    if (!info.valid)
        return o;
    o.insert(QLatin1String(key::version), info.version);
    o.insert(QLatin1String(key::startTime),
             hasStartTime(info)
                 ? QJsonValue(QDateTime::fromMSecsSinceEpoch(info.startTime, Qt::UTC).toString(Qt::ISODateWithMs))
                 : QJsonValue(QJsonValue::Null));
    o.insert(QLatin1String(key::duration), jsonNumber(info.duration));
    o.insert(QLatin1String(key::channelCount), int(info.channels));
    QJsonArray channels, units;
    for (const int c : channelListOf(info.channelMask)) {
        channels.append(c);
        units.append(channelUnit(c));
    }
    o.insert(QLatin1String(key::channels), channels);
    o.insert(QLatin1String(key::units), units);
    const double period = double(info.samplePeriod) / double(kRecordsPerSecondAtPeriod1);
    o.insert(QLatin1String(key::samplePeriod), jsonNumber(period));
    o.insert(QLatin1String(key::sampleRate), jsonNumber(double(kRecordsPerSecondAtPeriod1) / info.samplePeriod));
    o.insert(QLatin1String(key::recordCount), double(info.recordCount));
    o.insert(QLatin1String(key::trailingBytes), double(info.trailingBytes));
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
    if (s.hasCharge)
        o.insert(QLatin1String(key::chargeUc), jsonNumber(s.chargeUc));
    return o;
}

} // namespace vorun
