// The early writeback of an output: on its own thread or the caller's, it
// leaves the file's bytes as written, stops before the descriptor closes,
// and starts again for the next file.

#include "system/writeback.h"

#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

using namespace vorun;

class TestWriteback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheBytes_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("own thread") << true;
        QTest::newRow("caller's thread") << false;
    }
    // Two files one after the other through one Writeback, each written in
    // stretches that ask for their writeback as they go (the thread still
    // busy with the last one when the next comes), then read back.
    void keepsTheBytes()
    {
        QFETCH(bool, threaded);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Writeback writeback;
        for (int file = 0; file < 2; ++file) {
            const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("out%1").arg(file)));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QVERIFY(fd >= 0);
            writeback.attach(fd, threaded);
            QByteArray expected;
            for (int k = 0; k < 64; ++k) {
                const QByteArray stretch(64 << 10, char('a' + (k + file) % 26));
                QCOMPARE(::write(fd, stretch.constData(), size_t(stretch.size())), ssize_t(stretch.size()));
                expected += stretch;
                writeback.written(expected.size());
            }
            writeback.stop();
            QCOMPARE(::fsync(fd), 0);
            QCOMPARE(::close(fd), 0);
            QFile in(QFile::decodeName(path));
            QVERIFY(in.open(QIODevice::ReadOnly));
            QVERIFY(in.readAll() == expected);
        }
        // Without a descriptor every call does nothing.
        writeback.attach(-1, threaded);
        writeback.written(1 << 20);
    }
};

QTEST_APPLESS_MAIN(TestWriteback)
#include "tst_writeback.moc"
