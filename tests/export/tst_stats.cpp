// The figures of a range against a plain Python reference of exact
// fractions (and math.fsum for the RMS); the range and the channels they
// cover; merging the sums of two parts; the failures of a bad range.

#include "export/stats.h"
#include "recording/attributes.h"
#include "tests/support/recordingbuilder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vorun;

using Values = QVector<double>;
Q_DECLARE_METATYPE(Values)

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

QString hex(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return QString::fromLatin1(text);
}

bool same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Doubles apart, counted along the line of doubles (0 for equal ones).
double ulpsApart(double a, double b)
{
    if (same(a, b))
        return 0;
    if (!std::isfinite(a) || !std::isfinite(b))
        return kInf;
    return std::abs(a - b) / (std::nextafter(std::abs(b), kInf) - std::abs(b));
}

struct Reference {
    qint64 count = 0, nanCount = 0;
    double min, max, mean, charge, rms, sd, fsumRms;
};

Reference reference(qint16 period, const Values &values)
{
    QByteArray input = QByteArray::number(period);
    for (const double v : values)
        input += ' ' + hex(v).toLatin1();
    QProcess py;
    py.start(QStringLiteral(VORUN_PYTHON), {QStringLiteral(VORUN_STATS_REFERENCE_PY)});
    if (!py.waitForStarted())
        qFatal("cannot start the reference");
    py.write(input + '\n');
    py.closeWriteChannel();
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        qFatal("reference failed: %s", py.readAllStandardError().constData());
    const QList<QByteArray> f = py.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 9)
        qFatal("reference gave %d fields", int(f.size()));
    auto d = [&](int i) { return std::strtod(f[i].constData(), nullptr); };
    return {f[0].toLongLong(), f[1].toLongLong(), d(2), d(3), d(4), d(5), d(6), d(7), d(8)};
}

// A one-channel recording (channel 0) of the values, one per record.
QString writeValues(const QString &folder, qint16 period, const Values &values, quint8 mask = 0x01)
{
    RecordingBuilder b;
    b.channels(1, mask).samplePeriod(period);
    for (int i = 0; i < values.size(); ++i)
        b.record(i * b.periodSeconds(), {values[i]});
    return writeFixture(b, folder);
}

} // namespace

class TestStats : public QObject
{
    Q_OBJECT

private slots:
    void againstReference_data();
    void againstReference();
    void channelsAndRange();
    void mergedParts();
    void blockWalk();
    void failures_data();
    void failures();

private:
    QTemporaryDir dir_;
};

void TestStats::againstReference_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<Values>("values");
    const double tiny = std::ldexp(1.0, -1074);
    QTest::newRow("plain") << 1 << Values{0.5, -1.25, 3.0, 0.1};
    QTest::newRow("one value") << 1 << Values{0.1};
    QTest::newRow("constant: SD exactly 0") << 7 << Values{0.1, 0.1, 0.1, 0.1, 0.1};
    QTest::newRow("large mean, tiny spread") << 1 << Values{1e8 + 1e-7, 1e8 - 1e-7, 1e8, 1e8 + 2e-7, 1e8};
    QTest::newRow("cancelling huge values") << 3 << Values{1e16, 1.0, -1e16, 1.0};
    QTest::newRow("huge: squares past DBL_MAX") << 1 << Values{1e300, -1e300, 1.7e308, DBL_MAX};
    QTest::newRow("tiny: squares below the subnormals") << 1 << Values{tiny, 3 * tiny, DBL_MIN, -1e-310};
    QTest::newRow("every scale") << 13 << Values{1e300, 1e-300, -1e300, 3e-300, 1.0, -1.0, 7.0, tiny};
    QTest::newRow("NaN left out") << 1 << Values{1.0, kNaN, 3.0, kNaN};
    QTest::newRow("only NaN") << 1 << Values{kNaN, kNaN};
    QTest::newRow("+inf") << 1 << Values{1.0, kInf, -5.0};
    QTest::newRow("-inf with NaN") << 2 << Values{-kInf, kNaN, 2.0, DBL_MAX};
    QTest::newRow("both infinities") << 1 << Values{kInf, 1.0, -kInf};
    QTest::newRow("negative zeros") << 1 << Values{-0.0, -0.0};
    QTest::newRow("rate of 1 Hz") << 10000 << Values{2.5, 2.5, -1.0};
    Values ramp;
    for (int i = 0; i < 5000; ++i)
        ramp << std::sin(i * 0.01) * 1e-5 + 1e-3 * (i % 7);
    QTest::newRow("5000 records") << 1 << ramp;
}

void TestStats::againstReference()
{
    QFETCH(int, period);
    QFETCH(Values, values);
    const QString path = writeValues(dir_.path(), qint16(period), values);
    Attributes options;
    const StatsResult r = statsOfRecording(path, options, nullptr);
    QVERIFY(r.ok);
    QCOMPARE(r.records, qint64(values.size()));
    QCOMPARE(r.channels.size(), 1);
    const ChannelStats &s = r.channels[0];
    const Reference want = reference(qint16(period), values);
    QCOMPARE(s.channel, 0);
    QCOMPARE(s.count, want.count);
    QCOMPARE(s.nanCount, want.nanCount);
    QVERIFY2(same(s.min, want.min), qPrintable(hex(s.min) + " != " + hex(want.min)));
    QVERIFY2(same(s.max, want.max), qPrintable(hex(s.max) + " != " + hex(want.max)));
    QVERIFY2(same(s.mean, want.mean), qPrintable(hex(s.mean) + " != " + hex(want.mean)));
    QVERIFY(s.hasCharge);
    QVERIFY2(same(s.chargeUc, want.charge), qPrintable(hex(s.chargeUc) + " != " + hex(want.charge)));
    // At most 0.502 ulp from the true root: the nearest double or, by a
    // hair's breadth at a tie, its neighbour.
    QVERIFY2(ulpsApart(s.rms, want.rms) <= 1, qPrintable(hex(s.rms) + " != " + hex(want.rms)));
    QVERIFY2(ulpsApart(s.sd, want.sd) <= 1, qPrintable(hex(s.sd) + " != " + hex(want.sd)));
    // Squares rounded one by one and summed by fsum land within a few ulp
    // where they do not overflow.
    if (std::isfinite(want.fsumRms) && want.fsumRms > 1e-150)
        QVERIFY2(ulpsApart(s.rms, want.fsumRms) <= 2, qPrintable(hex(s.rms) + " vs fsum " + hex(want.fsumRms)));
    QCOMPARE(s.posInfCount, qint64(std::count(values.begin(), values.end(), kInf)));
    QCOMPARE(s.negInfCount, qint64(std::count(values.begin(), values.end(), -kInf)));
}

// Three channels keep their own figures and numbers, only the current has a
// charge, and a range covers the records a conversion of it writes.
void TestStats::channelsAndRange()
{
    RecordingBuilder b;
    b.channels(2, 0x05).samplePeriod(5000); // channels 0 and 2 at 2 Hz
    for (int i = 0; i < 10; ++i)
        b.record(i * 0.5, {double(i), -2.0 * i});
    const QString path = writeFixture(b, dir_.path());
    Attributes options;
    options.startSec = 2;
    options.convertLength = 2; // records 4 to 7
    const StatsResult r = statsOfRecording(path, options, nullptr);
    QVERIFY(r.ok);
    QCOMPARE(r.records, qint64(4));
    QCOMPARE(r.channels.size(), 2);
    QCOMPARE(r.channels[0].channel, 0);
    QCOMPARE(r.channels[1].channel, 2);
    QCOMPARE(r.channels[0].min, 4.0);
    QCOMPARE(r.channels[0].max, 7.0);
    QCOMPARE(r.channels[0].mean, 5.5);
    QCOMPARE(r.channels[0].chargeUc, 11.0); // 22 µA × 0.5 s
    QCOMPARE(r.channels[1].mean, -11.0);
    QVERIFY(!r.channels[1].hasCharge);
    QVERIFY(std::isnan(r.channels[1].chargeUc));
}

// The sums of two parts, merged, give the figures of the whole bit for bit.
void TestStats::mergedParts()
{
    const QVector<int> list{0, 1};
    QVector<double> cells;
    for (int i = 0; i < 3001; ++i)
        cells << i * 1e-4 << (i == 7 ? kNaN : std::exp(i * 1e-3) * 1e-6) << (i == 9 ? -kInf : 1e8 + i * 1e-9);
    const auto *records = reinterpret_cast<const unsigned char *>(cells.constData());
    const QVector<ChannelStats> whole = statsOfRecords(records, 3001, list, 1);
    StatsAccumulator first(list), second(list);
    for (int i = 0; i < 3001; ++i)
        (i < 1234 ? first : second).add(cells.constData() + 3 * i + 1);
    first.add(second);
    const QVector<ChannelStats> merged = first.results(1);
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(merged[k].count, whole[k].count);
        QCOMPARE(merged[k].nanCount, whole[k].nanCount);
        QCOMPARE(merged[k].negInfCount, whole[k].negInfCount);
        for (const auto field : {&ChannelStats::min, &ChannelStats::max, &ChannelStats::mean, &ChannelStats::rms,
                                 &ChannelStats::sd, &ChannelStats::chargeUc})
            QVERIFY(same(merged[k].*field, whole[k].*field));
    }
    QCOMPARE(whole[0].nanCount, qint64(1));
    QVERIFY(std::isnan(whole[1].sd));
}

// A long range is summed in blocks on the walk's workers and merged in
// record order: the figures are those of one thread, bit for bit, also
// for negative sums merged many times over and a cut at the stop rule.
void TestStats::blockWalk()
{
    RecordingBuilder b;
    b.channels(2, 0x03).samplePeriod(1);
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        b.record(i == 15000 ? 99.0 : i * 1e-4, {-1.0 - i * 1e-7, i % 3 ? -1e-9 * i : kNaN});
    const QString path = writeFixture(b, dir_.path());
    const QByteArray bytes = b.bytes();
    // The stop rule ends the range after the record stamped past the
    // duration (the last record's 1.9999 s): records 0 to 15000.
    const QVector<ChannelStats> want = statsOfRecords(reinterpret_cast<const unsigned char *>(bytes.constData()) + 512,
                                                      15001, {0, 1}, 1);
    const BlockWalk saved = vorun::blockWalk();
    setBlockWalk({100, 200, 3});
    const StatsResult r = statsOfRecording(path, Attributes(), nullptr);
    setBlockWalk(saved);
    QVERIFY(r.ok);
    QCOMPARE(r.records, qint64(15001));
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(r.channels[k].count, want[k].count);
        for (const auto field : {&ChannelStats::min, &ChannelStats::max, &ChannelStats::mean, &ChannelStats::rms,
                                 &ChannelStats::sd, &ChannelStats::chargeUc})
            QVERIFY2(same(r.channels[k].*field, want[k].*field), qPrintable(hex(r.channels[k].*field) + " != " + hex(want[k].*field)));
    }
}

void TestStats::failures_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::newRow("no file") << qint64(0) << qint64(-1) << false << int(CantOpenFile) << QString();
    QTest::newRow("length 0") << qint64(0) << qint64(0) << true << int(EmptyRange) << QString();
    QTest::newRow("start past the end") << qint64(9) << qint64(-1) << true << int(FileMappingError)
                                        << QStringLiteral("lies past the last record");
}

void TestStats::failures()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(bool, present);
    QFETCH(int, code);
    QFETCH(QString, detail);
    const QString path = present ? writeValues(dir_.path(), 1000, {1.0, 2.0, 3.0})
                                 : dir_.filePath(QStringLiteral("missing.vorun"));
    Attributes options;
    options.startSec = start;
    options.convertLength = length;
    const StatsResult r = statsOfRecording(path, options, nullptr);
    QVERIFY(!r.ok);
    QCOMPARE(int(r.code), code);
    QVERIFY(r.channels.isEmpty());
    if (detail.isEmpty())
        QVERIFY(r.detail.isEmpty());
    else
        QVERIFY2(r.detail.contains(detail), qPrintable(r.detail));
}

QTEST_GUILESS_MAIN(TestStats)
#include "tst_stats.moc"
