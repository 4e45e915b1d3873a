#pragma once
// Date and time stamps: the recording's start time plus a record's time
// stamp, as wall-clock time in a chosen time zone. The CSV writer writes
// them as ISO 8601 text, the XLSX writer as spreadsheet serial day numbers.

#include <QString>
#include <QTimeZone>
#include <QtGlobal>

namespace vorun {

// The zone a time-zone option names: "UTC" (any letter case), "local" (the
// computer's zone) or an IANA name. Invalid for an unknown name.
QTimeZone timeZoneFor(const QString &option);

// The zone's name as the CSV header shows it: "UTC", or the IANA name (for
// "local", the computer's, where the system tells it).
QString timeZoneCaption(const QString &option);

// Decimals of the seconds that tell samples apart: 3 when the sample period
// (in units of 100 us) is a whole number of milliseconds, 4 otherwise.
int dateTimeDecimals(qint16 samplePeriod);

// Longest text DateTimeClock::writeText writes.
constexpr int kMaxDateTimeChars = 400;

class DateTimeClock {
public:
    // startMs: the start time in ms since the epoch (UTC). An invalid zone
    // is taken as UTC.
    DateTimeClock(qint64 startMs, const QTimeZone &zone, int decimals, char mark = '.');

    // "yyyy-MM-dd HH:mm:ss.zzz[z]" of start + t, rounded to the nearest shown
    // decimal, with mark as the decimal point; a moment outside the years 1
    // to 9999 (or a NaN stamp) is written as the number formatter writes t.
    // Allocates nothing.
    char *writeText(char *out, double t);

    // The serial day number of start + t in the zone (days since
    // 1899-12-30 plus the fraction of the day), unrounded; false for a
    // moment a workbook date cannot hold (before 1900-03-01, from the year
    // 10000 on, NaN stamps).
    bool serial(double t, double &days);

private:
    // A copy of the clock (one per worker of a walk in blocks) holds a zone
    // of its own: the toolkit's zones are not made to be shared between
    // threads.
    struct OwnZone {
        QTimeZone zone;
        explicit OwnZone(const QTimeZone &z) : zone(z) {}
        OwnZone(const OwnZone &other) : zone(fresh(other.zone)) {}
        OwnZone &operator=(const OwnZone &other)
        {
            if (this != &other)
                zone = fresh(other.zone);
            return *this;
        }
        static QTimeZone fresh(const QTimeZone &z) { return z.isValid() ? QTimeZone(z.id()) : QTimeZone(); }
    };

    int offsetAt(qint64 utcMs);
    void refreshTickBounds();
    bool newSecond(qint64 local);

    OwnZone zone_;
    bool fixed_ = true;        // one offset for all time (UTC)
    qint64 startMs_;
    int decimals_;
    qint64 unitsPerSecond_;    // 10^decimals
    char mark_;
    // The offset known to hold for UTC moments [validFrom_, validUntil_).
    qint64 validFrom_ = 1;
    qint64 validUntil_ = 0;
    int offset_ = 0;           // seconds east of UTC
    // The same in the text's units (10^-decimals s): the start, the stretch
    // of UTC moments and the offset.
    qint64 startTicks_ = 0;
    bool startFits_ = true;
    qint64 fromTicks_ = 1;
    qint64 untilTicks_ = 0;
    qint64 offsetTicks_ = 0;
    // The local second written last, from its first tick, as its text
    // "yyyy-MM-dd HH:mm:ss".
    qint64 secondTicks_ = 0;
    bool textValid_ = false;
    char secondText_[19];
};

} // namespace vorun
