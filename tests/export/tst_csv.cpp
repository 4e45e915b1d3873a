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

using namespace vorun;

namespace {

// A device that accepts a number of bytes and then fails every write.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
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
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "SwapFile") == 0 && qstrcmp(source, "Time:sec") == 0)
            return QStringLiteral("Время:с");
        return QString();
    }
};

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const RecordingBuilder &b, const QString &name = QStringLiteral("r.vorun"))
    {
        const QString path = dir.filePath(name);
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }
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
        QTest::addColumn<QByteArray>("recording");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray two = twoChannels().bytes();
        QTest::newRow("relative, header")
            << two << true << true << ','
            << QByteArray("Time:sec, #0:\xB5" "A, #1:V\n0.0001, 1.2346, -0.5000\n1.2345, 12345.6789, 2.0000\n");
        QTest::newRow("no header") << two << false << true << ','
                                   << QByteArray("0.0001, 1.2346, -0.5000\n1.2345, 12345.6789, 2.0000\n");
        QTest::newRow("absolute")
            << two << true << false << ','
            << QByteArray("Start time 10:00:00, #0:\xB5" "A, #1:V\n10:00:00:0000, 1.2346, -0.5000\n"
                          "10:00:01:0234, 12345.6789, 2.0000\n");
        QTest::newRow("semicolon") << two << true << true << ';'
                                   << QByteArray("Time:sec; #0:\xB5" "A; #1:V\n0.0001; 1.2346; -0.5000\n"
                                                 "1.2345; 12345.6789; 2.0000\n");
        QTest::newRow("empty separator is a comma")
            << two << false << true << '\0' << QByteArray("0.0001, 1.2346, -0.5000\n1.2345, 12345.6789, 2.0000\n");
        QTest::newRow("Latin-1 separator")
            << two << true << true << '\xA7' << QByteArray("Time:sec\xA7 #0:\xB5" "A\xA7 #1:V\n0.0001\xA7 1.2346\xA7 -0.5000\n"
                                                           "1.2345\xA7 12345.6789\xA7 2.0000\n");
        RecordingBuilder v1 = twoChannels();
        v1.version(1);
        QTest::newRow("absolute without a start time")
            << v1.bytes() << true << false << ','
            << QByteArray("Start time , #0:\xB5" "A, #1:V\n:0000, 1.2346, -0.5000\n:0234, 12345.6789, 2.0000\n");
        RecordingBuilder none;
        none.channels(0, 0).record(0.5).record(1.0);
        QTest::newRow("no channels") << none.bytes() << true << true << ',' << QByteArray("Time:sec\n0.5000\n1.0000\n");
        RecordingBuilder gaps;
        gaps.channels(2, 0x05).record(0.0, {1, 2});
        QTest::newRow("channels 0 and 2") << gaps.bytes() << true << true << ','
                                          << QByteArray("Time:sec, #0:\xB5" "A, #2:V\n0.0000, 1.0000, 2.0000\n");
        RecordingBuilder empty;
        QTest::newRow("empty span, header") << empty.bytes() << true << true << ',' << QByteArray("Time:sec, #0:\xB5" "A, #1:V, #2:V\n");
        QTest::newRow("empty span, no header") << empty.bytes() << false << true << ',' << QByteArray();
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
        a.relativeTime = relative;
        a.separator = separator;
        a.version = recording.at(0);
        a.startTime = 36000000;
        PassResult r;
        QCOMPARE(convert(path, a, &r), expected);
        QVERIFY(r.ok);
    }

    void utf8WhenCaptionsNeedIt()
    {
        CyrillicCaptions tr;
        QCoreApplication::installTranslator(&tr);
        Attributes a;
        a.addHeader = true;
        a.separator = '\xA7';
        const QByteArray got = convert(write(twoChannels()), a);
        QCoreApplication::removeTranslator(&tr);
        QCOMPARE(got, QByteArray("\xEF\xBB\xBF") + QStringLiteral("Время:с§ #0:µA§ #1:V\n").toUtf8()
                          + QStringLiteral("0.0001§ 1.2346§ -0.5000\n1.2345§ 12345.6789§ 2.0000\n").toUtf8());
    }

    void writeFailures_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("first block") << 0LL;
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
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("keep.csv")).size(), 1);

        r = convertRecording(path, target, a, nullptr);
        QVERIFY(r.ok);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readLine(), QByteArray("0.0000, 0.2500, 0.5000, 0.7500\n"));
    }

    void outputRefusals()
    {
        RecordingBuilder b;
        b.ramp(10);
        // A recording named like its own output is never replaced.
        const QString self = write(b, QStringLiteral("self.csv"));
        ConvertResult r = convertRecording(self, outputPathFor(self, false), Attributes(), nullptr);
        QCOMPARE(r.code, int(CantCreateOutputFile));
        QCOMPARE(QFileInfo(self).size(), b.bytes().size());
        // A folder that does not exist.
        r = convertRecording(self, dir.filePath(QStringLiteral("no/such/dir/x.csv")), Attributes(), nullptr);
        QCOMPARE(r.code, int(CantCreateOutputFile));
    }

    void naming_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<QString>("outDir");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "/data/x.vorun" << false << QString() << "/data/x.csv";
        QTest::newRow("two dots") << "/data/run.1.vorun" << false << QString() << "/data/run.1.csv";
        QTest::newRow("xlsx") << "/data/run.2.VORUN" << true << QString() << "/data/run.2.xlsx";
        QTest::newRow("relative folder kept") << "rel/x.vorun" << false << QString() << "rel/x.csv";
        QTest::newRow("no folder") << "x.vorun" << false << QString() << "./x.csv";
        QTest::newRow("output folder") << "/data/x.vorun" << false << "/out" << "/out/x.csv";
    }
    void naming()
    {
        QFETCH(QString, recording);
        QFETCH(bool, xlsx);
        QFETCH(QString, outDir);
        QFETCH(QString, output);
        QCOMPARE(outputPathFor(recording, xlsx, outDir), output);
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
