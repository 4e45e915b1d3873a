// The text of absolute time stamps: widths, the null base, and the fast
// writer against the toolkit form.

#include "export/timefield.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

using namespace vorun;

// Holds two writers of the same time text to one result: addTimeField(), which returns a string,
// and writeTimeField(), which fills a character buffer and is reached through fast(). The examples
// pin both to fixed texts, then random stamps compare the two with each other, so a change to one
// must be matched in the other.
class TestTimeField : public QObject
{
    Q_OBJECT

    static QString fast(double t, const QDateTime &base, short p)
    {
        char buf[kMaxTimeFieldChars];
        char *end = writeTimeField(buf, t, base.isNull() ? 0 : base.toMSecsSinceEpoch(), base.isNull(),
                                   timeFieldWidth(p));
        return QString::fromLatin1(buf, int(end - buf));
    }

private Q_SLOTS:
    void examples_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<qint64>("baseMs"); // -1: null base
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("text");
        const qint64 ten = 36000000; // 10:00:00 UTC on the first day
        QTest::newRow("width 4") << 1.2345 << ten << 1 << "10:00:01:0234";
        QTest::newRow("width 2 keeps 3 digits") << 1.2345 << ten << 50 << "10:00:01:234";
        QTest::newRow("zero") << 0.0 << ten << 1 << "10:00:00:0000";
        QTest::newRow("p 10 is width 4") << 0.005 << ten << 10 << "10:00:00:0005";
        QTest::newRow("p 11 is width 3") << 0.005 << ten << 11 << "10:00:00:005";
        QTest::newRow("p 1000 is width 2") << 0.005 << ten << 1000 << "10:00:00:05";
        QTest::newRow("p 1001 is width 1") << 0.005 << ten << 1001 << "10:00:00:5";
        QTest::newRow("p 0") << 0.5 << ten << 0 << "10:00:00:0500";
        QTest::newRow("null base") << 0.234 << -1LL << 1 << ":0234";
        // Only the clock part takes in the base's milliseconds: 10:00:00.950 plus 0.1 s reads
        // 10:00:01, while the last field stays the stamp's own 100 ms.
        QTest::newRow("base with ms") << 0.1 << ten + 950 << 1 << "10:00:01:0100";
        QTest::newRow("past midnight") << 7200.5 << ten + 12 * 3600000LL << 1 << "00:00:00:0500";
        QTest::newRow("before the epoch") << 0.25 << -1000LL << 1 << "23:59:59:0250";
        // The clock steps back to 09:59:59, and the sign takes one of the four places of the last
        // field.
        QTest::newRow("negative stamp") << -0.005 << ten << 1 << "09:59:59:-005";
        QTest::newRow("nan") << std::nan("") << ten << 1 << "nan";
        QTest::newRow("inf") << HUGE_VAL << ten << 1 << "inf";
        QTest::newRow("huge") << 1e20 << ten << 1 << "100000000000000000000.0000";
    }
    void examples()
    {
        QFETCH(double, t);
        QFETCH(qint64, baseMs);
        QFETCH(int, period);
        QFETCH(QString, text);
        const QDateTime base = baseMs == -1 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(baseMs, Qt::UTC);
        QCOMPARE(addTimeField(t, base, short(period)), text);
        QCOMPARE(fast(t, base, short(period)), text);
    }

    void fastMatchesToolkit()
    {
        // The fixed seed repeats the same stamps on each run, so a failure can be reproduced.
        QRandomGenerator rng(7);
        const short periods[] = {1, 10, 11, 100, 101, 1000, 1001, 10000};
        for (int i = 0; i < 200000; ++i) {
            const double scale = std::pow(10.0, rng.bounded(-4, 9));
            // Every fifth stamp is drawn from -1 to 1 times the scale, the others from 0 to 2
            // times, so negative stamps are covered too.
            const double t = (rng.generateDouble() * 2.0 - (i % 5 == 0 ? 1.0 : 0.0)) * scale;
            const qint64 baseMs = qint64(rng.generate64() % 8000000000000ULL) - 1000000000000LL;
            const QDateTime base = i % 17 == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(baseMs, Qt::UTC);
            // The cycles 5, 17 and 8 share no factor, so signs, null bases and periods meet in all
            // combinations.
            const short p = periods[i % 8];
            const QString want = addTimeField(t, base, p);
            if (fast(t, base, p) != want)
                QFAIL(qPrintable(QStringLiteral("t=%1 base=%2 p=%3: %4 vs %5")
                                     .arg(t, 0, 'g', 17).arg(baseMs).arg(p).arg(fast(t, base, p), want)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeField)
#include "tst_timefield.moc"
