// Date and time stamps (text and serial day numbers, time zones across a
// daylight-saving change) and the CSV writer's decimal comma.

#include "export/csvsink.h"
#include "export/datetimefield.h"
#include "export/fixedformat.h"
#include "recording/attributes.h"
#include "recording/pass.h"
#include "tests/support/recordingbuilder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace vorun;

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr qint64 kStart = 1700000000000;
// 2023-10-29 00:59:59 UTC, a second before Kyiv leaves summer time
// (04:00 EEST becomes 03:00 EET).
constexpr qint64 kBeforeAutumnChange = 1698541199000;

// Makes a new clock for every stamp, so no row depends on the one before. writeText returns the
// position after the last character, and the length is taken from that and not from a terminating
// zero. The test slot of the same name has to call this as ::text.
QByteArray text(qint64 startMs, const QString &zone, int decimals, double t, char mark = '.')
{
    DateTimeClock clock(startMs, timeZoneFor(zone), decimals, mark);
    char buffer[kMaxDateTimeChars];
    return QByteArray(buffer, int(clock.writeText(buffer, t) - buffer));
}

} // namespace

// The tests go from the inside out: first the clock's text and serial numbers on their own, then
// the zone, decimals and rounding helpers, and last whole CSV files made through convert().
// Expected values come from fixed rows or from a second calculation that does not use the clock.
class TestDateTime : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes the recording, fills in the attributes that describe it and runs one pass into
    // memory. The attributes come by value, so a caller sets only the options it tests.
    QByteArray convert(const RecordingBuilder &b, Attributes a)
    {
        const QString path = dir.filePath(QStringLiteral("r.vorun"));
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        const QByteArray bytes = b.bytes();
        // Copies the version, start time and sample period out of the finished header, so the
        // attributes cannot disagree with the recording. The sizes must match the fields: 4 bytes
        // at 0, 8 at 504 and 2 at 10.
        std::memcpy(&a.version, bytes.constData(), 4);
        std::memcpy(&a.startTime, bytes.constData() + 504, 8);
        std::memcpy(&a.samplePeriod, bytes.constData() + 10, 2);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CsvSink sink(out, a);
        QFile in(path);
        PassContext ctx;
        // A failed pass comes back as text that no row expects, so the caller's comparison fails
        // without a check of its own.
        if (!runPass(in, a, sink, nullptr, ctx).ok)
            return "failed";
        return out.data();
    }

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("t");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("100 us") << kStart << "UTC" << 4 << 0.0001 << QByteArray("2023-11-14 22:13:20.0001");
        QTest::newRow("whole ms") << kStart << "UTC" << 3 << 1.25 << QByteArray("2023-11-14 22:13:21.250");
        // Rounded to the nearest shown decimal, not truncated.
        QTest::newRow("rounds up") << kStart << "UTC" << 4 << 0.00016 << QByteArray("2023-11-14 22:13:20.0002");
        QTest::newRow("rounds up, ms") << kStart << "UTC" << 3 << 0.0006 << QByteArray("2023-11-14 22:13:20.001");
        // The start is a second before midnight on New Year's Eve. 0.9996 s rounds to 1.000 at
        // three decimals, and the carry has to run through seconds, minutes, hours and the day up
        // to the year.
        QTest::newRow("rounds into the next year")
            << qint64(1704067199000) << "UTC" << 3 << 0.9996 << QByteArray("2024-01-01 00:00:00.000");
        // An exact tie goes away from zero, as the number formatter rounds.
        QTest::newRow("tie") << kStart << "UTC" << 4 << 0.03125 << QByteArray("2023-11-14 22:13:20.0313");
        // -312.5 goes to -313, and 20 s less 0.0313 s is 19.9687.
        QTest::newRow("negative tie") << kStart << "UTC" << 4 << -0.03125 << QByteArray("2023-11-14 22:13:19.9687");
        QTest::newRow("negative stamp") << kStart << "UTC" << 4 << -0.0001 << QByteArray("2023-11-14 22:13:19.9999");
        QTest::newRow("leap day") << qint64(951782400000) << "UTC" << 3 << 0.0 << QByteArray("2000-02-29 00:00:00.000");
        QTest::newRow("epoch") << qint64(0) << "UTC" << 4 << 0.0 << QByteArray("1970-01-01 00:00:00.0000");
        // One millisecond below zero must land on the last millisecond of the day before. Division
        // that cuts towards zero would put it on 1 January 1970.
        QTest::newRow("before the epoch") << qint64(-1) << "UTC" << 3 << 0.0 << QByteArray("1969-12-31 23:59:59.999");
        // 22:13:20 plus three hours passes midnight, so the date moves with the time.
        QTest::newRow("fixed zone") << kStart << "UTC+03:00" << 4 << 0.0 << QByteArray("2023-11-15 01:13:20.0000");
        QTest::newRow("Kyiv, winter") << kStart << "Europe/Kyiv" << 4 << 0.0 << QByteArray("2023-11-15 00:13:20.0000");
        // The last step of 0.1 ms before the change still has the summer offset of three hours.
        // The next row is one step later, and its clock goes back an hour.
        QTest::newRow("Kyiv, summer, last moment")
            << kBeforeAutumnChange << "Europe/Kyiv" << 4 << 0.9999 << QByteArray("2023-10-29 03:59:59.9999");
        QTest::newRow("Kyiv, after the change")
            << kBeforeAutumnChange << "Europe/Kyiv" << 4 << 1.0 << QByteArray("2023-10-29 03:00:00.0000");
        // One second before 01:00 UTC, plus one second: the local time jumps from 03:00 to 04:00,
        // and the hour between does not occur.
        QTest::newRow("Kyiv, spring change")
            << qint64(1679792399000) << "Europe/Kyiv" << 3 << 1.0 << QByteArray("2023-03-26 04:00:00.000");
        // No date can hold these: the number formatter's text.
        QTest::newRow("NaN") << kStart << "UTC" << 4 << std::numeric_limits<double>::quiet_NaN() << QByteArray("nan");
        QTest::newRow("infinity") << kStart << "UTC" << 4 << -std::numeric_limits<double>::infinity() << QByteArray("-inf");
        // An empty expectation asks text() to work it out, since this number runs to over 300
        // digits.
        QTest::newRow("huge") << kStart << "UTC" << 3 << 1e300 << QByteArray();
        // 2.6e11 seconds is some 8200 years, which takes the date past the year 9999. The stamp is
        // then the plain seconds.
        QTest::newRow("year 10000") << kStart << "UTC" << 4 << 2.6e11 << QByteArray("260000000000.0000");
        // Start plus half a second does not fit in 64 bits, so the sum must not be formed
        // unchecked.
        QTest::newRow("start past the end of time")
            << std::numeric_limits<qint64>::max() << "UTC" << 4 << 0.5 << QByteArray("0.5000");
        // A zone with changes has none to tell at the end of 64 bits.
        QTest::newRow("end of time, Kyiv, ms")
            << std::numeric_limits<qint64>::max() << "Europe/Kyiv" << 3 << 0.0 << QByteArray("0.0000");
        QTest::newRow("end of time, Kyiv")
            << std::numeric_limits<qint64>::max() << "Europe/Kyiv" << 4 << 0.5 << QByteArray("0.5000");
    }
    void text()
    {
        QFETCH(qint64, start);
        QFETCH(QString, zone);
        QFETCH(int, decimals);
        QFETCH(double, t);
        QFETCH(QByteArray, expected);
        // Gets the expected text from the number formatter itself, the same text the clock has to
        // fall back to.
        if (expected.isEmpty()) {
            char buffer[kMaxFixed4Chars];
            expected = QByteArray(buffer, int(formatFixed4(t, buffer) - buffer));
        }
        QCOMPARE(::text(start, zone, decimals, t), expected);
        // A decimal comma changes the mark and nothing else.
        QByteArray comma = expected;
        // Replacing every point is right because dates and times use only dashes and colons
        // elsewhere. The rows with plain seconds take the comma as well.
        comma.replace('.', ',');
        QCOMPARE(::text(start, zone, decimals, t, ','), comma);
    }

    // Every millisecond-step stamp of a stretch around the autumn change, in
    // one clock, as the toolkit's own conversion gives it.
    void sweepAcrossTheChange()
    {
        const QTimeZone kyiv("Europe/Kyiv");
        QVERIFY(kyiv.isValid());
        // Starts an hour and a second before the change. The sweep covers a little over two hours,
        // so it sees both runs of the local hour from 03:00 to 04:00.
        const qint64 start = kBeforeAutumnChange - 3600000;
        DateTimeClock first(start, kyiv, 3);
        char buffer[kMaxDateTimeChars];
        // One stamp is written before the copy is made, so the copy takes over a clock that has
        // already been used and not a fresh one.
        first.writeText(buffer, 0.0);
        // A copy (as each worker of a walk in blocks gets) goes on alike.
        DateTimeClock clock = first;
        // The step of 997 ms is not a round part of a second, so the millisecond digits keep
        // changing along the way.
        for (qint64 ms = 0; ms <= 7300000; ms += 997) {
            const QByteArray got(buffer, int(clock.writeText(buffer, ms / 1000.0) - buffer));
            const QString want = QDateTime::fromMSecsSinceEpoch(start + ms, Qt::UTC)
                                     .toTimeZone(kyiv)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            QCOMPARE(got, want.toLatin1());
        }
    }

    void serial_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("expected"); // the local moment, to the microsecond
        QTest::newRow("UTC") << kStart << "UTC" << 0.0001 << true << "2023-11-14T22:13:20.000100";
        QTest::newRow("Kyiv") << kStart << "Europe/Kyiv" << 12.3457 << true << "2023-11-15T00:13:32.345700";
        QTest::newRow("Kyiv, summer") << kBeforeAutumnChange << "Europe/Kyiv" << 0.5 << true << "2023-10-29T03:59:59.500000";
        QTest::newRow("Kyiv, winter") << kBeforeAutumnChange << "Europe/Kyiv" << 1.5 << true << "2023-10-29T03:00:00.500000";
        // Near the end of the range a double holds some 40 us: a half day is exact.
        QTest::newRow("last day") << qint64(253402214400000) << "UTC" << 43200.0 << true << "9999-12-31T12:00:00.000000";
        // The start is the last second of the year 9999, and one more second leaves the range. The
        // result is a refusal and not a number.
        QTest::newRow("year 10000") << qint64(253402300799000) << "UTC" << 1.0 << false << "";
        // This is 28 February 1900, day 60 counted from 1899-12-30. Spreadsheets using the 1900
        // date system give number 60 to a 29 February that did not exist, so the two counts agree
        // only from 1 March on.
        QTest::newRow("before March 1900") << qint64(-2203977600000) << "UTC" << 0.0 << false << "";
        QTest::newRow("NaN") << kStart << "UTC" << std::numeric_limits<double>::quiet_NaN() << false << "";
        QTest::newRow("huge") << kStart << "UTC" << 1e300 << false << "";
        QTest::newRow("end of time, Kyiv") << std::numeric_limits<qint64>::max() << "Europe/Kyiv" << 0.0 << false << "";
        // Stepping back a millisecond from the largest start is still far past any date, so the
        // answer stays a refusal.
        QTest::newRow("before the end of time, Kyiv")
            << std::numeric_limits<qint64>::max() << "Europe/Kyiv" << -1e-3 << false << "";
    }
    void serial()
    {
        QFETCH(qint64, start);
        QFETCH(QString, zone);
        QFETCH(double, t);
        QFETCH(bool, valid);
        QFETCH(QString, expected);
        DateTimeClock clock(start, timeZoneFor(zone), 4);
        double days = 0.0;
        QCOMPARE(clock.serial(t, days), valid);
        // A refused moment has no day number to compare, so the row ends here.
        if (!valid)
            return;
        // Days since 1899-12-30, to the microsecond.
        const double us = std::round(days * 86400e6);
        const qint64 sinceEpochUs = qint64(us) - qint64(25569) * 86400000000;
        const QDateTime back = QDateTime::fromMSecsSinceEpoch(sinceEpochUs / 1000, Qt::UTC);
        // QDateTime stops at milliseconds, so the last three digits are added by hand: 345700 us
        // gives 345 from the format and 700 from the remainder.
        const QString got = back.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
            + QString::number(sinceEpochUs % 1000).rightJustified(3, QLatin1Char('0'));
        QCOMPARE(got, expected);
    }

    // Every record of 10 kHz within a second of a change of offset: each
    // serial day number holds the moment with the offset in force at it, as
    // a table made apart from the toolkit's zones has it, to the
    // microsecond. Rounding the moment to the millisecond first put the
    // offset after the change on the five records before it.
    void serialAcrossChanges_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("change"); // UTC, ms since the epoch
        QTest::addColumn<int>("before");    // offsets east of UTC, seconds
        QTest::addColumn<int>("after");
        const qint64 h = 3600000, m = 60000;
        // Days since the epoch of the change's UTC date, then its time.
        auto at = [&](qint64 day, qint64 hours, qint64 minutes) { return day * 86400000 + hours * h + minutes * m; };
        QTest::newRow("Kyiv, spring 2023") << "Europe/Kyiv" << at(19442, 1, 0) << 7200 << 10800;      // 2023-03-26
        QTest::newRow("Kyiv, autumn 2023") << "Europe/Kyiv" << at(19659, 1, 0) << 10800 << 7200;      // 2023-10-29
        // Offsets west of UTC are negative, and half hours occur: -12600 s is 3 h 30 min behind.
        QTest::newRow("St John's, spring 2023") << "America/St_Johns" << at(19428, 5, 30) << -12600 << -9000; // 2023-03-12
        QTest::newRow("St John's, autumn 2023") << "America/St_Johns" << at(19666, 4, 30) << -9000 << -12600; // 2023-11-05
        // The change here is half an hour, from 11 h to 10 h 30 min, so a fixed step of one hour
        // would be found out.
        QTest::newRow("Lord Howe, autumn 2023") << "Australia/Lord_Howe" << at(19448, 15, 0) << 39600 << 37800; // 2023-04-01
        QTest::newRow("Lord Howe, spring 2023") << "Australia/Lord_Howe" << at(19630, 15, 30) << 37800 << 39600; // 2023-09-30
        // A lasting change of standard time by 15 minutes, from 5 h 30 min to 5 h 45 min, and not
        // a daylight-saving one.
        QTest::newRow("Kathmandu, 1986") << "Asia/Kathmandu" << at(5843, 18, 30) << 19800 << 20700;   // 1985-12-31
    }
    void serialAcrossChanges()
    {
        QFETCH(QString, zone);
        QFETCH(qint64, change);
        QFETCH(int, before);
        QFETCH(int, after);
        const QTimeZone z = timeZoneFor(zone);
        QVERIFY(z.isValid());
        // Starts one second early, so records 0 to 9999 come before the change and record 10000
        // falls right on it, where the new offset already holds.
        const qint64 start = change - 1000;
        DateTimeClock clock(start, z, 4);
        for (int i = 0; i <= 20000; ++i) {
            const double t = i * 1e-4;
            double days = 0.0;
            QVERIFY(clock.serial(t, days));
            // The local moment in microseconds since the epoch, exactly.
            const qint64 localUs = start * 1000 + qint64(i) * 100 + qint64(i < 10000 ? before : after) * 1000000;
            // Division rounded down, so that a moment before 1970 would belong to the day it falls
            // in.
            const qint64 day = localUs / 86400000000 - (localUs % 86400000000 < 0 ? 1 : 0);
            const double restUs = double(localUs - day * 86400000000);
            // Takes off the whole days before scaling, which keeps the difference small and its
            // precision intact. A double near day 45000 has steps of about 0.6 us, and the limit
            // of 1 us leaves room for that.
            const double gotUs = (days - double(day + 25569)) * 86400e6;
            // Written as a negated comparison so that a NaN fails as well.
            if (!(std::abs(gotUs - restUs) <= 1.0))
                QFAIL(qPrintable(QStringLiteral("record %1: %2 us from the moment").arg(i).arg(gotUs - restUs, 0, 'f', 1)));
        }
    }

    void zones_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("caption");
        QTest::newRow("UTC") << "UTC" << true << "UTC";
        QTest::newRow("utc") << "utc" << true << "UTC";
        QTest::newRow("IANA") << "Europe/Kyiv" << true << "Europe/Kyiv";
        // The caption names the zone that local stands for, not the word itself.
        QTest::newRow("local") << "local" << true << "Europe/Kyiv";
        // An unknown name gives an invalid zone, yet the caption falls back to UTC. The empty
        // option behaves the same.
        QTest::newRow("unknown") << "Mars/Olympus" << false << "UTC";
        QTest::newRow("empty") << "" << false << "UTC";
    }
    void zones()
    {
        QFETCH(QString, option);
        QFETCH(bool, valid);
        QFETCH(QString, caption);
        // Fixes the system's zone, so the row for local does not depend on the machine. It has to
        // be set before the zone is looked up.
        qputenv("TZ", "Europe/Kyiv");
        QCOMPARE(timeZoneFor(option).isValid(), valid);
        QCOMPARE(timeZoneCaption(option), caption);
        qunsetenv("TZ");
    }

    void decimals_data()
    {
        // The period counts in steps of 0.1 ms, so 10 is a millisecond. Three decimals are enough
        // when every sample falls on a whole millisecond, and 25 steps, or 2.5 ms, need the
        // fourth.
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("decimals");
        QTest::newRow("0.1 ms") << 1 << 4;
        QTest::newRow("1 ms") << 10 << 3;
        QTest::newRow("2.5 ms") << 25 << 4;
        QTest::newRow("1 s") << 10000 << 3;
        // Zero divides evenly by 10 but says nothing about the spacing, so it has to get the finer
        // stamp.
        QTest::newRow("broken period") << 0 << 4;
    }
    void decimals()
    {
        QFETCH(int, period);
        QFETCH(int, decimals);
        QCOMPARE(dateTimeDecimals(qint16(period)), decimals);
    }

    void roundScaledAgreesWithText_data()
    {
        QTest::addColumn<double>("v");
        QTest::newRow("tie") << 0.03125;
        QTest::newRow("negative tie") << -0.03125;
        QTest::newRow("small") << 1e-300;
        QTest::newRow("integer") << 86400.0;
        QTest::newRow("large") << 123456789.98765;
        // Scaled by 10000 this is just under 0.5 and has to round to 0. If the scaling itself
        // lifted it to 0.5, the tie rule would make it 1.
        QTest::newRow("just below a half") << 0.00004999999999999999;
    }
    // The integer and the text come from two routines that must round alike. Without its point the
    // text reads as the same integer: 0.0313 becomes 00313, which is 313.
    void roundScaledAgreesWithText()
    {
        QFETCH(double, v);
        long long n = 0;
        QVERIFY(roundScaled(v, 4, n));
        char buffer[kMaxFixed4Chars];
        QByteArray textOf(buffer, int(formatFixed4(v, buffer) - buffer));
        textOf.remove(textOf.indexOf('.'), 1);
        if (textOf == "-00000")
            textOf = "0";
        QCOMPARE(QByteArray::number(n), QByteArray::number(textOf.toLongLong()));
    }

    void csvLines_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QByteArray>("expected");
        // A comma cannot both separate fields and mark decimals, so the separator turns into a
        // semicolon. The next row shows the same for the empty separator, which stands for a
        // comma.
        QTest::newRow("comma, default separator")
            << 0 << true << ',' << "UTC"
            << QByteArray("Time:sec; #0:\xB5" "A; #1:V\n0,0001; 0,0035; -0,5000\n1,2345; 12345,6789; nan\n");
        QTest::newRow("comma, empty separator")
            << 0 << true << '\0' << "UTC"
            << QByteArray("Time:sec; #0:\xB5" "A; #1:V\n0,0001; 0,0035; -0,5000\n1,2345; 12345,6789; nan\n");
        // A tab does not clash with the decimal comma and stays. Unlike the other separators it is
        // written without a space after it.
        QTest::newRow("comma, tab kept")
            << 0 << true << '\t' << "UTC"
            << QByteArray("Time:sec\t#0:\xB5" "A\t#1:V\n0,0001\t0,0035\t-0,5000\n1,2345\t12345,6789\tnan\n");
        // An absolute stamp has colons and no decimal mark, so only the channel values change.
        QTest::newRow("comma, absolute time unchanged")
            << 1 << true << ',' << "UTC"
            << QByteArray("Start time 22:13:20; #0:\xB5" "A; #1:V\n22:13:20:0000; 0,0035; -0,5000\n"
                          "22:13:21:0234; 12345,6789; nan\n");
        // The date format keeps all four decimals of the time, where the absolute one shows 0234
        // for the same 1.2345 s. The caption names the zone, since the stamps carry no offset.
        QTest::newRow("date and time")
            << 2 << false << ',' << "UTC"
            << QByteArray("Date and time (UTC), #0:\xB5" "A, #1:V\n2023-11-14 22:13:20.0001, 0.0035, -0.5000\n"
                          "2023-11-14 22:13:21.2345, 12345.6789, nan\n");
        QTest::newRow("date and time, comma, Kyiv")
            << 2 << true << ',' << "Europe/Kyiv"
            << QByteArray("Date and time (Europe/Kyiv); #0:\xB5" "A; #1:V\n2023-11-15 00:13:20,0001; 0,0035; -0,5000\n"
                          "2023-11-15 00:13:21,2345; 12345,6789; nan\n");
    }
    void csvLines()
    {
        QFETCH(int, format);
        QFETCH(bool, comma);
        QFETCH(char, separator);
        QFETCH(QString, zone);
        QFETCH(QByteArray, expected);
        RecordingBuilder b;
        b.channels(2, 0x03).startTime(kStart);
        b.record(0.0001, {0.0035, -0.5}).record(1.2345, {12345.67891, std::nan("")});
        Attributes a;
        a.addHeader = true;
        // The row's number is the TimeFormat value: 0 gives seconds, 1 the time of day and 2 the
        // date and time.
        a.setTimeFormat(TimeFormat(format));
        a.decimalComma = comma;
        a.separator = separator;
        a.timeZone = zone;
        QCOMPARE(convert(b, a), expected);
    }

    // The autumn change in a recording: the hour from 03:00 to 04:00 comes
    // twice, in the order the samples were taken.
    void csvAcrossTheChange()
    {
        RecordingBuilder b;
        // 5000 steps of 0.1 ms are half a second, the spacing of the records below. It is a whole
        // number of milliseconds, so the stamps have three decimals.
        b.channels(1, 0x01).samplePeriod(5000).startTime(kBeforeAutumnChange);
        for (int i = 0; i < 4; ++i)
            b.record(i * 0.5, {double(i)});
        Attributes a;
        a.setTimeFormat(TimeFormat::DateTime);
        a.timeZone = QStringLiteral("Europe/Kyiv");
        QCOMPARE(convert(b, a), QByteArray("2023-10-29 03:59:59.000, 0.0000\n2023-10-29 03:59:59.500, 1.0000\n"
                                           "2023-10-29 03:00:00.000, 2.0000\n2023-10-29 03:00:00.500, 3.0000\n"));
    }

    // A batch may hand a recording without a start time to the date and
    // time format: its stamps are written in seconds, under their caption.
    void dateTimeWithoutStartTime()
    {
        RecordingBuilder b;
        b.version(1).channels(1, 0x01).record(0.5, {1.0});
        Attributes a;
        a.addHeader = true;
        a.setTimeFormat(TimeFormat::DateTime);
        QCOMPARE(convert(b, a), QByteArray("Time:sec, #0:\xB5" "A\n0.5000, 1.0000\n"));
    }
};

// Runs the private slots in the order they are declared. A slot with a partner ending in _data is
// called once for each of its rows.
QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
