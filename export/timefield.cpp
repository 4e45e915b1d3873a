#include "export/timefield.h"

#include "export/fixedformat.h"

#include <cmath>
#include <cstring>

namespace vorun {

int timeFieldWidth(qint16 p)
{
    if (p > 1000)
        return 1;
    if (p > 100)
        return 2;
    if (p > 10)
        return 3;
    return 4;
}

namespace {

// A time stamp whose milliseconds fit in 64 bits with room for any base.
// Anything else (NaN, infinities, absurd magnitudes) has no time of day; its
// field is the plain number instead.
bool hasTimeOfDay(double t)
{
    return std::isfinite(t) && std::fabs(t) < 4.0e15; // 4e18 ms
}

} // namespace

QString addTimeField(double t, const QDateTime &base, short samplePeriod)
{
    if (!hasTimeOfDay(t))
        return QString::number(t, 'f', 4);
    const int width = timeFieldWidth(samplePeriod);
    const qint64 offset = qint64(t * 1000.0);
    qint64 sum = 0;
    // A moment past the end of 64-bit milliseconds (a start time near the
    // limit) would overflow inside the toolkit; like writeTimeField, it
    // reads as the epoch's time of day.
    const bool pastTime = !base.isNull() && __builtin_add_overflow(base.toMSecsSinceEpoch(), offset, &sum);
    const QDateTime moment = pastTime ? QDateTime::fromMSecsSinceEpoch(0, Qt::UTC) : base.addMSecs(offset);
    const qint64 ms = qint64((t - std::trunc(t)) * 1000.0);
    return QStringLiteral("%1:%2").arg(moment.time().toString(Qt::ISODate)).arg(ms, width, 10, QLatin1Char('0'));
}

char *writeTimeField(char *out, double t, qint64 baseMs, bool baseNull, int width)
{
    if (!hasTimeOfDay(t))
        return formatFixed4(t, out);
    if (!baseNull) {
        qint64 moment = 0;
        if (__builtin_add_overflow(baseMs, qint64(t * 1000.0), &moment)) {
            // Past the end of time the toolkit has no date either.
            moment = 0;
        }
        qint64 day = moment % 86400000;
        if (day < 0)
            day += 86400000;
        const int secs = int(day / 1000);
        const int h = secs / 3600, m = secs / 60 % 60, s = secs % 60;
        *out++ = char('0' + h / 10);
        *out++ = char('0' + h % 10);
        *out++ = ':';
        *out++ = char('0' + m / 10);
        *out++ = char('0' + m % 10);
        *out++ = ':';
        *out++ = char('0' + s / 10);
        *out++ = char('0' + s % 10);
    }
    *out++ = ':';
    qint64 ms = qint64((t - std::trunc(t)) * 1000.0);
    // Zero padding goes after the sign, as QString::arg pads.
    if (ms < 0) {
        *out++ = '-';
        ms = -ms;
        --width;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + ms % 10);
        ms /= 10;
    } while (ms);
    for (int i = n; i < width; ++i)
        *out++ = '0';
    while (n)
        *out++ = digits[--n];
    return out;
}

} // namespace vorun
