// vorun-convert under faults from outside: a disk that fills up, a recording
// cut short while it converts, the process killed mid-run, outputs and inputs
// that are not plain files. Each run must end with a clear message, leave no
// partial output and never touch an earlier output of the same name.

#include "export/convert.h"
#include "tests/support/childsignal.h"
#include "recording/format.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "tests/faults/faultsupport.h"
#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kEarlier("an earlier output\n");

// A workbook's sheet size; the option belongs to XLSX alone.
QStringList sheetSize(const QString &format, int seconds)
{
    if (format != QLatin1String("xlsx"))
        return {};
    return {QStringLiteral("--sheet-size"), QString::number(seconds)};
}
constexpr qint64 kBigRecords = 2000001; // 64 MB, some 75 MB of CSV

Run runConvert(const QStringList &args, qint64 fileSizeLimit = -1)
{
    return runLimited(QStringLiteral(VORUN_CONVERT), args, fileSizeLimit);
}


// stderr without the note on values that four decimals write as zero,
// which a recording of sines near zero gets on any run.
QByteArray withoutZeroNotes(const QByteArray &err)
{
    QByteArray kept;
    for (const QByteArray &line : err.split('\n'))
        if (!line.isEmpty() && !line.endsWith("--digits exact keeps them"))
            kept += line + '\n';
    return kept;
}

} // namespace

class TestConvertFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString big; // shared, read-only for all but the truncation case
    QString small; // 101 records, converted after big in a batch

    QString makeDir(const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        big = dir.filePath(QStringLiteral("big.vorun"));
        QVERIFY(writeSyntheticRecording(big, kBigRecords, 3, 0x07, 1, 1765000000000));
        small = dir.filePath(QStringLiteral("small.vorun"));
        QVERIFY(writeSyntheticRecording(small, 101, 3, 0x07, 1, 1765000000000));
    }

    // A file size limit (ulimit -f) below the output: refused before the
    // walk where the output's size is known (CSV, MAT, HDF5), met by a
    // write for a workbook. Either way "File too large", the earlier output
    // kept, no temporary left, and the next file of the batch converted;
    // never the signal's death (153) nor a crash at exit (139).
    void fileSizeLimit_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("message");
        const QByteArray before("Can't create output file: File too large");
        const QByteArray during("Failed to write to file: File too large");
        QTest::newRow("csv") << "csv" << qint64(3 << 20) << before;
        QTest::newRow("mat") << "mat" << qint64(3 << 20) << before;
        QTest::newRow("h5") << "h5" << qint64(3 << 20) << before;
        QTest::newRow("h5, compressed") << "h5 -c" << qint64(3 << 20) << before;
        QTest::newRow("xlsx, small limit") << "xlsx" << qint64(64 << 10) << during;
        QTest::newRow("xlsx, large limit") << "xlsx" << qint64(3 << 20) << during;
    }
    void fileSizeLimit()
    {
        QFETCH(QString, format);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, message);
        const bool compress = format.endsWith(QLatin1String(" -c"));
        format = format.section(QLatin1Char(' '), 0, 0);
        const QString out = makeDir(QStringLiteral("limit-") + QString::number(limit) + QTest::currentDataTag());
        const QString target = out + QStringLiteral("/big.") + format;
        QVERIFY(writeFile(target, kEarlier));
        QStringList args = QStringList{QStringLiteral("--quiet"), QStringLiteral("--format"), format}
            + sheetSize(format, 50)
            + QStringList{QStringLiteral("--output-dir"), out, QStringLiteral("--jobs"), QStringLiteral("1"), big, small};
        if (compress)
            args.prepend(QStringLiteral("--compress"));
        const Run r = runConvert(args, limit);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, big.toLocal8Bit() + ": " + message + '\n');
        QCOMPARE(readAll(target), kEarlier);
        QCOMPARE(entries(out), (QStringList{QFileInfo(target).fileName(), QStringLiteral("small.") + format}));
    }

    // A small file system (a tmpfs of 800 KiB in a user and mount namespace,
    // where the system allows one): an output whose size is known before the
    // walk and that the disk has no room for is refused at once, saying how
    // much it needs; one that fits is written, MAT and HDF5 included, whose
    // writers reserve the room the library needs and no more. A workbook,
    // whose size is not known before, fails when the disk fills, saying so.
    void freeSpace_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("records");
        QTest::addColumn<QByteArray>("message"); // empty: written
        QTest::addColumn<QByteArray>("locale"); // LC_ALL of the run; empty: the test's own
        auto needs = [](const char *size) {
            return "Can't create output file: Not enough free space for the output (needs \xE2\x89\x88 "
                + QByteArray(size) + ", 819 kB free)";
        };
        // Outputs of 56 and 37 kB.
        QTest::newRow("mat, fits") << "mat" << 650 << QByteArray() << QByteArray();
        QTest::newRow("h5, fits") << "h5" << 650 << QByteArray() << QByteArray();
        // The CSV's estimate; the room MAT and HDF5 reserve.
        QTest::newRow("csv, past the room") << "csv" << 60000 << needs("1.97 MB") << QByteArray();
        QTest::newRow("mat, past the room") << "mat" << 60000 << needs("2.07 MB") << QByteArray();
        QTest::newRow("h5, past the room") << "h5" << 60000 << needs("2.02 MB") << QByteArray();
        // The machine's locale plays no part in the program's messages.
        QTest::newRow("csv, German locale") << "csv" << 60000 << needs("1.97 MB") << QByteArray("de_DE.UTF-8");
        QTest::newRow("mat, Russian locale") << "mat" << 60000 << needs("2.07 MB") << QByteArray("ru_UA.UTF-8");
        QTest::newRow("xlsx, past the room") << "xlsx" << 60000
                                             << QByteArray("Failed to write to file: the output's disk is full")
                                             << QByteArray();
    }
    void freeSpace()
    {
        QFETCH(QString, format);
        QFETCH(int, records);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, locale);
        const QString mount = makeDir(QStringLiteral("room-%1-%2").arg(format).arg(records));
        const QString script = QStringLiteral("mount -t tmpfs -o size=800k none \"$1\" || exit 99; out=$1; shift; "
                                              "\"$@\"; rc=$?; ls -A \"$out\"; exit $rc");
        const QString rec = makeDir(QStringLiteral("room-in")) + QStringLiteral("/r%1.vorun").arg(records);
        QVERIFY(QFile::exists(rec) || writeSyntheticRecording(rec, records, 3, 0x07, 1, 1765000000000));
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                QStringLiteral("sh"), mount, QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("no user and mount namespaces here for a small file system");
        QProcess p;
        if (!locale.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
            env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
            p.setProcessEnvironment(env);
        }
        p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), mount, QStringLiteral(VORUN_CONVERT),
                                            QStringLiteral("--quiet"), QStringLiteral("--format"), format,
                                            QStringLiteral("--output-dir"), mount, rec});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        const QByteArray listed = p.readAllStandardOutput();
        if (message.isEmpty()) {
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(err, QByteArray());
            QCOMPARE(listed, QFileInfo(rec).completeBaseName().toUtf8() + '.' + format.toUtf8() + '\n');
            return;
        }
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(err, rec.toUtf8() + ": " + message + '\n');
        QCOMPARE(listed, QByteArray());
    }

    // A duration block holding NaN or a value beyond 64 bits converts like
    // any other recording (NaN and huge never stop the walk, a negative one
    // stops it before the first record).
    void durationOutOfRange_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("lines");
        QTest::newRow("nan") << qQNaN() << 4;
        QTest::newRow("1e300") << 1e300 << 4;
        // The stop rule ends the walk before the first record: nothing to
        // write, refused as an empty range.
        QTest::newRow("-1e300") << -1e300 << -1;
    }
    void durationOutOfRange()
    {
        QFETCH(double, duration);
        QFETCH(int, lines);
        const QString work = makeDir(QStringLiteral("duration-") + QTest::currentDataTag());
        RecordingBuilder b;
        b.channels(1, 0x01).ramp(3).record(duration, {1.0});
        const QString rec = work + QStringLiteral("/d.vorun");
        QVERIFY(b.writeTo(rec));
        for (const QString &format : {QStringLiteral("csv"), QStringLiteral("xlsx")}) {
            const Run r = runConvert({QStringLiteral("--quiet"), QStringLiteral("--format"), format, rec});
            QCOMPARE(r.err, lines < 0 ? rec.toLocal8Bit() + ": The range holds no records\n" : QByteArray());
            QCOMPARE(r.exitCode, lines < 0 ? 1 : 0);
        }
        if (lines < 0)
            QCOMPARE(entries(work), QStringList{QStringLiteral("d.vorun")});
        else
            QCOMPARE(readAll(work + QStringLiteral("/d.csv")).count('\n'), lines);
    }

    // Another process truncates the recording while its records are being
    // copied: the run stops with code 7, and the next recording of the same
    // call still converts.
    void recordingTruncatedWhileConverting()
    {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
        // The sanitizer's runtime does not always hand a worker thread's
        // SIGBUS to the program's own handler; the Release and ASan runs
        // cover this case.
        QSKIP("a SIGBUS on a worker thread under ThreadSanitizer");
#endif
#endif
        const QString work = makeDir(QStringLiteral("shrink"));
        const QString out = makeDir(QStringLiteral("shrink-out"));
        const QString rec = work + QStringLiteral("/cut.vorun");
        // Long enough that the walk is still under way when the child is
        // seen writing, however busy the machine: workers format the CSV.
        QVERIFY(writeSyntheticRecording(rec, 3 * kBigRecords, 3, 0x07, 1, 0));
        const QString next = work + QStringLiteral("/next.vorun");
        RecordingBuilder b;
        b.channels(1, 0x01).ramp(3);
        QVERIFY(b.writeTo(next));
        QVERIFY(writeFile(out + QStringLiteral("/cut.csv"), kEarlier));

        QProcess p;
        // One file at a time: the first output seen is the cut one's.
        p.start(QStringLiteral(VORUN_CONVERT), {QStringLiteral("--quiet"), QStringLiteral("--jobs"), QStringLiteral("1"),
                                                QStringLiteral("--output-dir"), out, rec, next});
        QVERIFY(p.waitForStarted());
        // Stopped as soon as its first block is out, so the cut lands in the
        // middle of the walk whatever the machine's speed.
        QVERIFY(waitForOutputStarted(p.processId(), out));
        signalChild(p, SIGSTOP);
        QVERIFY(QFile::resize(rec, 512 + 120 + 32 * 10));
        signalChild(p, SIGCONT);
        const Run r = finish(p);

        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, rec.toLocal8Bit() + ": Failed to read file\n");
        QCOMPARE(readAll(out + QStringLiteral("/cut.csv")), kEarlier);
        QCOMPARE(entries(out), (QStringList{QStringLiteral("cut.csv"), QStringLiteral("next.csv")}));
        QCOMPARE(readAll(out + QStringLiteral("/next.csv")).count('\n'), 3);
    }

    // A recording deleted while it is mapped stays readable to the end.
    // (Should the run be past its walk before the deletion, the outcome is
    // the same, so a fast machine cannot make this case fail.)
    void recordingDeletedWhileConverting()
    {
        const QString work = makeDir(QStringLiteral("deleted"));
        const QString rec = work + QStringLiteral("/gone.vorun");
        QVERIFY(QFile::copy(big, rec));
        const QString out = makeDir(QStringLiteral("deleted-out"));
        QProcess p;
        p.start(QStringLiteral(VORUN_CONVERT), {QStringLiteral("--quiet"), QStringLiteral("--length"), QStringLiteral("20"),
                                                QStringLiteral("--output-dir"), out, rec});
        QVERIFY(p.waitForStarted());
        const bool running = waitForOutputStarted(p.processId(), out);
        if (running)
            signalChild(p, SIGSTOP);
        QVERIFY(QFile::remove(rec));
        if (running)
            signalChild(p, SIGCONT);
        const Run r = finish(p);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(withoutZeroNotes(r.err), QByteArray());
        QCOMPARE(entries(out), QStringList{QStringLiteral("gone.csv")});
        QCOMPARE(readAll(out + QStringLiteral("/gone.csv")).count('\n'), 200000);
    }

    // Killed mid-run: the target keeps the earlier file, and whatever the
    // killed run left behind does not disturb the next run. The output and
    // the workbook's streamed rows go to unnamed temporary files, so a run
    // killed while it walks or saves leaves nothing.
    void killedMidConversion_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("whileSaving");
        QTest::newRow("csv") << "csv" << false;
        QTest::newRow("xlsx, rows streaming") << "xlsx" << false;
        QTest::newRow("xlsx, saving") << "xlsx" << true;
    }
    void killedMidConversion()
    {
        QFETCH(QString, format);
        QFETCH(bool, whileSaving);
        const QString out = makeDir(QStringLiteral("killed-") + format + (whileSaving ? QStringLiteral("-saving") : QString()));
        const QString name = QStringLiteral("big.") + format;
        const QString target = out + QLatin1Char('/') + name;
        QVERIFY(writeFile(target, kEarlier));
        const QStringList args = QStringList{QStringLiteral("--quiet"), QStringLiteral("--format"), format}
            + sheetSize(format, 1000) + QStringList{QStringLiteral("--output-dir"), out};

        QProcess p;
        p.start(QStringLiteral(VORUN_CONVERT), args + QStringList{big});
        QVERIFY(p.waitForStarted());
        QVERIFY2(waitForOutputStarted(p.processId(), out, whileSaving ? QByteArray("PK\x03\x04") : QByteArray()),
                 "the stage was never seen under way");
        signalChild(p, SIGKILL);
        p.waitForFinished();
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readAll(target), kEarlier);
        QCOMPARE(entries(out), QStringList{name});
        // A stale file of each naming scheme the next run might meet: the
        // temporaries of a file system without unnamed files, and those of
        // earlier versions.
        for (const QString &stale : {QStringLiteral(".vorun-Ab12Cd34Ef.part"), name + QStringLiteral(".Ab12Cd"),
                                     QLatin1Char('.') + name + QStringLiteral(".Ef34Gh")})
            QVERIFY(writeFile(out + QLatin1Char('/') + stale, QByteArray(4096, 'x')));
        const QStringList staleBefore = entries(out);

        const Run again = runConvert(args + QStringList{QStringLiteral("--length"), QStringLiteral("2"), big});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(withoutZeroNotes(again.err), QByteArray());
        QCOMPARE(entries(out), staleBefore);
        const QByteArray result = readAll(target);
        if (format == QLatin1String("csv")) {
            QCOMPARE(result.count('\n'), 20000);
            QVERIFY(result.startsWith("0.0000, "));
        } else {
            QVERIFY(result.startsWith("PK\x03\x04"));
        }
    }

    // SIGINT, SIGTERM and SIGHUP while the rows stream and while a workbook
    // is saved: the run reports the cancel with 128 + the signal, the earlier
    // output is intact and nothing else is left. The process is stopped the
    // moment its stage is seen, so the signal lands inside that stage.
    void signalsAtEachStage_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("whileSaving");
        QTest::addColumn<int>("signal");
        const struct { const char *name; int sig; } sigs[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
        for (const auto &sg : sigs) {
            QTest::newRow(qPrintable(QStringLiteral("csv, rows streaming, %1").arg(sg.name))) << "csv" << false << sg.sig;
            QTest::newRow(qPrintable(QStringLiteral("xlsx, rows streaming, %1").arg(sg.name))) << "xlsx" << false << sg.sig;
            QTest::newRow(qPrintable(QStringLiteral("xlsx, saving, %1").arg(sg.name))) << "xlsx" << true << sg.sig;
        }
    }
    void signalsAtEachStage()
    {
        QFETCH(QString, format);
        QFETCH(bool, whileSaving);
        QFETCH(int, signal);
        const QString out = makeDir(QStringLiteral("signal-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString name = QStringLiteral("big.") + format;
        QVERIFY(writeFile(out + QLatin1Char('/') + name, kEarlier));
        QProcess p;
        p.start(QStringLiteral(VORUN_CONVERT), QStringList{QStringLiteral("--quiet"), QStringLiteral("--format"), format}
                                                   + sheetSize(format, 1000)
                                                   + QStringList{QStringLiteral("--output-dir"), out, big});
        QVERIFY(p.waitForStarted());
        const pid_t pid = pid_t(p.processId());
        QVERIFY2(waitForOutputStarted(pid, out, whileSaving ? QByteArray("PK\x03\x04") : QByteArray()),
                 "the stage was never seen under way");
        signalChild(pid, SIGSTOP);
        signalChild(pid, signal);
        signalChild(pid, SIGCONT);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + signal);
        QCOMPARE(p.readAllStandardError(), big.toLocal8Bit() + ": canceled\n");
        QCOMPARE(readAll(out + QLatin1Char('/') + name), kEarlier);
        QCOMPARE(entries(out), QStringList{name});
    }

    // Places that are not plain files: each is a one-line message and exit 1.
    void notPlainFiles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("badInput"); // --info fails as well
        QTest::addColumn<QByteArray>("message");
        for (const char *format : {"csv", "xlsx"}) {
            QTest::addRow("%s: output folder not writable", format) << "readonly-dir" << format << false << QByteArray("Can't create output file");
            QTest::addRow("%s: output name is a folder", format) << "output-is-dir" << format << false
                                                                   << QByteArray("Can't create output file: a folder has the output's name");
        }
        QTest::newRow("recording is /dev/zero") << "/dev/zero" << "csv" << true << QByteArray("Can't open file");
        QTest::newRow("recording is /dev/null") << "/dev/null" << "csv" << true << QByteArray("Can't open file");
        QTest::newRow("recording is a FIFO") << "fifo" << "csv" << true << QByteArray("Can't open file");
    }
    void notPlainFiles()
    {
        QFETCH(QString, setup);
        QFETCH(QString, format);
        QFETCH(bool, badInput);
        QFETCH(QByteArray, message);
        const QString work = makeDir(QStringLiteral("plain-") + format + QLatin1Char('-') + setup.section(QLatin1Char('/'), -1));
        RecordingBuilder b;
        b.channels(1, 0x01).ramp(3);
        QString rec = work + QStringLiteral("/x.vorun");
        QVERIFY(b.writeTo(rec));
        QString out = work;
        if (setup == QLatin1String("readonly-dir")) {
            // chmod stops no one running as root; a read-only file system does.
            if (geteuid() == 0) {
                out = QStringLiteral("/proc");
            } else {
                out = makeDir(QStringLiteral("plain-ro-") + format + QStringLiteral("/out"));
                QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
        } else if (setup == QLatin1String("output-is-dir")) {
            QVERIFY(QDir().mkpath(work + QStringLiteral("/x.") + format + QStringLiteral("/inner")));
        } else if (setup == QLatin1String("fifo")) {
            rec = work + QStringLiteral("/f.vorun");
            QCOMPARE(::mkfifo(QFile::encodeName(rec).constData(), 0600), 0);
        } else {
            rec = setup;
        }
        const QStringList before = entries(work);
        QStringList modes{QStringLiteral("--quiet")};
        if (badInput)
            modes << QStringLiteral("--info");
        for (const QString &mode : qAsConst(modes)) {
            const Run r = runConvert({mode, QStringLiteral("--format"), format, QStringLiteral("--output-dir"), out, rec});
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.err, rec.toLocal8Bit() + ": " + message + '\n');
            QCOMPARE(entries(work), before);
        }
        if (setup == QLatin1String("output-is-dir"))
            QVERIFY(QFileInfo::exists(work + QStringLiteral("/x.") + format + QStringLiteral("/inner")));
    }

    // The window's road reaches the core with any name the user typed, a
    // folder included.
    void coreRefusesAFolderAsRecording()
    {
        const QString folder = makeDir(QStringLiteral("folder.vorun"));
        Attributes a;
        const vorun::ConvertResult r = vorun::convertRecording(folder, dir.filePath(QStringLiteral("folder.csv")), a, nullptr);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, int(vorun::CantOpenFile));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("folder.csv"))));
    }

    // The window's road also reaches the MAT and HDF5 writers through the
    // core, which loads them as a module beside the program: this test
    // program has none there and none linked in. Such an output fails with
    // the reason, in the window's language, and an earlier output stays.
    void coreWithoutColumnWriters_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mat, en") << "mat" << "en" << "the HDF5 and MAT writers could not be loaded: vorun-columns.so is missing (looked for ";
        QTest::newRow("h5, ru") << "h5" << "ru" << "не удалось загрузить средства записи HDF5 и MAT: vorun-columns.so не найден (искали ";
        QTest::newRow("h5, uk") << "h5" << "uk" << "не вдалося завантажити засоби запису HDF5 і MAT: vorun-columns.so не знайдено (шукали ";
    }
    void coreWithoutColumnWriters()
    {
        QFETCH(QString, format);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const QString work = makeDir(QStringLiteral("nowriters-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString rec = work + QStringLiteral("/r.vorun");
        RecordingBuilder b;
        QVERIFY(b.channels(1, 0x01).samplePeriod(10).ramp(3).writeTo(rec));
        const QString out = work + QStringLiteral("/r.") + format;
        QVERIFY(writeFile(out, kEarlier));
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral("vorun-converter_") + language, QStringLiteral(VORUN_QM_DIR)));
            QCoreApplication::installTranslator(&translator);
        }
        Attributes a;
        a.format = format == QLatin1String("mat") ? OutputFormat::Mat : OutputFormat::H5;
        const vorun::ConvertResult r = vorun::convertRecording(rec, out, a, nullptr);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, int(vorun::CantCreateOutputFile));
        QVERIFY2(r.detail.startsWith(expected), qPrintable(r.detail));
        QVERIFY2(r.detail.contains(QCoreApplication::applicationDirPath() + QStringLiteral("/vorun-columns.so")), qPrintable(r.detail));
        QCOMPARE(entries(work), (QStringList{QStringLiteral("r.") + format, QStringLiteral("r.vorun")}));
        QCOMPARE(readAll(out), kEarlier);
    }
};

QTEST_GUILESS_MAIN(TestConvertFaults)
#include "tst_convertfaults.moc"
