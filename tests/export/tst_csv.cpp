// The CSV writer: header variants, separators, encodings, write failures,
// atomic output and the naming rule.

#include "export/convert.h"
#include "export/csvsink.h"
#include "export/outputname.h"
#include "recording/format.h"
#include "recording/pass.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "tests/support/recordingbuilder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <thread>

using namespace vorun;

namespace {

// A device that accepts a number of bytes and then fails every write.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself, so a test can pass it straight to a sink. room is the number of
    // bytes it takes in all.
    explicit FailingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A write is taken whole or refused whole, never in part. A refused one returns -1 and leaves
    // the count as it was: with room 100 and 90 written, 20 bytes fail but 10 still fit.
    qint64 writeData(const char *, qint64 len) override
    {
        if (written + len > room_)
            return -1;
        written += len;
        return len;
    }

private:
    qint64 room_;
};

// Stands in for a translation whose captions Latin-1 cannot hold.
class CyrillicCaptions : public QTranslator
{
public:
    // No translation file is loaded, so the base class would report this translator as empty; the
    // override keeps Qt from treating it so.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "SwapFile") == 0 && qstrcmp(source, "Time:sec") == 0)
            return QStringLiteral("Время:с");
        // A null string tells Qt that there is no translation here, so the other captions keep
        // their source text.
        return QString();
    }
};

} // namespace

// The tests share one temporary folder for the life of the object, so each picks file names that
// do not upset another's checks. Tests that change the block walk settings change them for the
// whole process and put the defaults back.
class TestCsv : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Returns the path of the recording it wrote. Callers that take the default name share one
    // file, so a path is good only until the next such call. qFatal is used because QVERIFY
    // returns without a value and so cannot stand in a function that returns a string.
    QString write(const RecordingBuilder &b, const QString &name = QStringLiteral("r.vorun"))
    {
        const QString path = dir.filePath(name);
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }
    // Runs one pass with no monitor and returns the bytes that reached the buffer, whether or not
    // the pass succeeded; callers who care pass result. The bytes are taken while the sink is
    // still alive, so the pass itself must have delivered all the text, not the sink's destructor.
    static QByteArray convert(const QString &path, const Attributes &a, PassResult *result = nullptr)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CsvSink sink(out, a);
        QFile in(path);
        PassContext ctx;
        const PassResult r = runPass(in, a, sink, nullptr, ctx);
        if (result)
            *result = r;
        return out.data();
    }
    // Mask 0x03 turns on channels 0 and 1. The values exercise the rounding to four decimals:
    // 1.23456 becomes 1.2346, and 12345.67891 becomes 12345.6789. The start time is in
    // milliseconds: 10 * 3600 * 1000 = 36000000.
    static RecordingBuilder twoChannels()
    {
        RecordingBuilder b;
        b.version(2).channels(2, 0x03).startTime(36000000); // 10:00:00 UTC
        b.record(0.0001, {1.23456, -0.5}).record(1.2345, {12345.67891, 2});
        return b;
    }

private Q_SLOTS:
    void lines_data()
    {
        // The types named here, the values streamed into a row and the types in QFETCH must agree
        // exactly, or Qt Test aborts the run. That is why the expected text is wrapped in
        // QByteArray.
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray two = twoChannels().bytes();
        // The literal is split after \xB5 because A is a hex digit too, and the escape would
        // otherwise swallow it. B5 is the single Latin-1 byte of the micro sign.
        QTest::newRow("relative, header")
            << two << true << true << ','
            << QByteArray("Time:sec, #0:\xB5" "A, #1:V\n0.0001, 1.2346, -0.5000\n1.2345, 12345.6789, 2.0000\n");
        QTest::newRow("no header") << two << false << true << ','
                                   << QByteArray("0.0001, 1.2346, -0.5000\n1.2345, 12345.6789, 2.0000\n");
        // The last field is the milliseconds, cut rather than rounded and padded to four digits. A
        // record at 1.2345 s is 1 s and 234.5 ms after 10:00:00, so it reads 10:00:01:0234; the
        // one at 0.0001 s is 0.1 ms in and reads 0000.
        QTest::newRow("absolute")
            << two << true << false << ','
            << QByteArray("Start time 10:00:00, #0:\xB5" "A, #1:V\n10:00:00:0000, 1.2346, -0.5000\n"
                          "10:00:01:0234, 12345.6789, 2.0000\n");
        QTest::newRow("semicolon") << two << true << true << ';'
                                   << QByteArray("Time:sec; #0:\xB5" "A; #1:V\n0.0001; 1.2346; -0.5000\n"
                                                 "1.2345; 12345.6789; 2.0000\n");
        QTest::newRow("empty separator is a comma")
            << two << false << true << '\0' << QByteArray("0.0001, 1.2346, -0.5000\n1.2345, 12345.6789, 2.0000\n");
        // All captions fit Latin-1 here, so the separator stays the one byte A7 and no byte order
        // mark is written. The same separator takes two bytes in the UTF-8 test below.
        QTest::newRow("Latin-1 separator")
            << two << true << true << '\xA7' << QByteArray("Time:sec\xA7 #0:\xB5" "A\xA7 #1:V\n0.0001\xA7 1.2346\xA7 -0.5000\n"
                                                           "1.2345\xA7 12345.6789\xA7 2.0000\n");
        // Only the version differs from the row above: lines() still puts 36000000 in the
        // attributes. With version 1 the clock part is left empty in both header and records,
        // while the milliseconds field is still written.
        RecordingBuilder v1 = twoChannels();
        v1.version(1);
        QTest::newRow("absolute without a start time")
            << v1.bytes() << true << false << ','
            << QByteArray("Start time , #0:\xB5" "A, #1:V\n:0000, 1.2346, -0.5000\n:0234, 12345.6789, 2.0000\n");
        // With no channels a line holds the time alone, with no separator after it.
        RecordingBuilder none;
        none.channels(0, 0).record(0.5).record(1.0);
        QTest::newRow("no channels") << none.bytes() << true << true << ',' << QByteArray("Time:sec\n0.5000\n1.0000\n");
        // Mask 0x05 sets bits 0 and 2. A record carries values only for the channels that are on,
        // so its second value, 2, belongs to channel 2, and the caption keeps that channel number
        // though it is the second column.
        RecordingBuilder gaps;
        gaps.channels(2, 0x05).record(0.0, {1, 2});
        QTest::newRow("channels 0 and 2") << gaps.bytes() << true << true << ','
                                          << QByteArray("Time:sec, #0:\xB5" "A, #2:V\n0.0000, 1.0000, 2.0000\n");
    }
    void lines()
    {
        QFETCH(QByteArray, recording);
        QFETCH(bool, header);
        QFETCH(bool, relative);
        QFETCH(char, separator);
        QFETCH(QByteArray, expected);
        const QString path = dir.filePath(QStringLiteral("lines.vorun"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(recording);
        f.close();
        Attributes a;
        a.addHeader = header;
        a.setTimeFormat(relative ? TimeFormat::Relative : TimeFormat::Absolute);
        a.separator = separator;
        // The attributes are filled by hand here, and the version is taken from the recording's
        // first byte so that the two agree in the version 1 row.
        a.version = recording.at(0);
        a.startTime = 36000000;
        PassResult r;
        QCOMPARE(convert(path, a, &r), expected);
        QVERIFY(r.ok);
    }

    // One caption outside Latin-1 switches the whole output to UTF-8 with a byte order mark. The
    // separator, given as the Latin-1 byte A7, and the micro sign must then be encoded again as
    // two bytes each, in the records as well as in the header.
    void utf8WhenCaptionsNeedIt()
    {
        CyrillicCaptions tr;
        QCoreApplication::installTranslator(&tr);
        Attributes a;
        a.addHeader = true;
        a.separator = '\xA7';
        const QByteArray got = convert(write(twoChannels()), a);
        // Taken out before the comparison, which leaves the function when it fails; the other
        // tests expect the untranslated caption.
        QCoreApplication::removeTranslator(&tr);
        QCOMPARE(got, QByteArray("\xEF\xBB\xBF") + QStringLiteral("Время:с§ #0:µA§ #1:V\n").toUtf8()
                          + QStringLiteral("0.0001§ 1.2346§ -0.5000\n1.2345§ 12345.6789§ 2.0000\n").toUtf8());
    }

    void writeFailures_data()
    {
        QTest::addColumn<qint64>("room");
        // The LL suffix matters: a plain 0 is an int and does not match the qint64 column.
        QTest::newRow("first block") << 0LL;
        // Room for one write of kBlockBytes and ten bytes more, so a second write of that size
        // fails after the first was accepted.
        QTest::newRow("a later block") << qint64(CsvSink::kBlockBytes) + 10;
    }
    void writeFailures()
    {
        QFETCH(qint64, room);
        RecordingBuilder b;
        b.ramp(120000); // about 4 MB of text
        const QString path = write(b);
        FailingDevice out(room);
        Attributes a;
        CsvSink sink(out, a);
        QFile in(path);
        PassContext ctx;
        const PassResult r = runPass(in, a, sink, nullptr, ctx);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, int(FailedToWrite));
    }

    // Ranges that hold no record: refused with code 12 by both formats,
    // the earlier output untouched and nothing else written.
    void emptyRange_data()
    {
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("xlsx");
        RecordingBuilder stopsAtOnce;
        stopsAtOnce.ramp(5).record(-1.0); // a negative duration: the stop rule ends the walk first
        // Each cause of an empty range is tried with both formats, which must give the same
        // refusal.
        for (const bool xlsx : {false, true}) {
            const char *f = xlsx ? "xlsx" : "csv";
            QTest::newRow(qPrintable(QStringLiteral("no records, %1").arg(f))) << RecordingBuilder().bytes() << -1LL << xlsx;
            // A length of 0 is an empty range even with 30000 records at hand. The other rows pass
            // -1 and leave it to the recording itself to yield nothing.
            QTest::newRow(qPrintable(QStringLiteral("length 0, %1").arg(f))) << RecordingBuilder().ramp(30000).bytes() << 0LL << xlsx;
            QTest::newRow(qPrintable(QStringLiteral("stop rule at once, %1").arg(f))) << stopsAtOnce.bytes() << -1LL << xlsx;
        }
    }
    void emptyRange()
    {
        QFETCH(QByteArray, recording);
        QFETCH(qint64, length);
        QFETCH(bool, xlsx);
        // A folder of its own for each row, because the last check counts everything in it.
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("r.vorun"));
        const QString target = work.filePath(xlsx ? QStringLiteral("r.xlsx") : QStringLiteral("r.csv"));
        // Each QFile closes at the end of its turn, so both contents are on disk before the
        // conversion starts.
        for (const auto &file : {qMakePair(path, recording), qMakePair(target, QByteArray("earlier\n"))}) {
            QFile f(file.first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.second);
        }
        Attributes a;
        a.format = xlsx ? OutputFormat::Xlsx : OutputFormat::Csv;
        // Captions and cell names are text that does not depend on records. Asking for them shows
        // that an empty range is refused rather than turned into a file of headings alone.
        a.addHeader = true;
        a.addCellNames = true;
        a.convertLength = length;
        const ConvertResult r = convertRecording(path, target, a, nullptr);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, EmptyRange);
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("earlier\n"));
        // Two entries are the recording and the earlier output. Hidden files are counted as well,
        // so a temporary file left behind would show whatever its name.
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    }

    // Runs three conversions onto one existing file: a canceled one, a failed one and a good one.
    // The first two must leave the old text in place, and only the third may replace it.
    void atomicOutput()
    {
        RecordingBuilder b;
        b.ramp(3000);
        const QString path = write(b, QStringLiteral("keep.vorun"));
        const QString target = dir.filePath(QStringLiteral("keep.csv"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier output\n");
        earlier.close();

        struct Cancel : ConversionMonitor {
            void progress(qint64, qint64) override {}
            bool canceled() override { return true; }
        } cancel;
        Attributes a;
        ConvertResult r = convertRecording(path, target, a, &cancel);
        QVERIFY(r.canceled);
        QVERIFY(!r.ok);
        Attributes late = a;
        late.startSec = 100; // past the end: the pass fails
        r = convertRecording(path, target, late, nullptr);
        QCOMPARE(r.code, int(FileMappingError));
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("earlier output\n"));
        check.close();
        // The filter matches any name that contains keep.csv, so a temporary file named after the
        // target with something added would raise the count above 1.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("keep.csv")).size(), 1);

        r = convertRecording(path, target, a, nullptr);
        QVERIFY(r.ok);
        // The file is opened afresh, since a handle from before the conversion could still show
        // the replaced file. Default attributes write no header, so the first line is already the
        // first record of the ramp: time 0 and three channels.
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readLine(), QByteArray("0.0000, 0.2500, 0.5000, 0.7500\n"));
    }

    void outputRefusals()
    {
        RecordingBuilder b;
        b.ramp(10);
        // A recording named like its own output is never replaced.
        const QString self = write(b, QStringLiteral("self.csv"));
        // The recording already ends in .csv, so the path derived for its output is the
        // recording's own path. The conversion must refuse before it opens the target for writing,
        // as the size check afterwards confirms.
        ConvertResult r = convertRecording(self, outputPathFor(self, OutputFormat::Csv), Attributes(), nullptr);
        QCOMPARE(r.code, int(CantCreateOutputFile));
        QCOMPARE(QFileInfo(self).size(), b.bytes().size());
        // A folder that does not exist.
        r = convertRecording(self, dir.filePath(QStringLiteral("no/such/dir/x.csv")), Attributes(), nullptr);
        QCOMPARE(r.code, int(CantCreateOutputFile));
    }

    // Blocks formatted on workers give the bytes of the walk one record at
    // a time: ragged last blocks, the stop rule anywhere in a block, long
    // lines that outgrow a block's buffer, every time format.
    void blocks_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<qint64>("blockRecords");
        QTest::addColumn<int>("recording"); // 0 ramp, 1 stop rule inside, 2 odd values, 3 no channels
        QTest::addColumn<qint64>("stopAt"); // where the stop rule's record goes, for recording 1
        QTest::addColumn<int>("timeFormat");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<bool>("header");
        const int rel = int(TimeFormat::Relative), abs = int(TimeFormat::Absolute), date = int(TimeFormat::DateTime);
        // The recording has 10007 records, so blocks of 1000 give ten full ones and a last one of
        // 7.
        QTest::newRow("3 workers, ragged last block") << 3 << 1000LL << 0 << 0LL << rel << false << true;
        QTest::newRow("1 worker") << 1 << 700LL << 0 << 0LL << rel << false << false;
        QTest::newRow("a block per record") << 2 << 1LL << 0 << 0LL << rel << false << true;
        QTest::newRow("absolute time") << 4 << 999LL << 0 << 0LL << abs << false << true;
        QTest::newRow("date and time, decimal comma") << 3 << 1000LL << 0 << 0LL << date << true << true;
        // With blocks of 1000 counted from 0, record 2500 lies in the middle of block 2, record
        // 3000 is the first of block 3 and record 3999 its last.
        QTest::newRow("stop rule inside a block") << 3 << 1000LL << 1 << 2500LL << rel << false << false;
        QTest::newRow("stop rule at a block's first record") << 3 << 1000LL << 1 << 3000LL << rel << true << false;
        QTest::newRow("stop rule at a block's last record") << 3 << 1000LL << 1 << 3999LL << abs << false << false;
        QTest::newRow("odd values, long lines") << 3 << 2000LL << 2 << 0LL << rel << false << true;
        QTest::newRow("odd values, date and time") << 3 << 2000LL << 2 << 0LL << date << false << false;
        QTest::newRow("no channels") << 2 << 500LL << 3 << 0LL << rel << false << true;
    }
    void blocks()
    {
        QFETCH(int, workers);
        QFETCH(qint64, blockRecords);
        QFETCH(int, recording);
        QFETCH(qint64, stopAt);
        QFETCH(int, timeFormat);
        QFETCH(bool, decimalComma);
        QFETCH(bool, header);
        RecordingBuilder b;
        b.startTime(36000000);
        // No block size in the table except 1 divides this count, so the last block is short in
        // every other row.
        const qint64 n = 10007;
        if (recording == 0) {
            b.ramp(n);
        } else if (recording == 1) {
            b.ramp(stopAt);
            // The total stays at n: for stopAt 2500 it is 2500 + 1 + 7506 = 10007. The records
            // after this one exist so that workers may already have formatted blocks that must not
            // be output.
            b.record(1e9, {1, 2, 3}); // past the duration: the last record output
            b.ramp(n - stopAt - 1, double(stopAt + 1) * 1e-4);
        } else if (recording == 2) {
            // Fixed notation with four decimals turns 1e300 into about 300 digits, which makes the
            // long lines. 0.00005 and 99999.99995 sit at the rounding edge of the fourth decimal.
            // The offsets 0, 3 and 5 take each channel through all eight values, with a different
            // one in each column of a record.
            const double odd[] = {std::nan(""), 1e300, -1e300, -0.0, 5e-324, qInf(), 0.00005, 99999.99995};
            for (qint64 i = 0; i < n; ++i)
                b.record(i * 1e-4, {odd[i % 8], odd[(i + 3) % 8], odd[(i + 5) % 8]});
        } else {
            b.channels(0, 0).ramp(n);
        }
        const QString path = write(b, QStringLiteral("blocks.vorun"));
        Attributes a;
        a.setTimeFormat(TimeFormat(timeFormat));
        a.timeZone = QStringLiteral("Europe/Kyiv");
        a.decimalComma = decimalComma;
        a.addHeader = header;
        a.startTime = 36000000;
        a.version = 2;
        // Zero workers selects the plain walk, whose bytes are the reference. The second run
        // changes nothing but the number of workers.
        setBlockWalk({blockRecords, 0, 0});
        PassResult one;
        const QByteArray reference = convert(path, a, &one);
        setBlockWalk({blockRecords, 0, workers});
        PassResult blocks;
        const QByteArray got = convert(path, a, &blocks);
        // Back to the defaults before the checks, because a failing check leaves the function at
        // once.
        setBlockWalk(BlockWalk());
        QVERIFY(one.ok && blocks.ok);
        QCOMPARE(got.size(), reference.size());
        // Compared with QVERIFY after the sizes, so that a failure does not print large texts.
        QVERIFY(got == reference);
        // The stop record itself is output, so records 0 to stopAt give stopAt + 1 lines. The rows
        // with a stop rule have no header, which would add one more.
        if (recording == 1)
            QCOMPARE(reference.count('\n'), int(stopAt + 1));
    }

    // Into a file the blocks' writes end on whole 512 KiB of it, the rest of
    // a block held back for the next: the file holds the same bytes as a
    // buffer, also when a cancel stops the walk after a few blocks (the
    // held bytes of the last block written go out too, and nothing after).
    void blocksIntoAFile_data()
    {
        QTest::addColumn<int>("cancelAfter");
        QTest::newRow("whole") << -1;
        QTest::newRow("canceled after four blocks") << 3;
    }
    void blocksIntoAFile()
    {
        QFETCH(int, cancelAfter);
        RecordingBuilder b;
        b.ramp(200000); // some 7 MB of text, blocks of some 700 KB
        const QString path = write(b, QStringLiteral("file.vorun"));
        Attributes a;
        // 200000 records in blocks of 20000 make ten blocks, so a cancel after four leaves most of
        // the output unwritten. The setting covers both conversions, into the buffer and into the
        // file.
        setBlockWalk({20000, 0, 3});
        const QByteArray full = convert(path, a);
        struct Monitor : ConversionMonitor {
            int seen = 0, cancelAfter = -1;
            void progress(qint64, qint64) override { ++seen; }
            // With cancelAfter 3 the answer turns true at the fourth progress call, hence (3 + 1)
            // * 20000 = 80000 lines in the file. A negative value never cancels.
            bool canceled() override { return cancelAfter >= 0 && seen > cancelAfter; }
        } m;
        m.cancelAfter = cancelAfter;
        QFile out(dir.filePath(QStringLiteral("file.csv")));
        // Unbuffered, so the writes go to the file in the sizes the sink chose, not gathered by
        // QFile first.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // The lambda ends the life of the sink and the input before the output file is closed and
        // read back.
        const PassResult r = [&] {
            CsvSink sink(out, a);
            QFile in(path);
            PassContext ctx;
            return runPass(in, a, sink, &m, ctx);
        }();
        setBlockWalk(BlockWalk());
        out.close();
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray got = out.readAll();
        if (cancelAfter < 0) {
            QVERIFY(r.ok);
            QVERIFY(got == full);
        } else {
            QVERIFY(r.canceled);
            QCOMPARE(got.count('\n'), (cancelAfter + 1) * 20000);
            QVERIFY(got == full.left(got.size()));
        }
    }

    // In blocks, the monitor hears on the pass's thread once per block,
    // and a cancel stops the output after the block that was written.
    void blockProgressAndCancel()
    {
        RecordingBuilder b;
        b.ramp(20000);
        const QString path = write(b, QStringLiteral("cancel.vorun"));
        Attributes a;
        setBlockWalk({1000, 0, 3});
        const QByteArray full = convert(path, a);
        struct Monitor : ConversionMonitor {
            QVector<qint64> done;
            QVector<std::thread::id> threads;
            int cancelAfter = -1;
            // The lists have no lock, which holds only as long as the calls come on the pass's own
            // thread; the thread ids are kept to check just that. A failed QCOMPARE here marks the
            // test as failed but leaves only this function.
            void progress(qint64 d, qint64 total) override
            {
                QCOMPARE(total, 20000LL);
                done.append(d);
                threads.append(std::this_thread::get_id());
            }
            bool canceled() override { return cancelAfter >= 0 && done.size() > cancelAfter; }
        };
        // No cancel, a cancel at the first block and one at the fifth: the output is then 20, 1
        // and 5 blocks of 1000 lines.
        for (int cancelAfter : {-1, 0, 4}) {
            Monitor m;
            m.cancelAfter = cancelAfter;
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            CsvSink sink(out, a);
            QFile in(path);
            PassContext ctx;
            const PassResult r = runPass(in, a, sink, &m, ctx);
            if (cancelAfter < 0) {
                QVERIFY(r.ok);
                QCOMPARE(out.data(), full);
                QCOMPARE(m.done.size(), 20);
                // Progress gives the index of a block's first record, so the last of the 20 calls
                // says 19000 and not the total of 20000.
                QCOMPARE(m.done.last(), 19000LL);
            } else {
                QVERIFY(r.canceled && !r.ok);
                QCOMPARE(m.done.size(), cancelAfter + 1);
                // Exactly the blocks the monitor heard of.
                QCOMPARE(out.data(), full.left(out.data().size()));
                QCOMPARE(out.data().count('\n'), (cancelAfter + 1) * 1000);
            }
            for (int k = 0; k < m.done.size(); ++k) {
                QCOMPARE(m.done[k], qint64(k) * 1000);
                QVERIFY(m.threads[k] == std::this_thread::get_id());
            }
        }
        setBlockWalk(BlockWalk());
    }

    // Only the last suffix is replaced, whatever its case, so run.1.vorun keeps its .1. An empty
    // output folder means the recording's own folder, and a bare file name gets ./ in front.
    void naming_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("outDir");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "/data/x.vorun" << "csv" << QString() << "/data/x.csv";
        QTest::newRow("two dots") << "/data/run.1.vorun" << "csv" << QString() << "/data/run.1.csv";
        QTest::newRow("xlsx") << "/data/run.2.VORUN" << "xlsx" << QString() << "/data/run.2.xlsx";
        QTest::newRow("mat") << "/data/run.2.vorun" << "mat" << QString() << "/data/run.2.mat";
        QTest::newRow("h5") << "/data/run.2.vorun" << "h5" << QString() << "/data/run.2.h5";
        QTest::newRow("relative folder kept") << "rel/x.vorun" << "csv" << QString() << "rel/x.csv";
        QTest::newRow("no folder") << "x.vorun" << "csv" << QString() << "./x.csv";
        QTest::newRow("output folder") << "/data/x.vorun" << "csv" << "/out" << "/out/x.csv";
    }
    void naming()
    {
        QFETCH(QString, recording);
        QFETCH(QString, format);
        QFETCH(QString, outDir);
        QFETCH(QString, output);
        OutputFormat f = OutputFormat::Csv;
        // The key is checked first, because f starts as Csv and a key that was not recognized
        // could otherwise pass as that format.
        QVERIFY(formatOfKey(format, &f));
        QCOMPARE(outputPathFor(recording, f, outDir), output);
    }
};

// Supplies main() with a QCoreApplication, which the translator test needs, and no GUI. The moc
// include must follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
