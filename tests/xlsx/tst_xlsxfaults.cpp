// vorun-convert --format xlsx under faults from outside: a disk that fills
// while rows stream out or while the package is saved, the process killed
// mid-run, outputs that cannot be made. Each run ends with its message,
// leaves nothing behind and never touches an earlier workbook.

#include "tests/faults/faultsupport.h"
#include "tests/support/childsignal.h"
#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kEarlier("an earlier workbook\n");

Run convert(const QStringList &args, qint64 fileSizeLimit = -1)
{
    return runLimited(QStringLiteral(VORUN_CONVERT),
                      QStringList{QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--quiet")} + args,
                      fileSizeLimit, 300000);
}

// Waits until process pid has data in an open file of dir (the sheet data
// has no name there).
bool waitForStreaming(qint64 pid, const QString &dir)
{
    const QString prefix = QFileInfo(dir).canonicalFilePath() + QLatin1Char('/');
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        const QFileInfoList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        if (fds.isEmpty())
            return false;
        for (const QFileInfo &fd : fds) {
            struct stat st;
            if (fd.symLinkTarget().startsWith(prefix) && ::stat(QFile::encodeName(fd.filePath()).constData(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_size > 0)
                return true;
        }
        usleep(500);
    }
    return false;
}

} // namespace

class TestXlsxFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString big;
    qint64 fullSize = 0;

    QString makeDir(const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        big = dir.filePath(QStringLiteral("big.vorun"));
        QVERIFY(writeSyntheticRecording(big, 400001, 3, 0x07, 1, 1765000000000));
        const QString out = makeDir(QStringLiteral("whole"));
        QCOMPARE(convert({QStringLiteral("--output-dir"), out, big}).exitCode, 0);
        fullSize = QFileInfo(out + QStringLiteral("/big.xlsx")).size();
        QVERIFY(fullSize > (4 << 20));
    }

    void fileSizeLimit_data()
    {
        QTest::addColumn<int>("margin"); // limit below the whole workbook's size
        QTest::addColumn<QByteArray>("message");
        // The sheet data cannot stream out: the walk stops.
        QTest::newRow("while streaming") << int(fullSize - (2 << 20))
                                         << QByteArray("Failed to write to file: File too large");
        // The rows streamed out, but the package does not fit.
        QTest::newRow("while saving") << 600 << QByteArray("Failed to write to file: File too large");
    }
    void fileSizeLimit()
    {
        QFETCH(int, margin);
        QFETCH(QByteArray, message);
        const QString out = makeDir(QStringLiteral("full-%1").arg(margin));
        QVERIFY(writeFile(out + QStringLiteral("/big.xlsx"), kEarlier));
        const Run r = convert({QStringLiteral("--output-dir"), out, big}, fullSize - margin);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, big.toLocal8Bit() + ": " + message + '\n');
        QCOMPARE(readAll(out + QStringLiteral("/big.xlsx")), kEarlier);
        QCOMPARE(entries(out), QStringList{QStringLiteral("big.xlsx")});
    }

    // Killed while rows stream out: the sheet data had no name, so nothing
    // is left, and the next run goes through.
    void killed()
    {
        const QString out = makeDir(QStringLiteral("killed"));
        QVERIFY(writeFile(out + QStringLiteral("/big.xlsx"), kEarlier));
        QProcess p;
        p.start(QStringLiteral(VORUN_CONVERT), {QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--quiet"),
                                                 QStringLiteral("--output-dir"), out, big});
        QVERIFY(p.waitForStarted());
        QVERIFY(waitForStreaming(p.processId(), out));
        signalChild(p, SIGKILL);
        p.waitForFinished();
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readAll(out + QStringLiteral("/big.xlsx")), kEarlier);
        QCOMPARE(entries(out), QStringList{QStringLiteral("big.xlsx")});
        QCOMPARE(convert({QStringLiteral("--output-dir"), out, big}).exitCode, 0);
        // The same workbook; only the time in its properties may differ.
        QVERIFY(qAbs(QFileInfo(out + QStringLiteral("/big.xlsx")).size() - fullSize) < 64);
    }

    void cannotCreate_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("output name is a folder") << "folder";
        QTest::newRow("output folder not writable") << "readonly";
    }
    void cannotCreate()
    {
        QFETCH(QString, setup);
        const QString work = makeDir(QStringLiteral("create-") + setup);
        RecordingBuilder b;
        b.channels(1, 0x01).ramp(3);
        const QString rec = work + QStringLiteral("/x.vorun");
        QVERIFY(b.writeTo(rec));
        QString out = work;
        if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(work + QStringLiteral("/x.xlsx/inner")));
        } else if (geteuid() == 0) {
            out = QStringLiteral("/proc"); // chmod stops no one running as root
        } else {
            out = makeDir(QStringLiteral("ro"));
            QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const QStringList before = entries(work);
        const Run r = convert({QStringLiteral("--output-dir"), out, rec});
        QCOMPARE(r.exitCode, 1);
        const QByteArray reason = setup == QLatin1String("folder") ? ": a folder has the output's name" : "";
        QCOMPARE(r.err, rec.toLocal8Bit() + ": Can't create output file" + reason + "\n");
        QCOMPARE(entries(work), before);
    }
};

QTEST_GUILESS_MAIN(TestXlsxFaults)
#include "tst_xlsxfaults.moc"
