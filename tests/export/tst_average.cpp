// Averaging: means, minima and maxima against a reference computed by
// Python from the exact sums; interval boundaries against the range and the
// stop rule; the sheet split on the rows' times; both formats end to end.

#include "export/averagesink.h"
#include "export/convert.h"
#include "export/estimate.h"
#include "export/exactsum.h"
#include "recording/attributes.h"
#include "recording/pass.h"
#include "tests/support/recordingbuilder.h"
#include "tests/xlsx/xlsxtestutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace vorun;

using Values = QVector<double>;
using Stats = std::array<double, 3>; // mean, minimum, maximum
Q_DECLARE_METATYPE(Values)

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Bit for bit, any NaN equal to any other.
bool same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString hex(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return QString::fromLatin1(text);
}

// Mean, minimum and maximum of each interval, from the Python reference.
QVector<Stats> reference(const QVector<Values> &intervals)
{
    QByteArray input;
    for (const Values &values : intervals) {
        for (const double v : values)
            input += hex(v).toLatin1() + ' ';
        input += '\n';
    }
    QProcess py;
    py.start(QStringLiteral(VORUN_PYTHON), {QStringLiteral(VORUN_AVERAGE_REFERENCE_PY)});
    if (!py.waitForStarted())
        qFatal("cannot start the reference");
    py.write(input);
    py.closeWriteChannel();
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        qFatal("reference failed: %s", py.readAllStandardError().constData());
    QVector<Stats> out;
    for (const QByteArray &line : py.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 3)
            continue;
        out.append({std::strtod(f[0].constData(), nullptr), std::strtod(f[1].constData(), nullptr),
                     std::strtod(f[2].constData(), nullptr)});
    }
    if (out.size() != intervals.size())
        qFatal("reference gave %d lines for %d intervals", int(out.size()), int(intervals.size()));
    return out;
}

struct CollectingSink : RecordSink {
    QVector<Values> rows;
    int values = 0;
    bool minMax = false;
    ErrorCode begin(const PassContext &ctx) override
    {
        values = ctx.channelList.size() * (ctx.minMax ? 3 : 1);
        minMax = ctx.minMax;
        return NoError;
    }
    ErrorCode record(const double *cells) override
    {
        rows.append(Values(cells, cells + 1 + values));
        return NoError;
    }
};

// The named cases, each one interval of one channel.
struct Case {
    const char *name;
    Values values;
};

QVector<Case> cases()
{
    const double tiny = std::ldexp(1.0, -1074);
    const double one = 1.0;
    return {
        {"ties", {2.5, 2.5, 2.5, 2.5}},
        {"one value", {0.1}},
        {"halfway rounds to even, down", {one, std::nextafter(one, 2.0)}},
        {"halfway rounds to even, up", {std::nextafter(one, 2.0), std::nextafter(std::nextafter(one, 2.0), 2.0)}},
        {"thirds", {1.0, 0.0, 0.0}},
        {"negative", {-1.0, -2.0, -4.0}},
        {"cancelling huge values", {1.0, 1e100, 1.0, -1e100}},
        {"cancelling at the top", {DBL_MAX, 1.0, -DBL_MAX}},
        {"sum past the largest double", {DBL_MAX, DBL_MAX, DBL_MAX}},
        {"sum past the largest negative", {-DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 3.0}},
        {"subnormal halves round to even", {tiny, 0.0}},
        {"subnormal thirds", {tiny, tiny, 0.0}},
        {"subnormal and normal", {DBL_MIN, -tiny, 3 * tiny}},
        {"every scale", {1e300, 1e-300, -1e300, 3e-300, 1.0, -1.0, 7.0}},
        {"a sum that cancels to zero", {0.1, 0.2, -0.3, -0.1, -0.2, 0.3}},
        {"all negative zeros", {-0.0, -0.0}},
        {"zeros of both signs", {-0.0, 0.0, -0.0}},
        {"NaN", {1.0, kNaN, 3.0}},
        {"positive infinity", {1.0, kInf, -5.0}},
        {"negative infinity", {-kInf, 2.0, DBL_MAX}},
        {"both infinities", {kInf, -kInf, 0.0}},
        {"infinity and NaN", {kInf, kNaN}},
    };
}

// Uniform bit patterns of finite doubles: every exponent alike.
double anyFinite(std::mt19937_64 &g)
{
    for (;;) {
        const std::uint64_t bits = g();
        if (((bits >> 52) & 0x7FF) != 0x7FF) {
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
    }
}

} // namespace

class TestAverage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const RecordingBuilder &b) { return writeFixture(b, dir.path()); }

    // The averaged rows of one channel fed straight into the stage.
    static QVector<Values> average(const Values &values, qint64 perRow, bool minMax)
    {
        CollectingSink rows;
        AveragingSink stage(rows, double(perRow) * 1e-4, minMax);
        PassContext ctx;
        ctx.header.samplePeriod = 1;
        ctx.channelList = {1};
        ctx.duration = kInf;
        stage.begin(ctx);
        double cells[kSlots] = {};
        for (int i = 0; i < values.size(); ++i) {
            cells[0] = i;
            cells[1] = values[i];
            stage.record(cells);
            if (stage.endsWalk(cells[0]))
                break;
        }
        stage.finish();
        return rows.rows;
    }

private Q_SLOTS:
    void means_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        const QVector<Case> all = cases();
        QVector<Values> intervals;
        for (const Case &c : all)
            intervals.append(c.values);
        const QVector<Stats> ref = reference(intervals);
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << all[i].values << ref[i][0] << ref[i][1] << ref[i][2];
    }
    void means()
    {
        QFETCH(Values, values);
        QFETCH(double, mean);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const QVector<Values> rows = average(values, values.size(), true);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0], 0.0); // the interval's first time stamp
        QVERIFY2(same(rows[0][1], mean), qPrintable(hex(rows[0][1]) + QStringLiteral(" != ") + hex(mean)));
        QVERIFY2(same(rows[0][2], minimum), qPrintable(hex(rows[0][2])));
        QVERIFY2(same(rows[0][3], maximum), qPrintable(hex(rows[0][3])));
        // Without the extremes the mean is the same.
        const QVector<Values> plain = average(values, values.size(), false);
        QCOMPARE(plain[0].size(), 2);
        QVERIFY(same(plain[0][1], mean));
    }

    // Thousands of intervals of any doubles, of values that nearly cancel
    // and of values of one scale, each mean against the exact reference.
    void randomMeans()
    {
        std::mt19937_64 g(20261218);
        QVector<Values> intervals;
        for (int i = 0; i < 6000; ++i) {
            const int n = 1 + int(g() % (i % 10 == 0 ? 300 : 24));
            Values v;
            const int kind = i % 5;
            const int scale = int(g() % 2098) - 1074;
            if (kind == 4) {
                // 3m, 1.5 ulp(m) and a small d: the mean m + ulp/2 + d/3 is
                // a hair off halfway, so only bits far below decide.
                const int e = int(g() % 2000) - 980;
                const double m = std::ldexp(double((g() >> 13) | (std::uint64_t(1) << 50)) * 4.0, e);
                const double ulp = std::ldexp(1.0, e);
                const double d = std::ldexp(g() & 1 ? -1.0 : 1.0, e - 2 - int(g() % 120));
                intervals.append({3 * m, 1.5 * ulp, d});
                continue;
            }
            for (int k = 0; k < n; ++k) {
                if (kind == 0) {
                    v.append(anyFinite(g));
                } else if (kind == 1 && k % 2 == 1) {
                    // Take back most of the value before, leaving a remnant.
                    v.append(-v.last() * (1.0 - std::ldexp(double(g() % 1000), -int(g() % 60))));
                } else {
                    const double m = 1.0 + double(g() >> 12) * 0x1p-52;
                    const double s = std::ldexp(m, qBound(-1074, scale + int(g() % 9) - 4, 1023));
                    v.append(g() & 1 ? -s : s);
                }
            }
            intervals.append(v);
        }
        const QVector<Stats> ref = reference(intervals);
        ExactSum sum;
        for (int i = 0; i < intervals.size(); ++i) {
            for (const double x : intervals[i])
                sum.add(x);
            const double mean = sum.takeMean(std::uint64_t(intervals[i].size()));
            if (!same(mean, ref[i][0]))
                QFAIL(qPrintable(QStringLiteral("interval %1: %2, the exact mean is %3")
                                     .arg(i).arg(hex(mean), hex(ref[i][0]))));
        }
    }

    // Millions of values in one interval: the carries are moved up while
    // values go on coming, and sums far past the largest double stay exact.
    void longIntervals()
    {
        const std::uint64_t n = 3 * (std::uint64_t(1) << 20) + 7;
        ExactSum sum;
        for (std::uint64_t i = 0; i < n; ++i)
            sum.add(DBL_MAX);
        QCOMPARE(sum.takeMean(n), DBL_MAX);
        for (std::uint64_t i = 0; i < n - 1; ++i)
            sum.add(i % 2 ? -DBL_MAX : DBL_MAX);
        sum.add(3.0);
        // n - 1 is even: the huge values cancel and 3 / n is left, which
        // one IEEE division rounds correctly.
        QCOMPARE(sum.takeMean(n), 3.0 / double(n));
        for (std::uint64_t i = 0; i < n; ++i)
            sum.add(-0.75);
        QCOMPARE(sum.takeMean(n), -0.75);
    }

    void recordsPerRow_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("period");
        QTest::addColumn<qint64>("records");
        QTest::newRow("0.01 s at 100 us") << 0.01 << 1 << 100LL;
        QTest::newRow("1 ms at 100 us") << 0.001 << 1 << 10LL;
        QTest::newRow("1 ms at 300 us rounds down") << 0.001 << 3 << 3LL;
        QTest::newRow("1 ms at 400 us rounds up") << 0.001 << 4 << 3LL;
        QTest::newRow("below one record is one") << 0.00001 << 1 << 1LL;
        // Half a record more rounds up, also where the product in doubles
        // falls just short of the half (0.00015 * 10000 = 1.4999999999999998).
        QTest::newRow("1.5 records at 100 us") << 0.00015 << 1 << 2LL;
        QTest::newRow("2.5 records at 100 us") << 0.00025 << 1 << 3LL;
        QTest::newRow("1.5 records at 1 ms") << 0.0015 << 10 << 2LL;
        QTest::newRow("just below the half rounds down") << 0.000149 << 1 << 1LL;
        QTest::newRow("an hour at 1 kHz") << 3600.0 << 10 << 3600000LL;
        QTest::newRow("0 is off") << 0.0 << 1 << 0LL;
        QTest::newRow("negative is off") << -1.0 << 1 << 0LL;
        QTest::newRow("NaN is off") << kNaN << 1 << 0LL;
        QTest::newRow("beyond 64 bits is one row") << 1e300 << 1 << std::numeric_limits<qint64>::max();
    }
    void recordsPerRow()
    {
        QFETCH(double, seconds);
        QFETCH(int, period);
        QFETCH(qint64, records);
        QCOMPARE(AveragingSink::recordsPerRow(seconds, qint16(period)), records);
    }

    // "Fit into one sheet": the sheet spans the range, and the fewest
    // records per row keep the sheet under 1,048,576 rows.
    void sheetFit_data()
    {
        QTest::addColumn<qint64>("records");
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("namesRow");
        QTest::addColumn<qint64>("sheetSize");
        QTest::addColumn<qint64>("perRow");
        QTest::newRow("60 s fit as they are") << 600001LL << 1 << false << 60LL << 1LL;
        QTest::newRow("an hour at 10 kHz") << 36000001LL << 1 << true << 3600LL << 35LL;
        QTest::newRow("an hour at 1 kHz") << 3600000LL << 10 << false << 3600LL << 4LL;
        QTest::newRow("the most rows") << 1048575LL << 1 << false << 105LL << 1LL;
        QTest::newRow("one row too many") << 1048576LL << 1 << false << 105LL << 2LL;
        QTest::newRow("the names row counts") << 1048575LL << 1 << true << 105LL << 2LL;
        QTest::newRow("one record") << 1LL << 1 << false << 1LL << 1LL;
        QTest::newRow("a day at 10 kHz") << 864000001LL << 1 << false << 86400LL << 824LL;
    }
    void sheetFit()
    {
        QFETCH(qint64, records);
        QFETCH(int, period);
        QFETCH(bool, namesRow);
        QFETCH(qint64, sheetSize);
        QFETCH(qint64, perRow);
        const SheetFit fit = fitIntoOneSheet(records, qint16(period), namesRow);
        QCOMPARE(fit.sheetSize, sheetSize);
        QCOMPARE(fit.recordsPerRow, perRow);
        const qint64 names = namesRow ? 1 : 0;
        QVERIFY((records + perRow - 1) / perRow + names < 1048576);
        if (perRow > 1) {
            QVERIFY((records + perRow - 2) / (perRow - 1) + names >= 1048576);
            QCOMPARE(AveragingSink::recordsPerRow(fit.averageSeconds, qint16(period)), perRow);
        } else {
            QCOMPARE(fit.averageSeconds, 0.0);
        }
    }

    // Which records each row averages: counted from the range's first
    // record, the last row shorter, the stop rule on the rows' times. Each
    // record's value is its index in the file, so a row's mean tells its
    // records.
    void intervals_data()
    {
        QTest::addColumn<Values>("times"); // empty: 10 kHz from 0
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("period");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QVector<int>>("bounds"); // first record of each row, then the end
        QTest::newRow("whole rows") << Values() << 12 << 1 << 0LL << -1LL << 0.0004 << QVector<int>{0, 4, 8, 12};
        QTest::newRow("the last row shorter") << Values() << 10 << 1 << 0LL << -1LL << 0.0004 << QVector<int>{0, 4, 8, 10};
        QTest::newRow("2.6 records round to 3") << Values() << 7 << 1 << 0LL << -1LL << 0.00026 << QVector<int>{0, 3, 6, 7};
        QTest::newRow("a row per record") << Values() << 3 << 1 << 0LL << -1LL << 0.00001 << QVector<int>{0, 1, 2, 3};
        QTest::newRow("from the range's first record") << Values() << 3001 << 10 << 1LL << 1LL << 0.3
                                                       << QVector<int>{1000, 1300, 1600, 1900, 2000};
        QTest::newRow("period 3") << Values() << 8 << 3 << 0LL << -1LL << 0.001 << QVector<int>{0, 3, 6, 8};
        QTest::newRow("one row for everything") << Values() << 50 << 1 << 0LL << -1LL << 1e9 << QVector<int>{0, 50};
        QTest::newRow("empty range") << Values() << 50 << 1 << 0LL << 0LL << 0.0004 << QVector<int>{};
        // The duration is the last record's time stamp, 4 here.
        const Values jump{0, 1, 2, 3, 9, 10, 11, 12, 13, 4};
        // Rows from 0, 2 and 9: the row from 9 is past the duration and is
        // the last one, whole.
        QTest::newRow("stop rule, 2 records") << jump << 10 << 1 << 0LL << -1LL << 0.0002 << QVector<int>{0, 2, 4, 6};
        // Rows from 0 and 3 (records 3, 9 and 10, it starts within the
        // duration) and 11, which is past it.
        QTest::newRow("stop rule, 3 records") << jump << 10 << 1 << 0LL << -1LL << 0.0003 << QVector<int>{0, 3, 6, 9};
        QTest::newRow("stop rule, one row") << jump << 10 << 1 << 0LL << -1LL << 0.0005 << QVector<int>{0, 5, 10};
        QTest::newRow("stop rule, a row per record") << jump << 10 << 1 << 0LL << -1LL << 0.0001
                                                     << QVector<int>{0, 1, 2, 3, 4, 5};
    }
    void intervals()
    {
        QFETCH(Values, times);
        QFETCH(int, records);
        QFETCH(int, period);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(double, seconds);
        QFETCH(QVector<int>, bounds);
        RecordingBuilder b;
        b.channels(1, 0x01).samplePeriod(qint16(period));
        auto timeOf = [&](int i) { return times.isEmpty() ? double(i) * (period * 1e-4) : times[i]; };
        for (int i = 0; i < records; ++i)
            b.record(timeOf(i), {double(i)});
        Attributes a;
        a.startSec = start;
        a.convertLength = length;
        for (const bool minMax : {false, true}) {
            CollectingSink rows;
            AveragingSink stage(rows, seconds, minMax);
            QFile f(write(b));
            PassContext ctx;
            const PassResult pass = runPass(f, a, stage, nullptr, ctx);
            // A range without records is refused before any row is made.
            QCOMPARE(pass.code, bounds.isEmpty() ? EmptyRange : NoError);
            QCOMPARE(pass.ok, !bounds.isEmpty());
            QCOMPARE(rows.rows.size(), qMax(0, int(bounds.size()) - 1));
            for (int j = 0; j < rows.rows.size(); ++j) {
                const int first = bounds[j];
                const int last = bounds[j + 1] - 1;
                const Values &row = rows.rows[j];
                QCOMPARE(row[0], timeOf(first));
                QCOMPARE(row[1], (first + last) / 2.0);
                if (minMax) {
                    QCOMPARE(row.size(), 4);
                    QCOMPARE(row[2], double(first));
                    QCOMPARE(row[3], double(last));
                }
            }
        }
    }

    // Long recordings are averaged in blocks of whole rows on the workers:
    // the same bytes as on one thread, the stop rule on the rows included.
    void blocks_data()
    {
        QTest::addColumn<qint64>("perRow");
        QTest::addColumn<bool>("minMax");
        QTest::addColumn<int>("stopAt"); // a record whose time stamp jumps past the duration; -1: none
        QTest::newRow("rows dividing the blocks") << 10LL << false << -1;
        QTest::newRow("rows of 7, with extremes") << 7LL << true << -1;
        QTest::newRow("a jump inside a row does not stop") << 7LL << true << 12345;
        QTest::newRow("stop rule on a row's first record") << 10LL << false << 12340;
        QTest::newRow("rows longer than a block") << 1500LL << true << 12000;
    }
    void blocks()
    {
        QFETCH(qint64, perRow);
        QFETCH(bool, minMax);
        QFETCH(int, stopAt);
        const int records = 20011;
        RecordingBuilder b;
        std::mt19937_64 g(perRow * 31 + stopAt);
        for (int i = 0; i < records; ++i) {
            // The last record's time stamp, 2.001 s, is the duration.
            const double t = i == stopAt ? 1e6 : i * 1e-4;
            b.record(t, {anyFinite(g) * 0x1p-900, double(g() % 1000) * 0.001, -double(i)});
        }
        const QString path = write(b);
        Attributes a;
        a.addHeader = true;
        a.averageSeconds = double(perRow) * 1e-4;
        a.averageMinMax = minMax;
        auto convert = [&](int workers) {
            setBlockWalk({1000, 0, workers});
            const QString out = dir.filePath(QStringLiteral("blocks.csv"));
            const bool ok = convertRecording(path, out, a, nullptr).ok;
            setBlockWalk(BlockWalk());
            QFile f(out);
            return ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray one = convert(0);
        const QByteArray blocks = convert(3);
        QVERIFY(!one.isEmpty());
        QCOMPARE(blocks.size(), one.size());
        QVERIFY(blocks == one);
        // Only a row's first record past the duration stops the walk.
        const qint64 lastRecord = stopAt >= 0 && stopAt % perRow == 0 ? stopAt + perRow : records;
        QCOMPARE(qint64(one.count('\n')), 1 + (lastRecord + perRow - 1) / perRow);
    }

    // The workbook starts its sheets on the rows' times: 2.5 s at 10 kHz
    // in rows of 0.3 s are rows from 0, 0.3, ... 2.4 s; each sheet of 1 s
    // ends after the first row past its end.
    void sheetSplit_data()
    {
        QTest::addColumn<int>("maxSheets");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QVector<int>>("rowsPerSheet");
        QTest::newRow("every row") << 10 << QStringList{"0s-1s", "1s-2s", "2s-3s"} << QVector<int>{5, 3, 1};
        QTest::newRow("two sheets at most") << 2 << QStringList{"0s-1s", "1s-2s"} << QVector<int>{5, 3};
    }
    void sheetSplit()
    {
        QFETCH(int, maxSheets);
        QFETCH(QStringList, titles);
        QFETCH(QVector<int>, rowsPerSheet);
        RecordingBuilder b;
        b.channels(1, 0x01);
        for (int i = 0; i < 25000; ++i)
            b.record(double(i) * 1e-4, {double(i % 7)});
        Attributes a;
        a.format = OutputFormat::Xlsx;
        a.sheetSize = 1;
        a.maxSheets = maxSheets;
        a.averageSeconds = 0.3;
        const QString out = dir.filePath(QStringLiteral("split.xlsx"));
        QVERIFY(convertRecording(write(b), out, a, nullptr).ok);
        const Readback book = readBack(out);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.titles, titles);
        int row = 0;
        for (int s = 0; s < book.sheets.size(); ++s) {
            QCOMPARE(book.sheets[s].size(), rowsPerSheet[s]);
            for (const ReadRow &r : book.sheets[s])
                QCOMPARE(r[0].number, double(row++ * 3000) * 1e-4);
        }
    }

    // The estimate counts the averaged rows, and measures rows of means
    // (with their extremes) for the CSV's size.
    void estimate_data()
    {
        QTest::addColumn<qint64>("records");
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("minMax");
        QTest::addColumn<double>("tolerance"); // relative; 0 when every record is sampled
        QTest::addColumn<qint64>("sheets");
        QTest::newRow("csv, every record sampled") << 3001LL << false << 0.001 << false << 0.0 << 0LL;
        QTest::newRow("csv with extremes, every record sampled") << 3001LL << false << 0.001 << true << 0.0 << 0LL;
        QTest::newRow("csv with extremes, sampled") << 400001LL << false << 0.0007 << true << 0.01 << 0LL;
        QTest::newRow("xlsx, sheets from the rows' times") << 25000LL << true << 0.3 << false << 0.0 << 3LL;
    }
    void estimate()
    {
        QFETCH(qint64, records);
        QFETCH(bool, xlsx);
        QFETCH(double, seconds);
        QFETCH(bool, minMax);
        QFETCH(double, tolerance);
        QFETCH(qint64, sheets);
        const QString path = dir.filePath(QStringLiteral("estimate.vorun"));
        QVERIFY(writeSyntheticRecording(path, records, 3, 0x07, 1, 0));
        Attributes a;
        a.format = xlsx ? OutputFormat::Xlsx : OutputFormat::Csv;
        a.addHeader = true;
        a.addCellNames = true;
        a.sheetSize = 1;
        a.averageSeconds = seconds;
        a.averageMinMax = minMax;
        const OutputEstimate e = estimateOutput(path, a);
        QVERIFY(e.valid);
        const qint64 perRow = AveragingSink::recordsPerRow(seconds, 1);
        QCOMPARE(e.rows, (records + perRow - 1) / perRow + 1);
        const QString out = dir.filePath(xlsx ? QStringLiteral("estimate.xlsx") : QStringLiteral("estimate.csv"));
        QVERIFY(convertRecording(path, out, a, nullptr).ok);
        if (xlsx) {
            QCOMPARE(e.sheets, sheets);
            const Readback book = readBack(out);
            QCOMPARE(qint64(book.titles.size()), sheets);
            qint64 rows = 0;
            for (const ReadSheet &sheet : book.sheets)
                rows += sheet.size();
            QCOMPARE(rows, e.rows);
            return;
        }
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QCOMPARE(qint64(text.count('\n')), e.rows);
        if (tolerance == 0.0)
            QCOMPARE(e.bytes, qint64(text.size()));
        else
            QVERIFY2(qAbs(double(e.bytes) / double(text.size()) - 1.0) < tolerance,
                     qPrintable(QStringLiteral("%1 estimated, %2 written").arg(e.bytes).arg(text.size())));
    }

    // Both formats with and without the extremes: the captions, and every
    // number against the reference (exactly in the workbook, in the CSV's
    // four decimals). Each row of four records holds one of the named
    // cases per channel; the last row has three records.
    void outputs_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<bool>("minMax");
        QTest::newRow("csv") << false << false;
        QTest::newRow("csv, min and max") << false << true;
        QTest::newRow("xlsx") << true << false;
        QTest::newRow("xlsx, min and max") << true << true;
    }
    void outputs()
    {
        QFETCH(bool, xlsx);
        QFETCH(bool, minMax);
        const QVector<Case> all = cases();
        const int rowCount = int(all.size()) + 1;
        const int records = 4 * rowCount - 1;
        // values[c][i]: channel c of record i.
        QVector<Values> values(3);
        for (int j = 0; j < rowCount; ++j) {
            for (int c = 0; c < 3; ++c) {
                const Values &v = all[(j + 7 * c) % all.size()].values;
                for (int k = 0; k < 4 && 4 * j + k < records; ++k)
                    values[c].append(v[k % v.size()]);
            }
        }
        RecordingBuilder b;
        b.channels(3, 0x07);
        for (int i = 0; i < records; ++i)
            b.record(double(i) * 1e-4, {values[0][i], values[1][i], values[2][i]});
        QVector<Values> intervals;
        for (int j = 0; j < rowCount; ++j)
            for (int c = 0; c < 3; ++c)
                intervals.append(values[c].mid(4 * j, 4));
        const QVector<Stats> ref = reference(intervals);

        Attributes a;
        a.format = xlsx ? OutputFormat::Xlsx : OutputFormat::Csv;
        a.addHeader = true;
        a.addCellNames = true;
        a.averageSeconds = 0.0004;
        a.averageMinMax = minMax;
        const QString out = dir.filePath(xlsx ? QStringLiteral("out.xlsx") : QStringLiteral("out.csv"));
        QVERIFY(convertRecording(write(b), out, a, nullptr).ok);

        const int perChannel = minMax ? 3 : 1;
        if (xlsx) {
            const Readback book = readBack(out);
            QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
            QCOMPARE(book.sheets.size(), 1);
            const ReadSheet &sheet = book.sheets[0];
            QCOMPARE(sheet.size(), rowCount + 1);
            QStringList names;
            for (const ReadCell &cell : sheet[0])
                names << cell.text;
            const QStringList wantNames = minMax
                ? QStringList{"Time, sec", "#0, μA", "#0, μA min", "#0, μA max", "#1, V", "#1, V min",
                              "#1, V max", "#2, V", "#2, V min", "#2, V max"}
                : QStringList{"Time, sec", "#0, μA", "#1, V", "#2, V"};
            QCOMPARE(names, wantNames);
            for (int j = 0; j < rowCount; ++j) {
                const ReadRow &row = sheet[j + 1];
                QCOMPARE(row.size(), 1 + 3 * perChannel);
                QCOMPARE(row[0].number, double(4 * j) * 1e-4);
                for (int c = 0; c < 3; ++c) {
                    for (int s = 0; s < perChannel; ++s) {
                        const ReadCell &cell = row[1 + c * perChannel + s];
                        const double want = ref[3 * j + c][s];
                        // A NaN or an infinity is an error cell, as in the
                        // plain conversion; a zero's sign is not kept.
                        QVERIFY2(std::isfinite(want) ? cell.type == 'n' && cell.number == want : cell.type == 'e',
                                 qPrintable(QStringLiteral("row %1 column %2: %3 %4, want %5")
                                                .arg(j).arg(1 + c * perChannel + s).arg(cell.type)
                                                .arg(hex(cell.number), hex(want))));
                    }
                }
            }
        } else {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), rowCount + 1);
            QCOMPARE(lines[0], minMax ? QStringLiteral("Time:sec, #0:µA, #0:µA min, #0:µA max, #1:V, #1:V min, "
                                                       "#1:V max, #2:V, #2:V min, #2:V max")
                                      : QStringLiteral("Time:sec, #0:µA, #1:V, #2:V"));
            for (int j = 0; j < rowCount; ++j) {
                QStringList want{QString::number(double(4 * j) * 1e-4, 'f', 4)};
                for (int c = 0; c < 3; ++c)
                    for (int s = 0; s < perChannel; ++s)
                        want << QString::number(ref[3 * j + c][s], 'f', 4);
                QCOMPARE(lines[j + 1], want.join(QStringLiteral(", ")));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestAverage)
#include "tst_average.moc"
