// Header fields, refusal codes and the summary of a recording.

#include "recording/format.h"
#include "recording/header.h"
#include "recording/summary.h"
#include "tests/support/recordingbuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorun;

// Builds recordings with RecordingBuilder and checks what the header parser and the summary reader
// make of them. The bytes go two ways: straight from memory into parseHeader, or through write and
// summaryOf into a temporary file that readSummary opens. The refusals slot sends one header both
// ways and expects the same code from each. The slots share the temporary directory and no other
// state, so they do not depend on their order.
class TestHeader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A short write counts as a failure too. qFatal ends the whole run, since a test on a
        // damaged fixture would blame the reader.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }
    int summaryOf(const QByteArray &bytes, SwapFileInfo &info, RecordingHeader &h)
    {
        // Each call overwrites r.vorun. The file is handed over unopened because readSummary opens
        // it itself.
        QFile f(write(QStringLiteral("r.vorun"), bytes));
        return readSummary(f, h, info);
    }

private Q_SLOTS:
    void refusals_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("code");
        // In the last column 0 accepts the header, 1 refuses its version, 11 its channels and 10
        // its sample period.
        QTest::newRow("v0") << 0 << 3 << 0x07 << 1 << 0;
        QTest::newRow("v1") << 1 << 1 << 0x01 << 10 << 0;
        QTest::newRow("v2") << 2 << 2 << 0x05 << 10000 << 0;
        // Zero channels with an empty mask is a valid header: the mask has as many bits set as
        // there are channels.
        QTest::newRow("no channels") << 2 << 0 << 0x00 << 1 << 0;
        QTest::newRow("v3") << 3 << 3 << 0x07 << 1 << 1;
        QTest::newRow("v-1") << -1 << 3 << 0x07 << 1 << 1;
        // Version, channel count and period are all bad here, so code 1 shows that the version is
        // checked first.
        QTest::newRow("version before channels") << 7 << 9 << 0xFF << 0 << 1;
        // The mask 0x0F has four bits and agrees with the count, so it is the count of 4 itself
        // that is refused.
        QTest::newRow("4 channels") << 2 << 4 << 0x0F << 1 << 11;
        QTest::newRow("-1 channels") << 2 << -1 << 0x00 << 1 << 11;
        QTest::newRow("mask has fewer bits") << 2 << 2 << 0x01 << 1 << 11;
        // 0x83 has bits 0, 1 and 7 set, three bits for one channel.
        QTest::newRow("mask has more bits") << 2 << 1 << 0x83 << 1 << 11;
        QTest::newRow("period 0") << 2 << 3 << 0x07 << 0 << 10;
        QTest::newRow("period negative") << 2 << 3 << 0x07 << -5 << 10;
        // The period is 0 as well, which alone would give 10; the 11 fixes the order of the two
        // checks.
        QTest::newRow("channels before period") << 2 << 5 << 0x1F << 0 << 11;
    }
    void refusals()
    {
        QFETCH(int, version);
        QFETCH(int, channels);
        QFETCH(int, mask);
        QFETCH(int, period);
        QFETCH(int, code);
        RecordingBuilder b;
        // The casts narrow the int columns to the width of the header fields. The rows stay within
        // those widths, so -1 and 0xFF compare unchanged below.
        b.version(version).channels(qint8(channels), quint8(mask)).samplePeriod(qint16(period));
        const QByteArray bytes = b.headerBlock();
        RecordingHeader h;
        QCOMPARE(parseHeader(reinterpret_cast<const uchar *>(bytes.constData()), h), code);
        // The copy is taken before any check.
        QCOMPARE(h.version, version);
        QCOMPARE(int(h.channels), channels);
        QCOMPARE(int(h.channelMask), mask);
        QCOMPARE(int(h.samplePeriod), period);

        SwapFileInfo info;
        RecordingHeader h2;
        // The same header through a file: b.bytes() holds no records, and that alone must not make
        // the summary fail.
        QCOMPARE(summaryOf(b.bytes(), info, h2), code);
        QCOMPARE(info.valid, code == 0);
    }

    void startTimeOnlyInVersion2()
    {
        // Eight different bytes, so that a wrong offset or byte order shows in the value. At 504
        // they fill the last eight bytes of the 512-byte header.
        const QByteArray stamp = QByteArray::fromHex("0102030405060708");
        for (int version : {0, 1, 2}) {
            RecordingBuilder b;
            b.version(version).reserved(-77).headerBytes(504, stamp);
            RecordingHeader h;
            // The temporary header block lives until the end of the full expression, so the
            // pointer is valid during the call; h keeps values, not the pointer.
            QCOMPARE(parseHeader(reinterpret_cast<const uchar *>(b.headerBlock().constData()), h), 0);
            // The stamp is little-endian: the first byte 01 becomes the lowest. For versions 0 and
            // 1 the same bytes are present but must read as 0.
            QCOMPARE(h.startTime, version == 2 ? qint64(0x0807060504030201LL) : qint64(0));
            QCOMPARE(h.reserved, -77);
        }
    }

    void channelList()
    {
        QCOMPARE(channelListOf(0x83), (QVector<int>{0, 1, 7}));
        QCOMPARE(channelListOf(0x05), (QVector<int>{0, 2}));
        QVERIFY(channelListOf(0).isEmpty());
    }

    void summary()
    {
        RecordingBuilder b;
        b.version(2).channels(2, 0x05).samplePeriod(10).startTime(1600000000123);
        b.record(0.0, {1, 2}).record(0.001, {3, 4}).record(12.7, {5, 6});
        SwapFileInfo info;
        RecordingHeader h;
        QCOMPARE(summaryOf(b.bytes(), info, h), 0);
        QVERIFY(info.valid);
        QCOMPARE(info.version, 2);
        QCOMPARE(int(info.channels), 2);
        QCOMPARE(int(info.channelMask), 0x05);
        QCOMPARE(int(info.samplePeriod), 10);
        QCOMPARE(info.startTime, qint64(1600000000123));
        QCOMPARE(info.duration, 12.7);
        // Period 10 is a tenth of the 10 kHz of period 1, hence 1.000kHz. The 123 ms of the start
        // time do not appear in the text.
        QCOMPARE(summaryText(info),
                 QStringLiteral("File format version: 2\nStart time: Sun Sep 13 12:26:40 2020 GMT\n"
                                "Duration: 12.7 sec\nChannels: 2\nSample rate: 1.000kHz\n"));
        info.version = 1;
        QVERIFY(!summaryText(info).contains(QLatin1String("Start time")));
        info.valid = false;
        QVERIFY(summaryText(info).isEmpty());
    }

    void shortFiles()
    {
        SwapFileInfo info;
        RecordingHeader h;
        RecordingBuilder b;
        // Shorter than the header: a mapping failure, nothing read past the end.
        QCOMPARE(summaryOf(b.headerBlock().left(511), info, h), int(FileMappingError));
        QVERIFY(!info.valid);
        QCOMPARE(summaryOf(QByteArray(), info, h), int(FileMappingError));

        // Exactly the header: the duration block (offset 360 for three
        // channels) lies inside it and is taken unchanged.
        QByteArray header = b.headerBlock();
        const double d = 42.5;
        // Eight bytes replace eight, so the block keeps its size of 512. The offset is 512 - 120 -
        // 32: the file size less the 120 bytes after the records and one record of four doubles.
        header.replace(360, 8, QByteArray(reinterpret_cast<const char *>(&d), 8));
        QCOMPARE(summaryOf(header, info, h), 0);
        QVERIFY(info.valid);
        QCOMPARE(info.duration, 42.5);

        // One record: its time stamp is the duration.
        RecordingBuilder one;
        one.record(3.25, {1, 2, 3});
        // An empty recording takes 632 bytes, and a record of three channels 32: the time stamp
        // and three values of 8 bytes each.
        QCOMPARE(one.bytes().size(), 632 + 32);
        QCOMPARE(summaryOf(one.bytes(), info, h), 0);
        QCOMPARE(info.duration, 3.25);
    }

    void missingFile()
    {
        QFile f(dir.filePath(QStringLiteral("nope.vorun")));
        SwapFileInfo info;
        RecordingHeader h;
        QCOMPARE(readSummary(f, h, info), int(CantOpenFile));
        QVERIFY(!info.valid);
        // After a failed open the info still holds these plain values, so valid is what tells them
        // from a real summary.
        QCOMPARE(info.version, 2);
        QCOMPARE(info.duration, 0.0);
    }

    void messages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString();
        // QTestData stores a string literal as a QString, which matches the type of the column.
        QTest::newRow("1") << 1 << "Wrong file version";
        QTest::newRow("2") << 2 << "Can't open file";
        QTest::newRow("3") << 3 << "Can't create output file";
        QTest::newRow("4") << 4 << "Can't save file";
        QTest::newRow("5") << 5 << "Can't remove file";
        QTest::newRow("6") << 6 << "Failed to write to file";
        QTest::newRow("7") << 7 << "Failed to read file";
        QTest::newRow("8") << 8 << "Wrong read length";
        QTest::newRow("9") << 9 << "File mapping error";
        QTest::newRow("10") << 10 << "Internal file error";
        QTest::newRow("11") << 11 << "Wrong number of channels";
        QTest::newRow("12") << 12 << "The range holds no records";
        // Codes without a text of their own, above the table or negative, fall back to the text of
        // code 10.
        QTest::newRow("13") << 13 << "Internal file error";
        QTest::newRow("-1") << -1 << "Internal file error";
    }
    void messages()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromLatin1(errorText(code)), text);
    }
};

QTEST_GUILESS_MAIN(TestHeader)
#include "tst_header.moc"
