// SwapFile, the window's face of the reader: summary, signal codes, a
// conversion under its progress dialog, and Cancel.

#include "app/swapfile.h"
#include "recording/format.h"
#include "tests/support/recordingbuilder.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Checks SwapFile from outside, on recordings written to a temporary folder: each slot makes a
// file, calls swapFileInfo() or convert(), and compares the return value, the codes a QSignalSpy
// caught from swapFileError, and the object's public fields. Failure is expected as one signal
// with a code, and cancelling as no signal with the canceled flag set. The conversion slots also
// need conversionDialog to be null again once convert() has returned.
class TestSwapFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Stops the whole run through qFatal when the fixture cannot be written, because QVERIFY
    // returns without a value and so cannot stand in a function that returns a path.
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
        // A code of -1 means that no signal is expected; the slot turns it into an expected count
        // of 0.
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
        // The rows share one file name, so the file is truncated: the 10 bytes of the "short" row
        // would otherwise sit on top of a longer earlier recording.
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
            // Mask 0x07 has bits 0, 1 and 2 set, which gives these channel numbers.
            QCOMPARE(f.channelList, (QList<int>{0, 1, 2}));
        }
        QString missing = dir.filePath(QStringLiteral("missing.vorun"));
        // A second object with its own spy keeps this count apart from the row's signal above.
        SwapFile g;
        QSignalSpy spy2(&g, &SwapFile::swapFileError);
        QVERIFY(!g.swapFileInfo(missing).valid);
        QCOMPARE(spy2.size(), 1);
        QCOMPARE(spy2.first().first().toInt(), 2);
    }

    void convertCsv()
    {
        RecordingBuilder b;
        b.channels(1, 0x02).samplePeriod(10).ramp(2500);
        QString path = write(b, QStringLiteral("c.vorun"));
        const QString target = dir.filePath(QStringLiteral("c.csv"));
        SwapFile f;
        f.progressLabel = QStringLiteral("Converting...");
        QSignalSpy spy(&f, &SwapFile::swapFileError);
        Attributes a;
        a.addHeader = true;
        QVERIFY(f.convert(path, target, a));
        QVERIFY(spy.isEmpty());
        QVERIFY(!f.conversionDialog);
        // The 2500 records lie 1 ms apart from 0, so the last one stands at 2.499 s.
        QCOMPARE(f.duration, 2499 * 0.001);
        QFile out(target);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = out.readAll().split('\n');
        // One header, 2500 rows and the empty piece that split() returns after the final newline.
        QCOMPARE(lines.size(), 2502);
        QCOMPARE(lines.at(0), QByteArray("Time:sec, #1:V"));
        QCOMPARE(lines.at(2), QByteArray("0.0010, 0.2510"));
    }

    // A failed or cancelled conversion leaves the earlier output as it was
    // and no other file.
    void earlierOutputKept_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("start past the end") << false;
        QTest::newRow("cancelled") << true;
    }
    void earlierOutputKept()
    {
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        RecordingBuilder b;
        b.channels(0, 0).ramp(5000);
        QString path = folder.filePath(QStringLiteral("x.vorun"));
        QVERIFY(b.writeTo(path));
        const QString target = folder.filePath(QStringLiteral("x.csv"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier\n") == 8);
        earlier.close();
        SwapFile f;
        QSignalSpy spy(&f, &SwapFile::swapFileError);
        Attributes a;
        a.addHeader = true;
        if (cancel) {
            // Pressed while the dialog first shows.
            QTimer::singleShot(0, [&f] {
                if (f.conversionDialog)
                    f.conversionDialog->findChild<QPushButton *>()->click();
            });
        } else {
            // 5000 records at the default 0.1 ms end near 0.5 s, so a start at 3 s lies past them.
            a.startSec = 3;
        }
        QVERIFY(!f.convert(path, target, a));
        QCOMPARE(f.canceled, cancel);
        QCOMPARE(spy.size(), cancel ? 0 : 1);
        if (!cancel)
            QCOMPARE(spy.first().first().toInt(), int(vorun::FileMappingError));
        QVERIFY(!f.conversionDialog);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier\n"));
        // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
        // show.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"x.csv", "x.vorun"}));
    }
};

QTEST_MAIN(TestSwapFile)
#include "tst_swapfile.moc"
