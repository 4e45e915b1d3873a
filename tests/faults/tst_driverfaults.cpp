// The window's conversion driver under faults from outside: a disk that
// fills up, a recording cut short or deleted while it converts, the process
// killed mid-run, recordings that are not plain files. A failed run ends in
// the red status with the code's message, leaves an earlier output as it was
// and no partial file, and the window goes on to convert the next recording.

#include "tests/app/appfixture.h"
#include "recording/pass.h"
#include "tests/support/childsignal.h"
#include "tests/faults/faultsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QByteArray kEarlier("earlier\n");

// A file-size limit on this process for as long as it lives: the disk is
// full past `bytes`. SIGXFSZ is ignored so that writes fail instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_;
    void (*previous_)(int);
};

QString redStatus(const char *message)
{
    return QStringLiteral("<font color='red'>Oops! Something went wrong. %1</font>").arg(QLatin1String(message));
}

} // namespace

class TestDriverFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir *dir = nullptr;
    QString path(const QString &name) const { return dir->filePath(name); }
    QStringList entries() const { return ::entries(dir->path()); }

    // After a failure the window converts a sound recording as usual.
    void windowGoesOn(MainWindow &w)
    {
        QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
        flushDeferredDeletes(); // what the event loop does after on_start
        QVERIFY(visibleProgressDialogs().isEmpty());
        QVERIFY(RecordingBuilder().channels(1, 0x01).ramp(3).writeTo(path("after.vorun")));
        child<QLineEdit>(w, "lineEditName")->setText(path("after.vorun"));
        w.on_start();
        QCOMPARE(w.errorCode, 0);
        QVERIFY(statusOf(w).startsWith(QLatin1String("<font color='green'>")));
    }

private Q_SLOTS:
    void init()
    {
        forgetSettings();
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
    }
    void cleanup()
    {
        flushDeferredDeletes();
        delete dir;
        dir = nullptr;
    }

    void fileSizeLimit_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("sheetSize");
        QTest::addColumn<QList<int>>("codes");
        // A CSV whose size is known is refused before the walk (3); a
        // workbook meets the limit while rows are added or at the save (6).
        QTest::newRow("csv") << false << qint64(1 << 20) << 100 << QList<int>{3};
        QTest::newRow("xlsx, one sheet") << true << qint64(16 << 10) << 100 << QList<int>{6};
        QTest::newRow("xlsx, two sheets") << true << qint64(1 << 20) << 10 << QList<int>{6};
    }
    void fileSizeLimit()
    {
        QFETCH(bool, xlsx);
        QFETCH(qint64, limit);
        QFETCH(int, sheetSize);
        QFETCH(QList<int>, codes);
        const QString output = path(xlsx ? "rec.xlsx" : "rec.csv");
        QVERIFY(writeRamp(path("rec.vorun"), 200000));
        QVERIFY(writeFile(output, kEarlier));
        const QStringList before = entries();

        MainWindow w;
        child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
        child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
        child<QSpinBox>(w, "spinBoxSheetSize")->setValue(sheetSize);
        {
            FileSizeLimit full(limit);
            w.on_start();
        }
        QVERIFY2(codes.contains(w.errorCode), qPrintable(QString::number(w.errorCode)));
        const QString message = w.errorCode == 6 ? QStringLiteral("Failed to write to file")
                                                 : QStringLiteral("Can't create output file");
        QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Oops! Something went wrong. %1: File too large</font>")
                                  .arg(message.toHtmlEscaped()));
        QCOMPARE(readAll(output), kEarlier);
        QCOMPARE(entries(), before);
        windowGoesOn(w);
    }

    // Another process cuts the recording short while the pass walks it: the
    // copy out of the mapping faults, and the run fails with code 7.
    void recordingTruncatedWhileConverting_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<int>("workers"); // CSV: 0 one record at a time, else blocks of 1000
        QTest::newRow("csv") << false << 0;
        // A few blocks are read ahead of the output, the rest after the cut.
        QTest::newRow("csv in blocks") << false << 2;
        QTest::newRow("xlsx") << true << 0;
    }
    void recordingTruncatedWhileConverting()
    {
        QFETCH(bool, xlsx);
        QFETCH(int, workers);
        vorun::setBlockWalk({1000, 0, workers});
        struct Reset {
            ~Reset() { vorun::setBlockWalk(vorun::BlockWalk()); }
        } reset;
        const QString rec = path("cut.vorun");
        const QString output = path(xlsx ? "cut.xlsx" : "cut.csv");
        QVERIFY(writeRamp(rec, 2000000));
        QVERIFY(writeFile(output, kEarlier));
        const QStringList before = entries();

        MainWindow w;
        child<QLineEdit>(w, "lineEditName")->setText(rec);
        child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
        int seen = 0;
        {
            // The first call comes when the dialog shows, before the file is
            // opened; the second after the first record (or the first block
            // of a long recording) was written. The walk copies at most a few
            // blocks per worker ahead of what is written, so with this many
            // records most of them are still to come.
            DialogWatcher watcher([&](QProgressDialog *) {
                if (++seen == 2)
                    QVERIFY(QFile::resize(rec, 512 + 120 + 32 * 10));
            });
            w.on_start();
        }
        QVERIFY(seen >= 2);
        QCOMPARE(w.errorCode, 7);
        QCOMPARE(statusOf(w), redStatus("Failed to read file"));
        QCOMPARE(readAll(output), kEarlier);
        QCOMPARE(entries(), before);
        windowGoesOn(w);
    }

    // The window killed mid-run (a crash, a power cut of the process): the
    // target keeps the earlier file, and the next run is not disturbed by
    // what the killed one left.
    void killedMidConversion_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<bool>("whileSaving");
        QTest::newRow("csv") << false << false;
        QTest::newRow("xlsx, rows streaming") << true << false;
        QTest::newRow("xlsx, saving") << true << true;
    }
    void killedMidConversion()
    {
        QFETCH(bool, xlsx);
        QFETCH(bool, whileSaving);
        const QString rec = path("big.vorun");
        const QString name = xlsx ? QStringLiteral("big.xlsx") : QStringLiteral("big.csv");
        QVERIFY(writeRamp(rec, 1000000));
        QVERIFY(writeFile(path(name), kEarlier));
        const QStringList args{rec, QLatin1String(xlsx ? "xlsx" : "csv")};

        QProcess p;
        p.start(QStringLiteral(WINDOWRUN), args);
        QVERIFY(p.waitForStarted());
        QVERIFY2(waitForOutputStarted(p.processId(), dir->path(), whileSaving ? QByteArray("PK\x03\x04") : QByteArray()),
                 "the stage was never seen under way");
        signalChild(p, SIGKILL);
        p.waitForFinished();
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readAll(path(name)), kEarlier);
        QStringList left = entries();
        left.removeOne(name);
        left.removeOne(QStringLiteral("big.vorun"));
        QCOMPARE(left, QStringList());
        QVERIFY(writeFile(path(".vorun-Ab12Cd34Ef.part"), QByteArray(4096, 'x')));
        const QStringList staleBefore = entries();

        QVERIFY(RecordingBuilder().ramp(20000).writeTo(rec));
        QProcess again;
        again.start(QStringLiteral(WINDOWRUN), args);
        QVERIFY(again.waitForFinished(120000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(entries(), staleBefore);
        const QByteArray result = readAll(path(name));
        if (xlsx)
            QVERIFY(result.startsWith("PK\x03\x04"));
        else
            QCOMPARE(result.count('\n'), 20000);
    }

    // The window's process ended by SIGTERM or SIGHUP (a logout, a kill from
    // a terminal) while a library writes its named temporary: the process
    // ends by the signal, the earlier output is intact and no temporary is
    // left behind.
    void terminatedWhileWritingNamedTemporary_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("signal");
        QTest::newRow("h5, SIGTERM") << "h5" << int(SIGTERM);
        QTest::newRow("mat, SIGHUP") << "mat" << int(SIGHUP);
    }
    void terminatedWhileWritingNamedTemporary()
    {
        QFETCH(QString, format);
        QFETCH(int, signal);
        const QString rec = path("big.vorun");
        const QString name = QStringLiteral("big.") + format;
        QVERIFY(writeRamp(rec, 3000000));
        QVERIFY(writeFile(path(name), kEarlier));

        QProcess p;
        p.start(QStringLiteral(WINDOWRUN), {rec, format});
        QVERIFY(p.waitForStarted());
        // Signalled once the temporary has data in it.
        QElapsedTimer t;
        t.start();
        bool writing = false;
        while (!writing && t.elapsed() < 60000 && p.state() == QProcess::Running) {
            const QFileInfoList parts = QDir(dir->path()).entryInfoList({QStringLiteral(".vorun-*.part")},
                                                                        QDir::Files | QDir::Hidden);
            writing = !parts.isEmpty() && parts.first().size() > 0;
            if (!writing)
                usleep(500);
        }
        QVERIFY2(writing, "the temporary was never seen being written");
        signalChild(p, signal);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readAll(path(name)), kEarlier);
        QStringList expected{QStringLiteral("big.vorun"), name};
        expected.sort();
        QCOMPARE(entries(), expected);
    }

    // A recording deleted while the pass walks it stays readable through its
    // mapping: the run simply finishes.
    void recordingDeletedWhileConverting_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::newRow("csv") << false;
        QTest::newRow("xlsx") << true;
    }
    void recordingDeletedWhileConverting()
    {
        QFETCH(bool, xlsx);
        const QString rec = path("gone.vorun");
        const QString output = path(xlsx ? "gone.xlsx" : "gone.csv");
        QVERIFY(writeRamp(rec, 200000));
        MainWindow w;
        child<QLineEdit>(w, "lineEditName")->setText(rec);
        child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
        int seen = 0;
        {
            DialogWatcher watcher([&](QProgressDialog *) {
                if (++seen == 2)
                    QVERIFY(QFile::remove(rec));
            });
            w.on_start();
        }
        QVERIFY(seen >= 2);
        QVERIFY(!QFileInfo::exists(rec));
        QCOMPARE(w.errorCode, 0);
        QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(output));
        if (xlsx)
            QVERIFY(readAll(output).startsWith("PK\x03\x04"));
        else
            QCOMPARE(readAll(output).count('\n'), 200000);
    }

    // A batch over recordings that are all refused: a red summary, and no
    // conversion dialog left on screen by the failed files while the batch
    // runs on (their deletion waits for the event loop).
    void batchOfRefusedRecordings()
    {
        const QString folder = path("batch");
        QVERIFY(QDir().mkdir(folder));
        for (const char *name : {"a.vorun", "b.vorun", "c.vorun"})
            QVERIFY(RecordingBuilder().version(7).ramp(3).writeTo(folder + QLatin1Char('/') + QLatin1String(name)));
        MainWindow w;
        w.setFolderChooser([&](const QString &) { return folder; });
        int mostVisible = 0;
        {
            DialogWatcher watcher([&](QProgressDialog *) { mostVisible = qMax(mostVisible, visibleProgressDialogs().size()); });
            w.on_batch();
        }
        QCOMPARE(w.errorCode, 1);
        QVERIFY2(statusOf(w).startsWith("<font color='red'>Converted 0 of 3 recordings; 3 failed</font>"),
                 qPrintable(statusOf(w)));
        QCOMPARE(mostVisible, 1);
        QVERIFY(visibleProgressDialogs().isEmpty());
        QCOMPARE(::entries(folder), (QStringList{"a.vorun", "b.vorun", "c.vorun"}));
    }

    // Names typed into the window that are no recording at all.
    void notARecording_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("/dev/zero") << "/dev/zero";
    }
    void notARecording()
    {
        QFETCH(QString, kind);
        QString rec = kind;
        if (kind == QLatin1String("folder")) {
            rec = path("folder.vorun");
            QVERIFY(QDir().mkdir(rec));
        } else if (kind == QLatin1String("fifo")) {
            rec = path("fifo.vorun");
            QCOMPARE(::mkfifo(QFile::encodeName(rec).constData(), 0600), 0);
        }
        const QStringList before = entries();
        MainWindow w;
        // Typing the name refreshes the summary; a FIFO must not block it.
        child<QLineEdit>(w, "lineEditName")->setText(rec);
        QTest::keyClick(child<QLineEdit>(w, "lineEditName"), Qt::Key_Return);
        w.on_start();
        QCOMPARE(w.errorCode, 2);
        QCOMPARE(statusOf(w), redStatus("Can't open file"));
        QCOMPARE(entries(), before);
        windowGoesOn(w);
    }
};

QTEST_MAIN(TestDriverFaults)
#include "tst_driverfaults.moc"
