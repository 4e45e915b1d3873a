// The overview pass and the envelope read from it, against a plain min/max
// over the records parsed straight from the file's bytes.

#include "recording/format.h"
#include "recording/overview.h"
#include "tests/support/recordingbuilder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vorun;

// Checks Overview against a slow reference that shares no code with it. A fixture from
// RecordingBuilder goes two ways: parse reads its bytes into Plain, and write puts it in a file
// for Overview::build. The envelope slot then turns time windows into record bounds with
// columnBounds and compares each column's extremes with plainMinMax. Further slots cover progress,
// cancelling and refused files; a build has to succeed before the envelope or the values can be
// read.
Q_DECLARE_METATYPE(QVector<double>)

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The record values as a plain reader sees them: whole records only.
struct Plain {
    // Values lie record by record: channel k of record i is at i * channels + k. The time stamps
    // are left out.
    int channels = 0;
    qint64 count = 0;
    QVector<double> values; // count * channels
};

Plain parse(const QByteArray &file)
{
    Plain p;
    // The channel count is the byte at offset 8 of the header; a record is the time stamp and one
    // double per channel.
    p.channels = file.at(8);
    const qint64 rs = (p.channels + 1) * 8;
    // The division drops a partial record: 3000 records of 32 bytes and 20 bytes more still give
    // 3000. qMax keeps a file under 632 bytes from giving a negative count.
    p.count = qMax<qint64>(0, (file.size() - 632) / rs);
    for (qint64 i = 0; i < p.count; ++i) {
        for (int k = 0; k < p.channels; ++k) {
            double v;
            // The + 1 skips the time stamp, so the first value of the first record is at 520.
            // memcpy reads the double without needing an aligned address.
            std::memcpy(&v, file.constData() + 512 + i * rs + 8 * (k + 1), 8);
            p.values << v;
        }
    }
    return p;
}

// min/max with NaN left out, written the obvious way.
QPair<double, double> plainMinMax(const Plain &p, int k, qint64 from, qint64 to)
{
    // With no number in the range the two stay crossed, lo above hi, and envelope() takes that as
    // the sign of an empty column.
    double lo = kInf, hi = -kInf;
    for (qint64 i = from; i < to; ++i) {
        const double v = p.values[int(i * p.channels + k)];
        if (std::isnan(v))
            continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

struct CancelingMonitor : ConversionMonitor {
    QVector<QPair<qint64, qint64>> calls;
    // With cancelAfter at 1, canceled() turns true as soon as one progress call has been recorded.
    int cancelAfter = -1; // progress calls before the cancel; -1 never
    // Counts the questions whatever the answer, so that a test can tell how often the pass looked
    // for a cancel.
    int asked = 0;
    void progress(qint64 done, qint64 total) override { calls.append({done, total}); }
    bool canceled() override
    {
        ++asked;
        return cancelAfter >= 0 && calls.size() >= cancelAfter;
    }
};

// Slow waves with a little noise, so that a column's extremes lie near its
// edges and a block taken or left by mistake shows; NaN scattered and in a
// long run (whole blocks empty), a few infinities, a run of one value.
RecordingBuilder &noisy(RecordingBuilder &b, int channels, qint64 n)
{
    // The fixed seed gives the same recording on each run, so a failing column can be reproduced.
    QRandomGenerator rng(7);
    for (qint64 i = 0; i < n; ++i) {
        double v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = 100.0 * std::sin(double(i) * 0.0007 * (k + 1)) + rng.generateDouble() * 0.01;
            // About three values in a hundred become NaN.
            if (rng.bounded(100u) < 3)
                v[k] = kNaN;
        }
        // These overrides come after the noise and replace it. Their positions need enough
        // records: with 3000 only 777 and 1500 are reached, with 20011 also the one at 20000.
        if (i == 777 || i == 20000)
            v[0] = kInf;
        if (i == 1500 || i == 13001)
            v[channels - 1] = -kInf;
        if (i >= 5000 && i < 6500)
            v[0] = kNaN;
        if (i >= 9000 && i < 12000)
            v[channels - 1] = 3.5;
        // The stamp is the index times the builder's period, so samplePeriod must be set before
        // this function is called.
        b.record(double(i) * b.periodSeconds(), {v[0], v[1], v[2]});
    }
    return b;
}

} // namespace

class TestOverview : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QByteArray &bytes)
    {
        // The counter gives each fixture a name of its own, so a later one does not overwrite a
        // file that was used before.
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("o%1.vorun").arg(++n));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

private Q_SLOTS:
    void envelope_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("partial");

        RecordingBuilder three;
        QTest::newRow("NaN and infinities, 3 channels") << noisy(three, 3, 40000).bytes() << 0LL;
        RecordingBuilder two;
        two.channels(2, 0x06).samplePeriod(10);
        QTest::newRow("2 channels at 1 kHz") << noisy(two, 2, 20011).bytes() << 0LL;
        RecordingBuilder one;
        one.channels(1, 0x01).record(0.0, {-2.5});
        QTest::newRow("one record") << one.bytes() << 0LL;
        RecordingBuilder cut;
        // 20 bytes are less than a record of 32, so they must show up as partialBytes and not as a
        // record.
        noisy(cut, 3, 3000).rawRecordBytes(QByteArray(20, '\x7f'));
        QTest::newRow("partial last record") << cut.bytes() << 20LL;
        RecordingBuilder allNaN;
        allNaN.channels(1, 0x02);
        // The step of 1e-4 s is the sample period of 10 kHz. Every column over these records must
        // come out empty.
        for (int i = 0; i < 300; ++i)
            allNaN.record(i * 1e-4, {kNaN});
        QTest::newRow("NaN only") << allNaN.bytes() << 0LL;
        // A recording without records still builds; its count is 0 and its columns are empty.
        QTest::newRow("no records") << RecordingBuilder().bytes() << 0LL;
    }
    void envelope()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, partial);
        const Plain plain = parse(file);
        Overview o;
        QVERIFY(o.build(write(file), nullptr).ok);
        QCOMPARE(o.recordCount(), plain.count);
        QCOMPARE(o.channelCount(), plain.channels);
        QCOMPARE(o.partialBytes(), partial);

        const double p = o.periodSeconds();
        // One period past the last record, so that the last one lies inside the window: 40000
        // records at 0.1 ms end at 3.9999 s, the window at 4.0 s.
        const double end = plain.count * p;
        struct Window {
            double t0, t1;
            int columns;
        };
        const Window windows[] = {
            {0.0, end, 1},                       // everything in one column
            {0.0, end, 1920},                    // the whole recording, screen wide
            {0.0, end, 7},                       // columns of many blocks
            {end * 0.3, end * 0.3 + 150 * p, 600}, // fewer records than columns
            {-end, end * 2, 333},                // the window reaches past both ends
            {end * 0.123, end * 0.877, 97},
        };
        for (const Window &w : windows) {
            // One bound more than columns: column c is the records from bounds[c] up to but not
            // including bounds[c + 1], so neighbours share an edge and no record is counted twice.
            QVector<qint64> bounds(w.columns + 1);
            o.columnBounds(w.t0, w.t1, w.columns, bounds.data());
            QVector<MinMax> env(w.columns * plain.channels);
            QVERIFY(o.envelope(bounds.data(), w.columns, env.data()));
            for (int c = 0; c < w.columns; ++c) {
                const qint64 a = bounds[c], b = bounds[c + 1];
                // Equal bounds are allowed. In the window of 150 records over 600 columns most
                // columns hold none.
                QVERIFY(a <= b);
                // Column c holds the records whose time falls inside it.
                const double left = w.t0 + c * (w.t1 - w.t0) / w.columns;
                // (Within rounding: a record right on a boundary may fall on
                // either side of it.)
                const double eps = 1e-9 * p;
                // At 0 and at the count the bound may have been clamped to the recording, so it
                // says nothing about the column's left edge.
                if (a > 0 && a < plain.count) {
                    // Record a is the first at or after the left edge: the one before it lies left
                    // of the edge, and a itself does not.
                    QVERIFY2(double(a - 1) * p < left + eps && left <= double(a) * p + eps,
                             qPrintable(QStringLiteral("column %1 starts at record %2").arg(c).arg(a)));
                }
                for (int k = 0; k < plain.channels; ++k) {
                    const QPair<double, double> ref = plainMinMax(plain, k, a, b);
                    const MinMax &got = env[c * plain.channels + k];
                    // Covers both a column without records and one whose records are all NaN.
                    if (ref.first > ref.second) {
                        QVERIFY2(got.empty(), qPrintable(QStringLiteral("column %1 channel %2").arg(c).arg(k)));
                        continue;
                    }
                    // Exact: the envelope holds values of the recording.
                    QVERIFY2(got.min == ref.first && got.max == ref.second,
                             qPrintable(QStringLiteral("column %1 channel %2: [%3, %4], want [%5, %6]")
                                            .arg(c).arg(k).arg(got.min).arg(got.max).arg(ref.first).arg(ref.second)));
                }
            }
        }

        // Raw values across a block boundary.
        const qint64 from = qMin<qint64>(plain.count, 50), to = qMin<qint64>(plain.count, 200);
        // With 200 records or more these are records 50 to 199. A shorter recording shrinks the
        // range: one record gives from = to = 1 and no values at all.
        QVector<double> values(int((to - from) * plain.channels));
        QVERIFY(o.values(from, to, values.data()));
        for (int i = 0; i < values.size(); ++i) {
            const double want = plain.values[int(from * plain.channels + i)];
            // NaN is not equal to itself, so it needs a test of its own.
            QVERIFY(std::isnan(want) ? std::isnan(values[i]) : values[i] == want);
        }
    }

    void progressAndCancel()
    {
        // 600000 records of 32 bytes: about 2.3 progress points per 8 MiB.
        const QString path = dir.filePath(QStringLiteral("long.vorun"));
        QVERIFY(writeSyntheticRecording(path, 600000, 3, 0x07, 1, 0));
        Overview o;
        CancelingMonitor all;
        QVERIFY(o.build(path, &all).ok);
        QVERIFY(all.calls.size() >= 2);
        QCOMPARE(all.calls.last(), qMakePair(qint64(600000), qint64(600000)));
        // The pass asks once more than it reports, so an uncancelled build also looks for a cancel
        // apart from its progress points.
        QCOMPARE(all.asked, all.calls.size() + 1);

        CancelingMonitor early;
        early.cancelAfter = 1;
        // The same object held a complete overview a moment ago. A cancelled build must leave it
        // unbuilt and not show the earlier result.
        const PassResult r = o.build(path, &early);
        QVERIFY(r.canceled);
        QVERIFY(!r.ok);
        QCOMPARE(early.calls.size(), 1);
        QVERIFY(!o.isBuilt());
        // One column over records 0 to 9, with room for the three channels. The arguments are
        // valid, so the refusal comes from the state of the object.
        qint64 bounds[2] = {0, 10};
        MinMax m[3];
        QVERIFY(!o.envelope(bounds, 1, m));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::newRow("version") << RecordingBuilder().version(7).ramp(10).bytes() << int(WrongFileVersion);
        QTest::newRow("channels") << RecordingBuilder().channels(2, 0x01).ramp(10).bytes() << int(WrongNumberOfChannels);
        // 300 bytes are fewer than the 512 of the header, so no field can be judged and the
        // mapping error comes first.
        QTest::newRow("shorter than a header") << QByteArray(300, '\0') << int(FileMappingError);
    }
    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        Overview o;
        const PassResult r = o.build(write(file), nullptr);
        QVERIFY(!r.ok);
        QCOMPARE(int(r.code), code);
        // The object has already refused a file here, and a second build on it must report its own
        // code.
        QCOMPARE(int(o.build(dir.filePath(QStringLiteral("missing.vorun")), nullptr).code), int(CantOpenFile));
    }
};

QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
