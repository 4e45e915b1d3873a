#include "export/datetimefield.h"

#include "export/fixedformat.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorun {

namespace {

constexpr qint64 kMsPerDay = 86400000;
// Serial day number of 1970-01-01 in the workbook's date system.
constexpr qint64 kSerialOfEpoch = 25569;
// What a workbook date can hold: from 1900-03-01 (before it, serial numbers
// count a day that did not exist) to 9999-12-31.
constexpr double kFirstSerial = 61.0;
constexpr double kEndSerial = 2958466.0;

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

constexpr qint64 kFirstDay = daysFromCivil(1, 1, 1);
constexpr qint64 kLastDay = daysFromCivil(9999, 12, 31);

struct Civil {
    int year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {int(qint64(yoe) + era * 400 + (m <= 2)), m, d};
}

inline char *two(char *p, unsigned v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}

} // namespace

QTimeZone timeZoneFor(const QString &option)
{
    const QString name = option.trimmed();
    if (name.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0)
        return QTimeZone::utc();
    if (name.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
        return QTimeZone::systemTimeZone();
    if (name.isEmpty())
        return QTimeZone();
    return QTimeZone(name.toUtf8());
}

QString timeZoneCaption(const QString &option)
{
    const QString name = option.trimmed();
    if (name.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0) {
        const QByteArray id = QTimeZone::systemTimeZoneId();
        return id.isEmpty() ? QStringLiteral("local") : QString::fromUtf8(id);
    }
    const QTimeZone zone = timeZoneFor(name);
    if (!zone.isValid() || zone == QTimeZone::utc())
        return QStringLiteral("UTC");
    return name;
}

int dateTimeDecimals(qint16 samplePeriod)
{
    return samplePeriod > 0 && samplePeriod % 10 == 0 ? 3 : 4;
}

DateTimeClock::DateTimeClock(qint64 startMs, const QTimeZone &zone, int decimals, char mark)
    : zone_(zone)
    , startMs_(startMs)
    , decimals_(decimals == 3 ? 3 : 4)
    , unitsPerSecond_(decimals_ == 3 ? 1000 : 10000)
    , mark_(mark)
{
    fixed_ = !zone_.zone.isValid() || zone_.zone == QTimeZone::utc();
    startFits_ = !__builtin_mul_overflow(startMs_, unitsPerSecond_ / 1000, &startTicks_);
    if (fixed_) {
        fromTicks_ = std::numeric_limits<qint64>::min();
        untilTicks_ = std::numeric_limits<qint64>::max();
    }
}

// Offsets change only at the zone's transitions: one is looked up when a
// moment leaves the stretch between the transitions around the last one.
int DateTimeClock::offsetAt(qint64 utcMs)
{
    if (fixed_ || (utcMs >= validFrom_ && utcMs < validUntil_))
        return offset_;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
    offset_ = zone_.zone.offsetFromUtc(at);
    const QTimeZone::OffsetData before = zone_.zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData after = zone_.zone.nextTransition(at);
    validFrom_ = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    validUntil_ = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    if (!(utcMs >= validFrom_ && utcMs < validUntil_)) {
        // Transitions the database cannot place: trust the offset for this
        // moment only (at the end of time, for no later one).
        validFrom_ = utcMs;
        validUntil_ = utcMs < std::numeric_limits<qint64>::max() ? utcMs + 1 : utcMs;
    }
    return offset_;
}

void DateTimeClock::refreshTickBounds()
{
    const qint64 perMs = unitsPerSecond_ / 1000;
    constexpr qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
    if (__builtin_mul_overflow(validFrom_, perMs, &fromTicks_))
        fromTicks_ = validFrom_ < 0 ? lo : hi;
    if (__builtin_mul_overflow(validUntil_, perMs, &untilTicks_))
        untilTicks_ = validUntil_ < 0 ? lo : hi;
    offsetTicks_ = qint64(offset_) * unitsPerSecond_;
}

// The text of the local second that holds tick `local`; false when it lies
// outside the years 1 to 9999.
bool DateTimeClock::newSecond(qint64 local)
{
    const qint64 second = floorDiv(local, unitsPerSecond_);
    const qint64 day = floorDiv(second, 86400);
    if (day < kFirstDay || day > kLastDay)
        return false;
    const Civil c = civilFromDays(day);
    const unsigned s = unsigned(second - day * 86400);
    char *p = secondText_;
    p = two(p, unsigned(c.year) / 100);
    p = two(p, unsigned(c.year) % 100);
    *p++ = '-';
    p = two(p, c.month);
    *p++ = '-';
    p = two(p, c.day);
    *p++ = ' ';
    p = two(p, s / 3600);
    *p++ = ':';
    p = two(p, s / 60 % 60);
    *p++ = ':';
    two(p, s % 60);
    secondTicks_ = second * unitsPerSecond_;
    textValid_ = true;
    return true;
}

namespace {

// t * 10^decimals to the nearest integer, ties away from zero, as
// roundScaled gives it: through one multiplication wherever the product is
// far enough from a tie that its rounding error cannot matter.
inline bool roundTicks(double t, int decimals, double scale, long long &n)
{
    const double x = t * scale;
    if (std::fabs(x) < 1099511627776.0) { // 2^40: the product is within 2^-13 of exact
        const double whole = std::floor(x);
        const double fraction = x - whole;
        if (std::fabs(fraction - 0.5) > 1e-3) {
            n = (long long)(whole) + (fraction > 0.5);
            return true;
        }
    }
    return roundScaled(t, decimals, n);
}

} // namespace

char *DateTimeClock::writeText(char *out, double t)
{
    long long ticks = 0;
    qint64 moment = 0, local = 0;
    if (!startFits_ || !roundTicks(t, decimals_, double(unitsPerSecond_), ticks)
        || __builtin_add_overflow(startTicks_, qint64(ticks), &moment))
        return formatFixed4(t, out, mark_);
    if (!(moment >= fromTicks_ && moment < untilTicks_)) {
        offsetAt(floorDiv(moment, unitsPerSecond_ / 1000));
        refreshTickBounds();
    }
    if (__builtin_add_overflow(moment, offsetTicks_, &local))
        return formatFixed4(t, out, mark_);
    // Within the second written last (almost always at any useful rate),
    // its text is reused and only the fraction is new.
    quint64 fraction = quint64(local) - quint64(secondTicks_);
    if (!textValid_ || fraction >= quint64(unitsPerSecond_)) {
        if (!newSecond(local))
            return formatFixed4(t, out, mark_);
        fraction = quint64(local) - quint64(secondTicks_);
    }
    std::memcpy(out, secondText_, sizeof secondText_);
    out += sizeof secondText_;
    *out++ = mark_;
    const unsigned f = unsigned(fraction);
    if (decimals_ == 4) {
        out = two(out, f / 100);
        out = two(out, f % 100);
    } else {
        *out++ = char('0' + f / 100);
        out = two(out, f % 100);
    }
    return out;
}

bool DateTimeClock::serial(double t, double &days)
{
    // Beyond some 30,000 years no start time brings the moment into range.
    if (!(std::fabs(t) < 1.0e12))
        return false;
    // The offset in force at the moment the cell holds: the millisecond that
    // holds start + t, t * 1000 rounded down exactly (a moment rounded to the
    // nearest millisecond may be the change itself when it lies just before).
    double ms = std::floor(t * 1000.0);
    if (std::fma(t, 1000.0, -ms) < 0.0)
        ms -= 1.0;
    qint64 utcMs = 0, localStart = 0;
    if (__builtin_add_overflow(startMs_, qint64(ms), &utcMs))
        return false;
    const int offset = offsetAt(utcMs);
    if (__builtin_add_overflow(startMs_, qint64(offset) * 1000, &localStart))
        return false;
    // Whole days and the rest apart, so that the sum is rounded once (and
    // nothing overflows at the ends of 64 bits).
    qint64 day = localStart / kMsPerDay;
    qint64 rest = localStart % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    days = double(day + kSerialOfEpoch) + (double(rest) + t * 1000.0) / double(kMsPerDay);
    return days >= kFirstSerial && days < kEndSerial;
}

} // namespace vorun
