// SwapFile, the window's face of the reader: summary, signal codes, the CSV
// writer under its progress dialog, and Cancel.

#include "app/swapfile.h"
#include "tests/support/recordingbuilder.h"

#include <QApplication>
#include <QBuffer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestSwapFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const RecordingBuilder &b, const QString &name)
    {
        const QString path = dir.filePath(name);
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }

private Q_SLOTS:
    void construction()
    {
        SwapFile f;
        QCOMPARE(f.version, 2);
        QCOMPARE(f.reserved, 12);
        QCOMPARE(int(f.channels), 3);
        QCOMPARE(int(f.channelMask), 1);
        QCOMPARE(int(f.samplePeriod), 1);
        QCOMPARE(f.duration, 0.0);
        QVERIFY(f.channelList.isEmpty());
        QVERIFY(!f.conversionDialog);
        QVERIFY(!f.canceled);
    }

    void summaryCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("valid");
        RecordingBuilder good;
        good.channels(3, 0x07).record(2.5, {1, 2, 3});
        QTest::newRow("good") << good.bytes() << -1 << true;
        QTest::newRow("version 3") << RecordingBuilder().version(3).bytes() << 1 << false;
        QTest::newRow("short") << QByteArray(10, 'x') << 9 << false;
        QTest::newRow("channels") << RecordingBuilder().channels(2, 0x07).bytes() << 11 << false;
    }
    void summaryCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(bool, valid);
        QString path = dir.filePath(QStringLiteral("s.vorun"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        SwapFile f;
        QSignalSpy spy(&f, &SwapFile::swapFileError);
        const SwapFileInfo info = f.swapFileInfo(path);
        QCOMPARE(info.valid, valid);
        QCOMPARE(spy.size(), code < 0 ? 0 : 1);
        if (code >= 0)
            QCOMPARE(spy.first().first().toInt(), code);
        if (valid) {
            QCOMPARE(info.duration, 2.5);
            QCOMPARE(f.channelList, (QList<int>{0, 1, 2}));
        }
        QString missing = dir.filePath(QStringLiteral("missing.vorun"));
        SwapFile g;
        QSignalSpy spy2(&g, &SwapFile::swapFileError);
        QVERIFY(!g.swapFileInfo(missing).valid);
        QCOMPARE(spy2.size(), 1);
        QCOMPARE(spy2.first().first().toInt(), 2);
    }

    void toCsv()
    {
        RecordingBuilder b;
        b.channels(1, 0x02).samplePeriod(10).ramp(2500);
        QString path = write(b, QStringLiteral("c.vorun"));
        SwapFile f;
        f.progressLabel = QStringLiteral("Converting...");
        QSignalSpy spy(&f, &SwapFile::swapFileError);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        Attributes a;
        a.addHeader = true;
        QVERIFY(f.toCsv(path, a, out));
        QVERIFY(spy.isEmpty());
        QVERIFY(!f.conversionDialog);
        QCOMPARE(f.duration, 2499 * 0.001);
        const QList<QByteArray> lines = out.data().split('\n');
        QCOMPARE(lines.size(), 2502);
        QCOMPARE(lines.at(0), QByteArray("Time:sec, #1:V"));
        QCOMPARE(lines.at(2), QByteArray("0.0010, 0.2510"));
    }

    void toCsvFailure()
    {
        RecordingBuilder b;
        b.ramp(5);
        QString path = write(b, QStringLiteral("late.vorun"));
        SwapFile f;
        QSignalSpy spy(&f, &SwapFile::swapFileError);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        Attributes a;
        a.startSec = 3;
        a.addHeader = true;
        QVERIFY(!f.toCsv(path, a, out));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toInt(), 9);
        QVERIFY(out.data().isEmpty());
        QVERIFY(!f.canceled);
        QVERIFY(!f.conversionDialog);
    }

    void cancel()
    {
        RecordingBuilder b;
        b.channels(0, 0).ramp(5000);
        QString path = write(b, QStringLiteral("x.vorun"));
        SwapFile f;
        QSignalSpy spy(&f, &SwapFile::swapFileError);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Pressed while the dialog first shows: nothing but the header is written.
        QTimer::singleShot(0, [&f] {
            if (f.conversionDialog)
                f.conversionDialog->findChild<QPushButton *>()->click();
        });
        Attributes a;
        a.addHeader = true;
        QVERIFY(!f.toCsv(path, a, out));
        QVERIFY(f.canceled);
        QVERIFY(spy.isEmpty());
        QVERIFY(!f.conversionDialog);
        QCOMPARE(out.data(), QByteArray("Time:sec\n"));
    }
};

QTEST_MAIN(TestSwapFile)
#include "tst_swapfile.moc"
