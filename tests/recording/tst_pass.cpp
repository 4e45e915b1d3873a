// The span, the record walk with its stop rule, progress points and cancel.

#include "recording/format.h"
#include "recording/pass.h"
#include "recording/recordview.h"
#include "recording/attributes.h"
#include "recording/summary.h"
#include "recording/swapfileinfo.h"
#include "system/workerpool.h"
#include "tests/support/recordingbuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace vorun;

namespace {

// Keeps what the pass hands over, one row per record: the time stamp, then a value for each
// converted channel. The width comes from begin, so a record arriving before it would be stored as
// a bare time stamp. begin does not clear the rows, so a sink used for two runs holds both.
struct CollectingSink : RecordSink {
    QVector<QVector<double>> rows;
    int values = 0;
    bool begun = false;
    ErrorCode begin(const PassContext &ctx) override
    {
        begun = true;
        values = ctx.channelList.size();
        return NoError;
    }
    ErrorCode record(const double *cells) override
    {
        rows.append(QVector<double>(cells, cells + 1 + values));
        return NoError;
    }
};

// Logs the progress points and bases its cancel on the last of them. With cancelAt left at -1 it
// never cancels, and before the first progress call it does not either.
struct ScriptedMonitor : ConversionMonitor {
    QVector<QPair<qint64, qint64>> calls;
    qint64 cancelAt = -1; // cancel at this progress point
    void progress(qint64 done, qint64 total) override { calls.append({done, total}); }
    bool canceled() override { return cancelAt >= 0 && !calls.isEmpty() && calls.last().first >= cancelAt; }
};

} // namespace

// The tests share one temporary folder for the life of the object. Helpers that reuse a fixed file
// name replace the file of the row before.
class TestPass : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const RecordingBuilder &b) { return writeFixture(b, dir.path()); }
    // Any bytes as a recording named `name`; its path.
    QString writeBytes(const QByteArray &bytes, const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        // A short write counts as a failure too. qFatal ends the program, since QVERIFY returns
        // without a value and so cannot be used in a function that returns a path.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }
    // Hands runPass a file that is not opened yet and a context that is dropped afterwards. Tests
    // that look at the context, or walk one file several times, call runPass themselves.
    PassResult run(const QString &path, const Attributes &a, CollectingSink &sink,
                   ConversionMonitor *monitor = nullptr)
    {
        QFile f(path);
        PassContext ctx;
        return runPass(f, a, sink, monitor, ctx);
    }

private Q_SLOTS:
    // A record takes 8 bytes for its time stamp and 8 per channel, so 32 with three channels. The
    // records start at byte 512 and 120 bytes follow them, hence the 632 in the file sizes. The
    // start offset is 512 plus the start record times the record size.
    void span_data()
    {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("period");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("bytes");
        // 600001 records and not 600000, because the one at 0 s and the one at 60.0 s are both in
        // the file.
        const qint64 sixty = 632 + 600001LL * 32; // 0 .. 60.0 s at 10 kHz
        // The end of a range is exclusive: 60 s from 0 is records 0 to 599999, and the record at
        // exactly 60.0 s is left out. A length of -1 in the next row takes it in.
        QTest::newRow("60 s of 60 s") << sixty << 3 << 1 << 0LL << 60LL << 512LL << 600000LL * 32;
        QTest::newRow("to the end") << sixty << 3 << 1 << 0LL << -1LL << 512LL << 600001LL * 32;
        QTest::newRow("below -1 is the end too") << sixty << 3 << 1 << 0LL << -7LL << 512LL << 600001LL * 32;
        // The range asks for 100 s but is cut to what is there: 600001 - 50000 = 550001 records.
        QTest::newRow("start 5, cut at the end") << sixty << 3 << 1 << 5LL << 100LL << 512LL + 50000 * 32 << 550001LL * 32;
        // Record 600000 is the last one and lies at exactly 60 s, so one record of 32 bytes
        // remains.
        QTest::newRow("start at the duration") << sixty << 3 << 1 << 60LL << -1LL << 512LL + 600000 * 32 << 32LL;
        // Start record 610000 lies beyond the 600001 records, and the span comes out as -9999
        // records. The negative size is what marks the span as invalid.
        QTest::newRow("start past the end") << sixty << 3 << 1 << 61LL << -1LL << 512LL + 610000 * 32 << -10000LL * 32 + 32;
        // A length of 0 is a valid span with nothing in it, unlike a start past the end.
        QTest::newRow("length 0") << sixty << 3 << 1 << 2LL << 0LL << 512LL + 20000 * 32 << 0LL;
        QTest::newRow("1 kHz, 2 channels") << 632LL + 1001 * 24 << 2 << 10 << 1LL << 0LL << 512LL + 1000 * 24 << 0LL;
        // Both ends are rounded down from the second they stand for:
        // [1 s, 2 s) at period 3 is records 3333 .. 6665.
        QTest::newRow("period 3 rounds both ends down") << 632LL + 10000 * 8 << 0 << 3 << 1LL << 1LL << 512LL + 3333 * 8 << 3333LL * 8;
        // 10000 / 7 gives record 1428 and 20000 / 7 gives record 2857, so the span has 1429
        // records. Rounding the length of one second by itself would give 1428 and lose a record
        // between two ranges.
        QTest::newRow("period 7, [1 s, 2 s)") << 632LL + 10000 * 8 << 0 << 7 << 1LL << 1LL << 512LL + 1428 * 8 << 1429LL * 8;
        QTest::newRow("no records") << 632LL << 3 << 1 << 0LL << -1LL << 512LL << 0LL;
        // The header alone: no record to start at, whatever the start.
        QTest::newRow("header only") << 512LL << 3 << 1 << 0LL << -1LL << 512LL << 0LL;
        // With no record in the file the start is not applied: the offset stays at 512 and the
        // size is 0, where a recording with records would give a negative size.
        QTest::newRow("header only, start 5") << 512LL << 3 << 1 << 5LL << 1LL << 512LL << 0LL;
        // 20 bytes are less than one record of 32, so this counts as no records, and the start of
        // 3 s is not applied either.
        QTest::newRow("part of a record") << 632LL + 20 << 3 << 1 << 3LL << -1LL << 512LL << 0LL;
        // The offset is still worked out, 10000 records before the first one, but the size is set
        // to -1 so that the span is invalid.
        QTest::newRow("negative start") << sixty << 3 << 1 << -1LL << -1LL << 512LL - 320000 << -1LL;
        // 2^62 s times the records per second would overflow 64 bits. The start is limited to
        // kMaxRangeSeconds first, which still lies far past the end and gives a negative size.
        QTest::newRow("huge start is bounded") << sixty << 3 << 1 << (1LL << 62) << -1LL << 512LL + kMaxRangeSeconds * 320000 << sixty - 120 - 512 - kMaxRangeSeconds * 320000;
    }
    void span()
    {
        QFETCH(qint64, fileSize);
        QFETCH(int, channels);
        QFETCH(int, period);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(qint64, offset);
        QFETCH(qint64, bytes);
        const Span s = computeSpan(fileSize, qint8(channels), qint16(period), start, length);
        QCOMPARE(s.startOffset, offset);
        QCOMPARE(s.spanBytes, bytes);
        // Zero bytes are valid. A caller has to look at recordCount to tell an empty span from one
        // with records; for an invalid span the count is 0 as well.
        QCOMPARE(s.valid(), bytes >= 0);
        QCOMPARE(s.recordCount, bytes > 0 ? bytes / recordSizeOf(qint8(channels)) : 0);
    }

    // Ranges of whole seconds one after the other cover the recording
    // exactly, for every sample period: each ends at the record the next
    // one starts at.
    void backToBackSpans()
    {
        // Goes through all positive values of the 16-bit period.
        for (int period = 1; period <= 32767; ++period) {
            // The records from 0 to 150 s, the first included: 1500001 at period 1, and 45 + 1 =
            // 46 at period 32767.
            const qint64 records = 150 * kRecordsPerSecondAtPeriod1 / period + 1;
            const qint64 fileSize = kFrameSize + records * 8;
            for (const qint64 length : {1, 7, 60}) {
                // The file offset at which the next range has to start, moved on by the size of
                // each valid span.
                qint64 next = kHeaderSize;
                for (qint64 start = 0;; start += length) {
                    const Span s = computeSpan(fileSize, 0, qint16(period), start, length);
                    // This is the way out of the loop: the start has passed the end of the
                    // recording.
                    if (!s.valid())
                        break;
                    // An empty span moves nothing on, so its offset is not compared. Long periods
                    // have many of them: at period 32767 the second from 0 to 1 holds no whole
                    // step, and both its ends round down to record 0.
                    if (s.startOffset != next && s.spanBytes > 0)
                        QFAIL(qPrintable(QStringLiteral("period %1, %2 s ranges: a gap or an overlap at %3 s")
                                             .arg(period).arg(length).arg(start)));
                    next += s.spanBytes;
                }
                // Catches records missing at the end, which the comparison of offsets cannot see
                // because no further range starts there.
                if (next != kHeaderSize + records * 8)
                    QFAIL(qPrintable(QStringLiteral("period %1, %2 s ranges: %3 of %4 records")
                                         .arg(period).arg(length).arg((next - kHeaderSize) / 8).arg(records)));
            }
        }
    }

    // The same through the walk, record for record: the chunks' records,
    // one chunk after the other, are the whole recording's.
    void backToBackRanges_data()
    {
        QTest::addColumn<int>("period");
        // 10000 is not a multiple of 3, 7 or 101, so their ranges end between two records. At
        // 32767 a record comes about every 3.3 s, so many chunks of 1 s are empty.
        for (const int p : {1, 3, 7, 101, 32767})
            QTest::addRow("period %d", p) << p;
    }
    void backToBackRanges()
    {
        QFETCH(int, period);
        // Keeps the time stamps alone. As begin does not clear them, the chunks of several passes
        // add up in one list.
        struct Stamps : RecordSink {
            std::vector<double> t;
            ErrorCode begin(const PassContext &) override { return NoError; }
            ErrorCode record(const double *cells) override
            {
                t.push_back(cells[0]);
                return NoError;
            }
        };
        // Two chunks of 60 s and part of a third.
        RecordingBuilder b;
        b.channels(0, 0).samplePeriod(qint16(period)).ramp(130 * kRecordsPerSecondAtPeriod1 / period + 1);
        const QString path = write(b);
        Attributes a;
        Stamps whole;
        QFile f(path);
        PassContext ctx;
        QVERIFY(runPass(f, a, whole, nullptr, ctx).ok);
        for (const qint64 length : {1, 7, 60}) {
            Stamps chunks;
            a.convertLength = length;
            // The start in the attributes is itself the loop variable, so each pass reads the
            // chunk after the previous one.
            for (a.startSec = 0;; a.startSec += length) {
                const PassResult r = runPass(f, a, chunks, nullptr, ctx);
                // An empty chunk in the middle of a slow recording is no reason to stop. Any other
                // failure ends the loop, normally the start past the end; one that came too early
                // shows up in the size compared below.
                if (!r.ok && r.code != EmptyRange)
                    break;
            }
            QCOMPARE(chunks.t.size(), whole.t.size());
            QVERIFY(chunks.t == whole.t);
        }
    }

    void rangeInRecords()
    {
        // 1 kHz, 3.000 s: records 0 .. 3000. [1 s, 2 s) is records 1000..1999.
        RecordingBuilder b;
        // Period 10 is a tenth of the 10 kHz rate of period 1, so the records lie 1 ms apart.
        b.samplePeriod(10).ramp(3001);
        const QString path = write(b);
        Attributes a;
        a.startSec = 1;
        a.convertLength = 1;
        CollectingSink sink;
        QVERIFY(run(path, a, sink).ok);
        QCOMPARE(sink.rows.size(), 1000);
        QCOMPARE(sink.rows.first().at(0), 1000 * 0.001);
        QCOMPARE(sink.rows.last().at(0), 1999 * 0.001);
        // Cell 0 is the time stamp, so cell 3 is the third channel, which the ramp fills with 0.75
        // plus the time.
        QCOMPARE(sink.rows.last().at(3), 0.75 + 1999 * 0.001);

        a.convertLength = -1; // to the end, the last record included
        CollectingSink all;
        QVERIFY(run(path, a, all).ok);
        // Records 1000 to 3000, both included.
        QCOMPARE(all.rows.size(), 2001);
        QCOMPARE(all.rows.last().at(0), 3000 * 0.001);
    }

    void stopRule()
    {
        RecordingBuilder b;
        b.channels(1, 0x01);
        // The duration is the last record's time stamp, 1.0, although larger ones come before it.
        // 0.0 and 0.5 are not above it; 9.0 is, so the walk ends there and the last two records
        // are not reached.
        b.record(0.0, {1}).record(0.5, {2}).record(9.0, {3}).record(9.5, {4}).record(1.0, {5});
        CollectingSink sink;
        QVERIFY(run(write(b), Attributes(), sink).ok); // duration 1.0
        // The first record above the duration is still written.
        QCOMPARE(sink.rows.size(), 3);
        QCOMPARE(sink.rows.last().at(1), 3.0);
    }

    void nanNeverStops()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        RecordingBuilder b;
        b.channels(0, 0);
        // A comparison with NaN is false, so with a NaN duration no time stamp counts as above it,
        // not even 5.0.
        b.record(0.0).record(nan).record(5.0).record(nan);
        CollectingSink sink;
        QVERIFY(run(write(b), Attributes(), sink).ok); // NaN duration
        QCOMPARE(sink.rows.size(), 4);
    }

    // Nothing to walk is said as such, also for a file of the header alone
    // (whatever the start: there is no record it could lie past).
    void emptySpan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("start");
        QTest::newRow("no records") << RecordingBuilder().bytes() << 0LL;
        QTest::newRow("header alone") << RecordingBuilder().headerBlock() << 0LL;
        QTest::newRow("header alone, start 5") << RecordingBuilder().headerBlock() << 5LL;
    }
    void emptySpan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, start);
        const QString path = writeBytes(bytes, QStringLiteral("empty.vorun"));
        Attributes a;
        a.startSec = start;
        CollectingSink sink;
        ScriptedMonitor m;
        const PassResult r = run(path, a, sink, &m);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, EmptyRange);
        // The sink was begun before the empty range was reported, in contrast to the refusals
        // below. A sink must therefore cope with a begin that no record follows.
        QVERIFY(sink.begun);
        QVERIFY(sink.rows.isEmpty());
        // No progress is reported, so a monitor never gets a total of 0.
        QVERIFY(m.calls.isEmpty());
    }

    // A recording that does not end on a whole record (cut short, or with
    // bytes appended): the record area is the whole records that fit, the
    // duration the last whole record's time stamp, every whole record is
    // walked, and the summary says how many bytes are left over.
    void cutRecordings_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("change"); // bytes removed from the end (< 0) or appended
        for (const int c : {1, 3}) {
            const int rs = (c + 1) * 8;
            // One channel has records of 16 bytes, so 1000 of them take 16000. A change of -1
            // leaves 15999: 999 whole records and 15 bytes over. A change of -17 leaves 998 and
            // 15, one of -16 leaves 999 and none, and +5 leaves 1000 and 5.
            for (const int change : {0, -1, -7, -20, -(rs - 1), -rs, -(rs + 1), 5, rs - 1})
                QTest::newRow(qPrintable(QStringLiteral("%1 channel(s), %2%3 bytes").arg(c).arg(change > 0 ? "+" : "").arg(change)))
                    << c << change;
        }
    }
    void cutRecordings()
    {
        QFETCH(int, channels);
        QFETCH(int, change);
        RecordingBuilder b;
        // The mask has one bit set per channel: 0x01 for one, 0x07 for three. A count that does
        // not match the mask would be refused.
        b.channels(qint8(channels), quint8((1 << channels) - 1)).samplePeriod(10).ramp(1000); // 0 .. 0.999 s
        QByteArray bytes = b.bytes();
        if (change < 0)
            bytes.chop(-change);
        else
            bytes.append(QByteArray(change, '\x7f'));
        const QString path = writeBytes(bytes, QStringLiteral("cut.vorun"));

        const qint64 rs = b.recordSize();
        // The last 120 bytes are taken off whatever they hold, because the size is all that tells
        // where the records end. In a file cut short they are partly record bytes.
        const qint64 whole = (bytes.size() - 632) / rs;
        const qint64 trailing = (bytes.size() - 632) % rs;
        // The time stamps of the whole records, as they lie in the file.
        const double lastTime = [&] {
            double t;
            // Copied out rather than read through a cast pointer, as the bytes are not promised to
            // be aligned for a double.
            std::memcpy(&t, bytes.constData() + 512 + (whole - 1) * rs, sizeof t);
            return t;
        }();

        QFile f(path);
        SwapFileInfo info;
        RecordingHeader h;
        QCOMPARE(int(readSummary(f, h, info)), 0);
        QCOMPARE(info.trailingBytes, trailing);
        QCOMPARE(info.duration, lastTime);
        QCOMPARE(summaryText(info).contains(QStringLiteral("bytes that are not a whole record")), trailing > 0);

        CollectingSink sink;
        PassContext ctx;
        QVERIFY(runPass(f, Attributes(), sink, nullptr, ctx).ok);
        QCOMPARE(ctx.trailingBytes, trailing);
        QCOMPARE(ctx.duration, lastTime);
        QCOMPARE(qint64(sink.rows.size()), whole);
        // The ramp's time stamps rise, so the stop rule does not end this walk early and the last
        // row is the last whole record.
        QCOMPARE(sink.rows.last().first(), lastTime);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("code");
        RecordingBuilder good;
        good.ramp(10);
        QTest::newRow("version") << RecordingBuilder().version(9).ramp(10).bytes() << 0LL << 1;
        // Three channels, but a mask with two bits set.
        QTest::newRow("channels") << RecordingBuilder().channels(3, 0x03).ramp(10).bytes() << 0LL << 11;
        QTest::newRow("period") << RecordingBuilder().samplePeriod(0).ramp(10).bytes() << 0LL << 10;
        // 100 bytes do not even hold the header.
        QTest::newRow("short") << good.bytes().left(100) << 0LL << 9;
        // Ten records at 10 kHz end at 0.9 ms, so a start at 1 s, record 10000, is past them.
        QTest::newRow("start past the end") << good.bytes() << 1LL << 9;
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, start);
        QFETCH(int, code);
        const QString path = writeBytes(bytes, QStringLiteral("bad.vorun"));
        Attributes a;
        a.startSec = start;
        CollectingSink sink;
        const PassResult r = run(path, a, sink);
        QVERIFY(!r.ok);
        QVERIFY(!r.canceled);
        QCOMPARE(r.code, code);
        QVERIFY(!sink.begun); // nothing written before the span was mapped
    }

    void missingFile()
    {
        CollectingSink sink;
        const PassResult r = run(dir.filePath(QStringLiteral("missing.vorun")), Attributes(), sink);
        QCOMPARE(r.code, int(CantOpenFile));
    }

    void progressAndCancel()
    {
        RecordingBuilder b;
        b.channels(0, 0).ramp(2500);
        const QString path = write(b);
        CollectingSink sink;
        ScriptedMonitor m;
        QVERIFY(run(path, Attributes(), sink, &m).ok);
        // A progress point comes every 1000 records from record 0 on. There is none for the end:
        // 2500 of 2500 is never reported.
        QCOMPARE(m.calls, (QVector<QPair<qint64, qint64>>{{0, 2500}, {1000, 2500}, {2000, 2500}}));
        QCOMPARE(sink.rows.size(), 2500);

        CollectingSink cut;
        ScriptedMonitor c;
        c.cancelAt = 1000;
        const PassResult r = run(path, Attributes(), cut, &c);
        QVERIFY(!r.ok);
        QVERIFY(r.canceled);
        // A canceled pass carries no error code. A caller that looked at the code alone would take
        // it for a success, so canceled has to be checked as well.
        QCOMPARE(r.code, 0);
        QCOMPARE(cut.rows.size(), 1001); // records 0..1000, then the cancel is seen
    }

    void sinkErrorStops()
    {
        struct Failing : CollectingSink {
            ErrorCode record(const double *c) override
            {
                // The record is stored before the failure is returned, so the three rows include
                // the refused one. A fourth row would mean that the walk went on after the error.
                CollectingSink::record(c);
                return rows.size() == 3 ? FailedToWrite : NoError;
            }
        } sink;
        RecordingBuilder b;
        b.ramp(10);
        const PassResult r = run(write(b), Attributes(), sink);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, int(FailedToWrite));
        QCOMPARE(sink.rows.size(), 3);
    }

    // In blocks, a block that fails (its formatter, or the sink's write of
    // it) ends the walk with its code after the blocks before it, in order,
    // and nothing after it is written, also when later blocks were done
    // first (the failing one is slow). With workers and without.
    void blockFailureStops_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("inWrite"); // the sink's write fails, not the formatter
        QTest::newRow("formatter, three workers") << 3 << false;
        QTest::newRow("write, three workers") << 3 << true;
        // As many as a conversion may use, which is none: the pass's
        // thread formats the blocks.
        QTest::newRow("formatter, no workers") << -1 << false;
        QTest::newRow("write, no workers") << -1 << true;
    }
    void blockFailureStops()
    {
        QFETCH(int, workers);
        QFETCH(bool, inWrite);
        constexpr qint64 kFailing = 5; // of 20 blocks of 1000 records
        // Writes the block's number and its record count in place of text, so that the sink can
        // tell which block it was given.
        struct Formatter : BlockFormatter {
            bool fails = false;
            bool format(const unsigned char *records, qint64 count, std::size_t, BlockText &out) override
            {
                double t;
                std::memcpy(&t, records, sizeof t);
                // The number comes from the first time stamp: record 5000 is at 0.5 s, and 5000 /
                // 1000 is block 5. Rounding matters, since a product just below a whole number
                // would otherwise be cut to the block before.
                const qint64 block = qRound64(t * 1e4) / 1000;
                if (block == kFailing)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                out.resize(2 * sizeof(qint64));
                std::memcpy(out.data(), &block, sizeof block);
                std::memcpy(out.data() + sizeof block, &count, sizeof count);
                // A formatter can only say that it failed; the pass turns this into FailedToWrite,
                // whereas a sink's write returns a code of its own.
                return !(fails && block == kFailing);
            }
        };
        struct Sink : CollectingSink {
            bool failWrite = false;
            QVector<qint64> written;
            int ended = 0;
            // Supplying a formatter is what makes the walk go by blocks, through writeText,
            // instead of calling record. Exactly one of the two fails in each row: the formatter
            // if the write does not.
            std::unique_ptr<BlockFormatter> blockFormatter() override
            {
                auto f = std::make_unique<Formatter>();
                f->fails = !failWrite;
                return f;
            }
            ErrorCode writeText(const char *data, std::size_t n, qint64) override
            {
                // Text of any other size is noted as -1, which no expected list contains, so an
                // unexpected write fails the comparison.
                qint64 block = -1;
                if (n == 2 * sizeof(qint64))
                    std::memcpy(&block, data, sizeof block);
                // Noted before the result is returned, so a block whose write fails is in the list
                // too.
                written.append(block);
                return failWrite && block == kFailing ? CantSaveFile : NoError;
            }
            ErrorCode endText() override
            {
                ++ended;
                return NoError;
            }
        } sink;
        sink.failWrite = inWrite;
        RecordingBuilder b;
        b.ramp(20000);
        const QString path = write(b);
        // Blocks of 1000 records make 20 of the 20000. With -1 the pass picks the number of
        // workers itself, and the large number of concurrent conversions set below leaves it none.
        setBlockWalk({1000, 0, workers});
        if (workers < 0)
            setConcurrentConversions(1u << 20);
        const PassResult r = run(path, Attributes(), sink);
        // Both settings outlast the pass, so they are reset before the first check: a failing
        // QVERIFY returns at once and would leave them to the tests that follow.
        setConcurrentConversions(1);
        setBlockWalk(BlockWalk());
        QVERIFY(!r.ok);
        QCOMPARE(r.code, int(inWrite ? CantSaveFile : FailedToWrite));
        QVector<qint64> expected;
        // A failing write has been given block 5, so 0 to 5 are expected. A failing formatter has
        // nothing to pass on, so the list ends at 4.
        for (qint64 k = 0; k < (inWrite ? kFailing + 1 : kFailing); ++k)
            expected.append(k);
        QCOMPARE(sink.written, expected);
        // endText belongs to a complete output and must not be called after a failure.
        QCOMPARE(sink.ended, 0);
        QVERIFY(sink.rows.isEmpty());
    }

    // A mapped view of a range holds the records the walk hands on, byte
    // for byte, or fails with the walk's code.
    void viewIsTheWalk_data()
    {
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        RecordingBuilder glitch;
        glitch.channels(1, 0x01).record(0.0, {1}).record(0.5, {2}).record(9.0, {3}).record(9.5, {4}).record(1.0, {5});
        RecordingBuilder below;
        // The last time stamp makes the duration -1.0, so the first record, at 0.0, is already
        // above it. That one is written and the walk ends.
        below.channels(2, 0x05).record(0.0, {1, 2}).record(0.1, {3, 4}).record(-1.0, {5, 6});
        RecordingBuilder nanDuration;
        nanDuration.channels(0, 0).record(0.0).record(nan).record(5.0).record(nan);
        RecordingBuilder ramp;
        ramp.samplePeriod(10).ramp(3001);
        RecordingBuilder cut = ramp;
        // Added behind the 3001 whole records of 32 bytes, so 20 bytes are left over and must not
        // appear in the view.
        cut.rawRecordBytes(QByteArray(20, '\x7f'));
        QTest::newRow("stop rule") << glitch.bytes() << 0LL << -1LL;
        QTest::newRow("negative duration") << below.bytes() << 0LL << -1LL;
        QTest::newRow("NaN never stops") << nanDuration.bytes() << 0LL << -1LL;
        QTest::newRow("range") << ramp.bytes() << 1LL << 1LL;
        QTest::newRow("to the end") << ramp.bytes() << 2LL << -1LL;
        QTest::newRow("start past the end") << ramp.bytes() << 4LL << -1LL;
        QTest::newRow("length 0") << ramp.bytes() << 1LL << 0LL;
        QTest::newRow("cut recording") << cut.bytes() << 0LL << -1LL;
        QTest::newRow("header only") << RecordingBuilder().headerBlock() << 0LL << -1LL;
    }
    void viewIsTheWalk()
    {
        QFETCH(QByteArray, recording);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        // The row's name becomes the file name, so each row has a file of its own.
        const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(recording) == recording.size());
        // QFile buffers what is written, so the file must be closed before the pass and the views
        // read it.
        f.close();
        Attributes a;
        a.startSec = start;
        a.convertLength = length;
        CollectingSink sink;
        const PassResult walked = run(path, a, sink);
        RecordView view, copied;
        QCOMPARE(view.open(path, a), walked.code);
        // The copy reads the range once and applies the stop rule to it.
        ErrorCode copyCode = copied.openForCopy(path, a);
        // Sized for the range before the stop rule is applied. For the stop rule row that is five
        // records of 16 bytes, 80 in all; after copyOut bytes() is down to the 48 of the three
        // records kept, which is why it is asked again for the comparison.
        QByteArray copy(int(copied.bytes()), '\0');
        if (copyCode == NoError)
            copyCode = copied.copyOut(copy.data());
        QCOMPARE(copyCode, walked.code);
        if (!walked.ok)
            return;
        QCOMPARE(view.count(), qint64(sink.rows.size()));
        // A row has the layout of a record in the file, the time stamp and then the values as
        // doubles, so the rows put end to end must equal the mapped bytes.
        QByteArray walkedBytes;
        for (const QVector<double> &row : qAsConst(sink.rows))
            walkedBytes.append(reinterpret_cast<const char *>(row.constData()), row.size() * int(sizeof(double)));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(view.data()), int(view.bytes())), walkedBytes);
        QCOMPARE(copy.left(int(copied.bytes())), walkedBytes);
    }

    void absoluteBase()
    {
        Attributes a;
        a.setTimeFormat(TimeFormat::Absolute);
        a.version = 2;
        // Milliseconds since the epoch: 36000000 is 10:00 UTC on 1 January 1970.
        a.startTime = 36000000;
        QCOMPARE(vorun::absoluteBase(a), QDateTime::fromMSecsSinceEpoch(36000000, Qt::UTC));
        a.version = 1;
        QVERIFY(vorun::absoluteBase(a).isNull());
        // Back to version 2, so that the relative format alone accounts for the null result.
        a.version = 2;
        a.setTimeFormat(TimeFormat::Relative);
        QVERIFY(vorun::absoluteBase(a).isNull());
    }
};

// No window is used here, so the test runs on a core application and needs no display.
QTEST_GUILESS_MAIN(TestPass)
#include "tst_pass.moc"
