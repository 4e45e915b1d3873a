// vorun-convert end to end: exit codes, messages, naming, --info, folders.

#include "tests/faults/faultsupport.h"
#include "tests/support/recordingbuilder.h"
#include "tests/support/childsignal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a run of vorun-convert printed, and its exit status.
struct CliRun {
    // Stays -1 unless the child ended by itself, so a crash cannot be taken for one of the
    // program's own exit statuses.
    int exitCode = -1;
    QByteArray out, err;
};

// A child that drops root to the given user before it starts.
class UserProcess : public QProcess {
public:
    // 0 means no change of user: root cannot be asked for by number, and the child then keeps the
    // identity of the test process.
    uid_t user = 0;

protected:
    // QProcess calls this in the forked child before the program is executed, so the change of
    // identity does not touch the test process itself.
    void setupChildProcess() override
    {
        // The group has to change first: once setuid has given up root, setgid would no longer be
        // permitted. The user's number serves as the group's number too. A test not running as
        // root skips both calls. On failure _exit leaves at once, without running the exit
        // handlers copied from the test process, and 99 tells this failure from the program's
        // statuses.
        if (user != 0 && ::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(99);
    }
};

// The environment for a run as another user from `folder`: a sanitizer's
// suppressions file (in a build tree that user may not reach) is named by
// a copy in that folder, or the sanitizer would end the run at its start.
QProcessEnvironment reachableEnvironment(const QString &folder)
{
    // Starts from the full environment of the test, since an environment set on a QProcess
    // replaces the inherited one rather than adding to it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("LSAN_OPTIONS"), QStringLiteral("TSAN_OPTIONS")}) {
        // A variable that is not set stays unset instead of being added with an empty value.
        if (!env.contains(name))
            continue;
        // Sanitizer options are joined by colons. For example "suppressions=/b/l.supp:verbosity=1"
        // becomes two entries, of which just the first is rewritten below.
        QStringList options = env.value(name).split(QLatin1Char(':'));
        // The loop variable is a reference, so the rewritten entry lands in the list that is
        // joined again afterwards.
        for (QString &o : options) {
            const QLatin1String key("suppressions=");
            if (!o.startsWith(key))
                continue;
            // The copy is named after the variable, so the LSAN and TSAN files cannot take each
            // other's place in the folder.
            const QString copy = folder + QLatin1Char('/') + name + QStringLiteral(".supp");
            // QFile::copy does not overwrite, so a copy from an earlier run is kept and used
            // again. mid() drops the key: "suppressions=/b/l.supp" gives the source path
            // "/b/l.supp".
            if (!QFileInfo::exists(copy))
                QFile::copy(o.mid(key.size()), copy);
            o = key + copy;
        }
        env.insert(name, options.join(QLatin1Char(':')));
    }
    return env;
}

// Runs the program to its end and returns both streams and the status. With a user other than 0,
// the folder that holds the program also receives the suppressions copies, so this process must be
// able to write there and that user must be able to read there.
CliRun runConvert(const QStringList &args, const QString &cwd = QString(), uid_t user = 0,
                  const QString &program = QStringLiteral(VORUN_CONVERT))
{
    UserProcess p;
    p.user = user;
    // Needed for another user alone: a run as the present user can read the suppressions file
    // where it stands.
    if (user != 0)
        p.setProcessEnvironment(reachableEnvironment(QFileInfo(program).path()));
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    // Waits up to two minutes. While it waits, QProcess keeps moving both pipes into its own
    // buffers, so a child that prints a lot does not block on a full pipe.
    p.waitForFinished(120000);
    CliRun r;
    // QProcess's exit code means something just after a normal exit. A child ended by a signal is
    // reported as -1, a value that the tests here do not expect, so their comparison fails.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Runs vorun-convert with arguments given as bytes (a name the locale
// cannot show survives no QString) or with a stdout whose reader is gone.
class RawProcess : public QProcess {
public:
    // When not empty, the child executes vorun-convert itself with these bytes as its arguments,
    // and the program and arguments given to start() no longer matter. The program's own name is
    // added as the first entry, so it does not belong here.
    QList<QByteArray> rawArgs;
    // When set, the child's stdout becomes a pipe whose read end is closed, which makes writes to
    // it fail.
    bool brokenStdout = false;

protected:
    // Runs in the forked child, after QProcess has set up its own channels, so what is done to
    // stdout here has the last word. The statuses 98 and 97 tell a failed pipe set-up and a failed
    // exec from the program's own statuses.
    void setupChildProcess() override
    {
        if (brokenStdout) {
            // The write end is first duplicated onto stdout, then both original descriptors are
            // closed. The read end must go as well: as long as the child itself held it open, the
            // pipe would still have a reader and writes would succeed until it was full.
            int fds[2];
            if (::pipe(fds) != 0 || ::dup2(fds[1], STDOUT_FILENO) < 0)
                ::_exit(98);
            ::close(fds[0]);
            ::close(fds[1]);
        }
        if (!rawArgs.isEmpty()) {
            // The array holds pointers into the elements of rawArgs, which is why the loop takes
            // them by reference: pointers into copies made per turn would dangle by the time of
            // execv.
            QVector<char *> argv;
            // execv wants pointers to non-const characters but does not write through them, so
            // casting away the literal's const is harmless.
            argv << const_cast<char *>(VORUN_CONVERT);
            for (QByteArray &a : rawArgs)
                argv << a.data();
            // execv finds the end of the arguments by this null pointer, not by a count.
            argv << nullptr;
            ::execv(VORUN_CONVERT, argv.data());
            ::_exit(97);
        }
    }
};

} // namespace

// Each private slot is a test, and a slot with the suffix _data fills the table of rows its
// namesake is run with. One temporary folder serves the whole object, so files outlive the row
// that made them. Tests therefore work in subfolders of their own, and some make costly fixtures
// once and find them again in later rows.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes a recording under the shared folder and returns its full path. The name may contain
    // subfolders, which are created first because opening a file does not create them. A failure
    // ends the whole program through qFatal: QVERIFY returns without a value and cannot be used in
    // a function that returns a string.
    QString write(const RecordingBuilder &b, const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }
    // The fixture behind most expected outputs: three records of channel 0 with the values 0.250,
    // 0.251 and 0.252. A sample period of 10 is 0.001 s, as the unit is 0.1 ms. The start time of
    // 36000000 is in milliseconds, which is 10 hours, so the recording begins at 10:00:00 UTC on 1
    // January 1970.
    static RecordingBuilder small()
    {
        RecordingBuilder b;
        b.channels(1, 0x01).samplePeriod(10).startTime(36000000).ramp(3);
        return b;
    }

private Q_SLOTS:
    // Every row but the first ends with a path "x", so that the missing recording is not what gets
    // refused. The message column holds a part of stderr that names the option at fault, not the
    // full text.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no path") << QStringList() << "no recording given";
        QTest::newRow("format") << QStringList{"--format", "pdf", "x"} << "--format";
        QTest::newRow("separator letter") << QStringList{"--separator", "a", "x"} << "--separator";
        QTest::newRow("separator two") << QStringList{"--separator", ";;", "x"} << "--separator";
        // Separators that would make the output unreadable.
        for (const char *sep : {"7", ".", "+", "-", "\"", ":", "\x01", "\r", "\x7f", ""})
            QTest::newRow(qPrintable(QStringLiteral("separator %1").arg(QString::fromLatin1(QByteArray(sep).toPercentEncoding()))))
                << QStringList{"--separator", QString::fromLatin1(sep), "x"} << "--separator";
        // The euro sign has no Latin-1 code and cannot become a single output byte. The section
        // sign in separators_data has one and is accepted.
        QTest::newRow("separator beyond Latin-1") << QStringList{"--separator", QStringLiteral("\u20ac"), "x"} << "--separator";
        QTest::newRow("start negative") << QStringList{"--start", "-1", "x"} << "--start";
        QTest::newRow("start text") << QStringList{"--start", "ten", "x"} << "--start";
        QTest::newRow("start too big") << QStringList{"--start", "10000001", "x"} << "--start";
        QTest::newRow("length -2") << QStringList{"--length", "-2", "x"} << "--length";
        QTest::newRow("sheet size 0") << QStringList{"--sheet-size", "0", "x"} << "--sheet-size";
        QTest::newRow("max sheets 0") << QStringList{"--max-sheets", "0", "x"} << "--max-sheets";
        QTest::newRow("average negative") << QStringList{"--average", "-0.1", "x"} << "--average";
        QTest::newRow("average text") << QStringList{"--average", "1ms", "x"} << "--average";
        // Qt's text to number conversion accepts "nan", and a comparison of NaN with a limit is
        // false, so a plain test for values below 0 would let it through. This row pins that it is
        // refused.
        QTest::newRow("average not a number") << QStringList{"--average", "nan", "x"} << "--average";
        QTest::newRow("min-max alone") << QStringList{"--min-max", "x"} << "--min-max needs --average";
        // With both in use a line would read "0,0000, 0,2500", in which decimal marks and field
        // ends look alike.
        QTest::newRow("comma separator with decimal comma")
            << QStringList{"--decimal-comma", "--separator", ",", "x"} << "--separator , cannot go with --decimal-comma";
        // Date and time are themselves parted by a space, as in "1970-01-01 10:00:00.000", so a
        // space between fields would split the stamp into two columns.
        QTest::newRow("space separator with date and time")
            << QStringList{"--time", "datetime", "--separator", " ", "x"} << "--separator ' ' cannot go with --time datetime";
        QTest::newRow("time format") << QStringList{"--time", "iso", "x"} << "--time must be";
        QTest::newRow("absolute against time") << QStringList{"--absolute", "--time", "relative", "x"} << "--absolute contradicts";
        QTest::newRow("unknown zone") << QStringList{"--time", "datetime", "--time-zone", "Mars/Olympus", "x"}
                                      << "no time zone named \"Mars/Olympus\"";
        QTest::newRow("zone without date and time") << QStringList{"--time-zone", "utc", "x"} << "--time-zone needs --time datetime";
        QTest::newRow("jobs 0") << QStringList{"--jobs", "0", "x"} << "--jobs";
        QTest::newRow("jobs text") << QStringList{"--jobs", "all", "x"} << "--jobs";
        QTest::newRow("jobs too many") << QStringList{"--jobs", "257", "x"} << "--jobs";
        QTest::newRow("compress for mat") << QStringList{"--format", "mat", "--compress", "x"} << "--compress applies to --format h5";
        // Without --format the output is CSV, so --compress is refused here just as it is with an
        // explicit format other than h5.
        QTest::newRow("compress alone") << QStringList{"--compress", "x"} << "--compress applies to --format h5";
        QTest::newRow("csv option with xlsx") << QStringList{"--format", "xlsx", "--header", "x"} << "--header applies to --format csv";
        QTest::newRow("time of day with h5") << QStringList{"--format", "h5", "--absolute", "x"} << "--absolute applies to --format csv or xlsx";
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "x"} << "frobnicate";
        QTest::newRow("output dir missing") << QStringList{"--output-dir", "/no/such/dir", "x"} << "--output-dir";
        QTest::newRow("digits 18") << QStringList{"--digits", "18", "x"} << "--digits takes";
        QTest::newRow("digits all") << QStringList{"--digits", "all", "x"} << "--digits takes";
        QTest::newRow("digits with mat") << QStringList{"--format", "mat", "--digits", "exact", "x"} << "--digits applies to --format csv";
        QTest::newRow("encoding cp1251") << QStringList{"--encoding", "cp1251", "x"} << "--encoding must be";
        // One bad number refuses the whole list, although 0 is a valid channel. This is a fault of
        // the command line with status 2. A valid number that the recording does not hold is found
        // later and gives status 1, see failures_data.
        QTest::newRow("channel 8") << QStringList{"--channels", "0,8", "x"} << "--channels takes";
        QTest::newRow("channel names") << QStringList{"--channels", "Vcell", "x"} << "--channels takes";
        QTest::newRow("label without a name") << QStringList{"--label", "1=", "x"} << "--label takes";
        QTest::newRow("label without a channel") << QStringList{"--label", "Vcell", "x"} << "--label takes";
        // The label contains the default separator, a comma, and would add a column to the header
        // line that the data lines do not have.
        QTest::newRow("label with the separator") << QStringList{"--label", "1=a,b", "x"} << "--label cannot hold";
    }
    // Status 2 stands for a command line that was refused, against 1 for a recording that failed.
    // The message is searched for rather than compared, because stderr also carries the usage
    // text.
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliRun r = runConvert(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        QVERIFY(r.err.contains("Usage:"));
    }

    void unknownLocalZone()
    {
        // "local" names this computer's zone: when that is unknown, the
        // message says so rather than that no zone is named "local".
        const QByteArray before = qgetenv("TZ");
        // qgetenv returns an empty array both for an unset variable and for an empty one, so this
        // flag is what tells them apart when the old state is put back.
        const bool had = qEnvironmentVariableIsSet("TZ");
        // The child inherits the environment of this process, so the zone is changed here and has
        // to be put back before other tests start children.
        qputenv("TZ", "Nowhere/Land");
        const CliRun r = runConvert({"--time", "datetime", "--time-zone", "local", "x"});
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        // The checks come after TZ is restored, because a failing QCOMPARE returns from the
        // function at once and would leave the false zone to the tests that follow.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("--time-zone local: this computer's time zone (TZ=Nowhere/Land) is not known"), r.err.constData());
    }

    void version()
    {
        const CliRun r = runConvert({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        // The full line is compared, so a change of the program's version has to be made here as
        // well.
        QCOMPARE(r.out, QByteArray("vorun-convert 1.0.1\n"));
    }

    void convertsAndNames()
    {
        // The base name has a dot of its own. Just the last suffix may be replaced: cutting at the
        // first dot would turn both recordings into run.csv.
        const QString path = write(small(), QStringLiteral("names/run.1.vorun"));
        write(small(), QStringLiteral("names/run.2.vorun"));
        CliRun r = runConvert({QStringLiteral("--header"), path, dir.filePath(QStringLiteral("names/run.2.vorun"))});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        // stdout lists the outputs one to a line, in the order the recordings were given.
        QCOMPARE(r.out, (dir.filePath(QStringLiteral("names/run.1.csv")) + '\n' + dir.filePath(QStringLiteral("names/run.2.csv")) + '\n').toUtf8());
        // The micro sign is the single Latin-1 byte B5. The literal is split after it because a
        // hex escape takes in as many hex digits as follow, and the A would be read as one of
        // them.
        const QByteArray expected("Time:sec, #0:\xB5" "A\n0.0000, 0.2500\n0.0010, 0.2510\n0.0020, 0.2520\n");
        QCOMPARE(readAll(dir.filePath(QStringLiteral("names/run.1.csv"))), expected);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("names/run.2.csv"))), expected);

        // Converts the first recording again over its own earlier output, so the comparison also
        // shows that an existing file is replaced. --quiet has to leave stdout empty.
        r = runConvert({QStringLiteral("--quiet"), QStringLiteral("--absolute"), QStringLiteral("--separator"), QStringLiteral(" "), path});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("names/run.1.csv"))),
                 QByteArray("10:00:00:0000 0.2500\n10:00:00:0001 0.2510\n10:00:00:0002 0.2520\n"));
    }

    void timeAndDecimalMark_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("expected");
        // A decimal comma alone also moves the default separator from a comma to a semicolon. The
        // next row shows that a separator given explicitly is kept.
        QTest::newRow("decimal comma") << QStringList{"--decimal-comma"} << QByteArray("0,0000; 0,2500\n0,0010; 0,2510\n0,0020; 0,2520\n");
        QTest::newRow("decimal comma, own separator")
            << QStringList{"--decimal-comma", "--separator", "|"} << QByteArray("0,0000| 0,2500\n0,0010| 0,2510\n0,0020| 0,2520\n");
        // This row and the next expect the same bytes, which holds --absolute and --time absolute
        // to one meaning. The last group counts milliseconds in four digits, so the second record
        // reads 0001.
        QTest::newRow("absolute, old spelling") << QStringList{"--absolute"}
                                                << QByteArray("10:00:00:0000, 0.2500\n10:00:00:0001, 0.2510\n10:00:00:0002, 0.2520\n");
        QTest::newRow("absolute") << QStringList{"--time", "absolute"}
                                  << QByteArray("10:00:00:0000, 0.2500\n10:00:00:0001, 0.2510\n10:00:00:0002, 0.2520\n");
        // Without --time-zone the stamps are in UTC, and the header names the zone in use.
        QTest::newRow("date and time, UTC")
            << QStringList{"--header", "--time", "datetime"}
            << QByteArray("Date and time (UTC), #0:\xB5" "A\n1970-01-01 10:00:00.000, 0.2500\n1970-01-01 10:00:00.001, 0.2510\n"
                          "1970-01-01 10:00:00.002, 0.2520\n");
        // Kyiv was three hours ahead of UTC in January 1970, so the start at 10:00 UTC reads
        // 13:00. The decimal comma reaches the fraction of the seconds too, and the separator
        // turns into a semicolon.
        QTest::newRow("date and time, Kyiv, decimal comma")
            << QStringList{"--header", "--time", "datetime", "--time-zone", "Europe/Kyiv", "--decimal-comma"}
            << QByteArray("Date and time (Europe/Kyiv); #0:\xB5" "A\n1970-01-01 13:00:00,000; 0,2500\n1970-01-01 13:00:00,001; 0,2510\n"
                          "1970-01-01 13:00:00,002; 0,2520\n");
    }
    void timeAndDecimalMark()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, expected);
        const QString path = write(small(), QStringLiteral("marks/m.vorun"));
        // The path goes last, after the options of the row. All rows convert the same recording to
        // the same m.csv, and each run replaces the result of the one before.
        const CliRun r = runConvert(QStringList{QStringLiteral("--quiet")} + args + QStringList{path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("marks/m.csv"))), expected);
    }

    void average()
    {
        // 1 kHz: 0.002 s are two records, so rows from records 0 and 2.
        const QString path = write(small(), QStringLiteral("average/a.vorun"));
        const CliRun r = runConvert({QStringLiteral("--quiet"), QStringLiteral("--header"), QStringLiteral("--average"),
                                  QStringLiteral("0.002"), QStringLiteral("--min-max"), path});
        QCOMPARE(r.exitCode, 0);
        // The mean of the first two records is (0.250 + 0.251) / 2 = 0.2505. The second row has
        // record 2 alone, as the recording ends there, so its mean, minimum and maximum are all
        // 0.2520.
        const QByteArray mean = QByteArray::number((0.25 + 0.251) / 2, 'f', 4);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("average/a.csv"))),
                 "Time:sec, #0:\xB5" "A, #0:\xB5" "A min, #0:\xB5" "A max\n0.0000, " + mean
                     + ", 0.2500, 0.2510\n0.0020, 0.2520, 0.2520, 0.2520\n");
    }

    // A tab (real, or written \t) and a space stand alone between fields;
    // any other separator is followed by one space.
    void separators_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "Time:sec%1#0:\xB5" "A\n";
        // Builds the complete expected file for a separator, given with the space that follows it
        // where there is one. The header text is copied before the replacement, so the template
        // still has its placeholder for the next row.
        auto lines = [&](const QByteArray &sep) {
            return QByteArray(head).replace("%1", sep) + "0.0000" + sep + "0.2500\n0.0010" + sep + "0.2510\n0.0020" + sep + "0.2520\n";
        };
        QTest::newRow("tab") << "\t" << lines("\t");
        // Here the argument is two characters, a backslash and a t. It is the written form of one
        // separator, unlike ";;" in usage_data, which is refused.
        QTest::newRow("tab written \\t") << "\\t" << lines("\t");
        QTest::newRow("space") << " " << lines(" ");
        QTest::newRow("semicolon") << ";" << lines("; ");
        QTest::newRow("bar") << "|" << lines("| ");
        // The sign must come out as the one Latin-1 byte A7, not as its two UTF-8 bytes, and it is
        // followed by a space like other visible separators.
        QTest::newRow("Latin-1 section sign") << QStringLiteral("\u00a7") << lines("\xA7 ");
    }
    void separators()
    {
        QFETCH(QString, separator);
        QFETCH(QByteArray, expected);
        const QString path = write(small(), QStringLiteral("sep/run.vorun"));
        const CliRun r = runConvert({QStringLiteral("--header"), QStringLiteral("--separator"), separator, path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("sep/run.csv"))), expected);
    }

    // --output-dir with a trailing slash: one slash in the printed path.
    void outputDirSlash()
    {
        const QString path = write(small(), QStringLiteral("slash/run.vorun"));
        const QString out = dir.filePath(QStringLiteral("slash-out"));
        // The folder has to exist beforehand: --output-dir with a missing one is refused, as a row
        // of usage_data shows.
        QDir().mkpath(out);
        const CliRun r = runConvert({QStringLiteral("--output-dir"), out + QStringLiteral("//"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QString::fromUtf8(r.out), out + QStringLiteral("/run.csv\n"));
    }

    // Each row gives the raw bytes of a bad recording, the options to convert it with, and the
    // message expected after its path. Options that suit the bad file must also suit the good one
    // that failures() converts in the same run.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("version") << RecordingBuilder().version(5).bytes() << QStringList() << "Wrong file version";
        QTest::newRow("channels") << RecordingBuilder().channels(2, 1).bytes() << QStringList() << "Wrong number of channels";
        QTest::newRow("period") << RecordingBuilder().samplePeriod(0).bytes() << QStringList()
                                << "Internal file error: the sample period is 0";
        QTest::newRow("negative period") << RecordingBuilder().samplePeriod(-4).bytes() << QStringList()
                                         << "Internal file error: the sample period is -4";
        QTest::newRow("short") << QByteArray(300, 'x') << QStringList()
                               << "File mapping error: the file holds 300 bytes, less than a recording's 512-byte header";
        // The last of the three records is at 0.002 s, so a start at 5 s leaves nothing to
        // convert. The command line itself is valid, hence a message for the file and not a usage
        // error.
        QTest::newRow("start past end") << small().bytes() << QStringList{"--start", "5"}
                                        << "File mapping error: the start (5 s) lies past the last record, at 0.002 s of sample time";
        // The last time stamp jumped: the duration block says 1002.5 s, the
        // records end at 3.0001 s.
        QTest::newRow("start past records, stamp jumped")
            << RecordingBuilder().ramp(30001).record(1002.5).bytes() << QStringList{"--start", "5"}
            << "File mapping error: the start (5 s) lies past the last record, at 3.0001 s of sample time";
        // A start time of 0 counts as none, so a time of day cannot be worked out from it.
        QTest::newRow("absolute, v2 without a start time") << RecordingBuilder(small()).startTime(0).bytes() << QStringList{"--absolute"}
                                                           << "no start time in this recording";
        QTest::newRow("empty range") << RecordingBuilder().bytes() << QStringList() << "The range holds no records";
        QTest::newRow("the header alone") << RecordingBuilder().headerBlock() << QStringList() << "The range holds no records";
        // small() does set a start time, yet a version 1 recording is reported as having none.
        QTest::newRow("absolute v1") << RecordingBuilder(small()).version(1).bytes() << QStringList{"--absolute"}
                                     << "no start time in this recording";
        QTest::newRow("channel not held") << small().bytes() << QStringList{"--channels", "0,2"}
                                          << "channel 2 is not in this recording; it holds 0";
        // The same fault with another output format must give the same message as for CSV.
        QTest::newRow("channel not held, h5") << small().bytes() << QStringList{"--format", "h5", "--channels", "2"}
                                              << "channel 2 is not in this recording; it holds 0";
    }
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        const QString path = dir.filePath(QStringLiteral("fail/bad.vorun"));
        // The good recording has to pass with the options of every row. 6001 records of 0.001 s
        // reach 6.000 s, so --start 5 still finds records from 5.000 s on, and the start time
        // serves --absolute. The channels stay at the builder's defaults, which must include 2 for
        // the rows that ask for it.
        RecordingBuilder longer;
        longer.samplePeriod(10).startTime(36000000).ramp(6001);
        // This has to come before the bad file is opened: write() creates the folder "fail", which
        // QFile would not do.
        const QString good = write(longer, QStringLiteral("fail/good.vorun"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // The bad file fails, the good one after it is still converted.
        const CliRun r = runConvert(options + QStringList{path, good});
        QCOMPARE(r.exitCode, 1);
        // Comparing all of stderr shows two things at once: the message is exact, and the good
        // recording caused none.
        QCOMPARE(QString::fromUtf8(r.err), path + QStringLiteral(": ") + message + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("fail/bad.csv"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fail/good.csv"))));
    }

    void missingAndSelf()
    {
        const QString missing = dir.filePath(QStringLiteral("nothing.vorun"));
        CliRun r = runConvert({missing});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), missing + QStringLiteral(": Can't open file\n"));
        // A recording named like its output is never overwritten by it.
        const QString self = write(small(), QStringLiteral("self/x.csv"));
        // The output takes the recording's base name with the suffix csv, which here is the
        // recording itself. The bytes are compared afterwards to show that it was left as it was.
        r = runConvert({self});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), self + QStringLiteral(": Can't create output file: the output would replace the recording\n"));
        QCOMPARE(readAll(self), small().bytes());
    }

    // A recording cut short converts every whole record and says so once on
    // stderr, --quiet or not; --info shows it in the summary.
    void cutRecording()
    {
        RecordingBuilder b;
        b.channels(1, 0x01).samplePeriod(10).ramp(1000);
        QByteArray bytes = b.bytes();
        // The 20 bytes are the last record, 16 bytes, and 4 bytes of the one before, which keeps
        // 12.
        bytes.chop(20); // 16-byte records: 998 whole ones and 12 bytes left
        const QString path = dir.filePath(QStringLiteral("cut/run.vorun"));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const QByteArray note = path.toUtf8() + ": the recording ends with 12 bytes that are not a whole record; it may be incomplete\n";
        CliRun r = runConvert({QStringLiteral("--quiet"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, note);
        const QByteArray csv = readAll(dir.filePath(QStringLiteral("cut/run.csv")));
        // No header was asked for, so lines and records agree: 998. The last one has index 997, at
        // 0.9970 s with the value 0.25 + 0.997 = 1.2470.
        QCOMPARE(csv.count('\n'), 998);
        QVERIFY(csv.endsWith("0.9970, 1.2470\n"));
        r = runConvert({QStringLiteral("--info"), path});
        QCOMPARE(r.exitCode, 0);
        // With --info the note belongs to the summary on stdout, so stderr has to stay empty,
        // unlike in a conversion.
        QVERIFY(r.err.isEmpty());
        QVERIFY(r.out.contains("Duration: 0.997 sec\n"));
        QVERIFY(r.out.contains("the recording ends with 12 bytes that are not a whole record; it may be incomplete\n"));
        QVERIFY2(r.out.contains("\xE2\x89\x88 998 lines, "), r.out.constData());
    }

    // A time stamp past the duration ends the walk (the rows written are
    // right, so the exit status is 0), and the cut is said on stderr with
    // --quiet too, in every format: a glitch in the middle, a last stamp
    // of 0 (a duration of 0), and a glitch at the start of a row of means.
    void stampStop_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<int>("lines"); // of the CSV
        // Fits the fixture built in stampStop(): 5000 records, the glitch as number 5,001, then
        // 95,000 more, 100,001 in total. The last of them is at 0.5001 + 94,999 x 0.0001 = 10 s,
        // which is the duration the glitch exceeds.
        const QByteArray glitch("stopped at record 5,001 of 100,001: its time stamp (1e+09 s) lies past the "
                                "recording's duration (10 s)");
        // The last stamp of 0 makes the duration 0. The first record, at 0 s, does not exceed it,
        // but the second, at 0.0001 s, does.
        const QByteArray zero("stopped at record 2 of 100,001: its time stamp (0.0001 s) lies past the "
                              "recording's duration (0 s)");
        for (const char *format : {"csv", "xlsx", "mat", "h5"}) {
            const QStringList f{QStringLiteral("--format"), QString::fromLatin1(format)};
            // The record that ends the walk is still written, so a stop at record 5,001 leaves
            // 5001 lines, and a stop at record 2 leaves two.
            QTest::addRow("%s, glitch", format) << "glitch" << f << glitch << 5001;
            QTest::addRow("%s, last stamp 0", format) << "zero" << f << zero << 2;
        }
        // 0.01 s are 100 records of 0.0001 s, so the 5000 records before the glitch make 50 rows.
        // The glitch opens row 51, which is written as well.
        QTest::newRow("csv, averaged") << "glitch" << QStringList{QStringLiteral("--average"), QStringLiteral("0.01")}
                                       << glitch << 51;
        // The control: as many records as the other fixtures, none of them out of order, which
        // gives a line for each and no note.
        QTest::newRow("csv, nothing cut") << "whole" << QStringList() << QByteArray() << 100001;
    }
    void stampStop()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, note);
        QFETCH(int, lines);
        RecordingBuilder b;
        b.channels(1, 0x01);
        if (fixture == QLatin1String("glitch"))
            b.ramp(5000).record(1e9, {1.0}).ramp(95000, 0.5001);
        else if (fixture == QLatin1String("zero"))
            b.ramp(100000).record(0.0, {1.0});
        else
            b.ramp(100001);
        // A folder named after the row keeps the outputs of the rows apart, since the recording
        // has the same name in all of them.
        const QString folder = dir.filePath(QStringLiteral("stamps/") + QTest::currentDataTag());
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/r.vorun");
        QVERIFY(b.writeTo(path));
        const CliRun r = runConvert(QStringList{QStringLiteral("--quiet")} + options + QStringList{path});
        QCOMPARE(r.exitCode, 0);
        // An empty note means that stderr has to be empty, not just free of this message.
        QCOMPARE(r.err, note.isEmpty() ? QByteArray() : path.toUtf8() + ": " + note + '\n');
        // value() returns an empty string past the end of the list, so rows without options, and
        // the averaged one, count as CSV. The number of lines says nothing about the other formats
        // and is not looked at for them.
        if (options.value(0) != QLatin1String("--format") || options.value(1) == QLatin1String("csv"))
            QCOMPARE(readAll(folder + QStringLiteral("/r.csv")).count('\n'), lines);
    }

    // --info looks at the first and last records' stamps: a stamp that does
    // not increase, or a last one of 0, would cut a conversion short.
    void infoStampWarning_data()
    {
        QTest::addColumn<QList<double>>("stamps");
        QTest::addColumn<QByteArray>("warning");
        QTest::newRow("increasing") << QList<double>{0, 0.0001, 0.0002, 0.0003} << QByteArray();
        QTest::newRow("last is 0") << QList<double>{0, 0.0001, 0.0002, 0}
                                   << QByteArray("Warning: the last record's time stamp is 0 s: a conversion stops "
                                                 "after the first records\n");
        // Records are counted from 1 in the message: the second and third share the stamp 0.0001,
        // so the third is the first that does not increase.
        QTest::newRow("repeated at the start")
            << QList<double>{0, 0.0001, 0.0001, 0.0003}
            << QByteArray("Warning: the time stamps do not increase at record 3: a conversion stops at the first "
                          "record whose time stamp lies past the duration\n");
    }
    void infoStampWarning()
    {
        QFETCH(QList<double>, stamps);
        QFETCH(QByteArray, warning);
        RecordingBuilder b;
        b.channels(1, 0x01);
        for (const double t : stamps)
            b.record(t, {1.0});
        const QString path = write(b, QStringLiteral("stampinfo/") + QTest::currentDataTag() + QStringLiteral(".vorun"));
        const CliRun r = runConvert({QStringLiteral("--info"), path});
        QCOMPARE(r.exitCode, 0);
        // Checks both directions: a row with an empty warning fails if the summary contains a
        // warning of whatever kind.
        QCOMPARE(r.out.contains("Warning:"), !warning.isEmpty());
        if (!warning.isEmpty())
            QVERIFY2(r.out.contains(warning), r.out.constData());
    }

    void info()
    {
        const QString path = write(small(), QStringLiteral("info/a.vorun"));
        const CliRun r = runConvert({QStringLiteral("--info"), path});
        QCOMPARE(r.exitCode, 0);
        // The size estimate follows from the CSV layout: "0.0000, 0.2500" with its line end is 15
        // bytes, and three of them make 45. The bytes E2 89 88 are the "almost equal" sign in
        // UTF-8.
        QCOMPARE(r.out, QByteArray("File format version: 2\nStart time: Thu Jan 1 10:00:00 1970 GMT\n"
                                   "Duration: 0.002 sec\nChannels: 1\nSample rate: 1.000kHz\n"
                                   "\xE2\x89\x88 3 lines, \xE2\x89\x88 45 B\n"));
        // --info must describe the recording without converting it.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("info/a.csv"))));
        // The estimate follows the options.
        const CliRun x = runConvert({QStringLiteral("--info"), QStringLiteral("--format"), QStringLiteral("xlsx"),
                                  QStringLiteral("--cell-names"), path});
        // Three records and the row of names that --cell-names adds make four rows.
        QVERIFY2(x.out.endsWith("\xE2\x89\x88 4 rows in 1 sheet\n"), x.out.constData());
    }

    void folder()
    {
        // The folder mixes what is to be taken with what is not. The suffix counts in either
        // letter case, while a subfolder is not entered and notes.txt is passed over even though
        // its content is a valid recording.
        const QString folder = dir.filePath(QStringLiteral("batch"));
        write(small(), QStringLiteral("batch/b.vorun"));
        write(small(), QStringLiteral("batch/A.vorun"));
        write(small(), QStringLiteral("batch/c.VORUN"));
        write(small(), QStringLiteral("batch/sub/d.vorun"));
        write(small(), QStringLiteral("batch/notes.txt"));
        const QString out = dir.filePath(QStringLiteral("batch-out"));
        QDir().mkpath(out);
        const CliRun r = runConvert({QStringLiteral("--output-dir"), out, folder});
        QCOMPARE(r.exitCode, 0);
        // The lines come in name order without regard to letter case: A, b, c, although b was
        // created first.
        QCOMPARE(r.out, (out + "/A.csv\n" + out + "/b.csv\n" + out + "/c.csv\n").toUtf8());
        QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"A.csv", "b.csv", "c.csv"}));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("batch/sub/d.csv"))));

        // A folder without recordings is a warning, which --quiet does not
        // silence; nothing was lost, so the status stays 0.
        const QString empty = dir.filePath(QStringLiteral("batch/sub/none"));
        QDir().mkpath(empty);
        const CliRun e = runConvert({QStringLiteral("--quiet"), empty});
        QCOMPARE(e.exitCode, 0);
        QCOMPARE(e.out, QByteArray());
        QCOMPARE(e.err, (empty + ": no recordings in this folder\n").toUtf8());
    }

    // The MAT and HDF5 writers are a module that the program loads for
    // such outputs alone, found beside it in a build; files converted at
    // once load it once, and its compressed chunks deflate on the
    // program's workers. A copy of the program without the module, or with
    // a file of its name that is no module, fails each of those outputs
    // with the reason, leaves nothing behind, and still converts CSV.
    void columnWritersModule_data()
    {
        // The module column picks the set-up: "beside" uses the built program where it is,
        // "missing" a copy of the program alone, and "broken" that copy with a text file under the
        // module's name.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("h5") << "h5" << "beside" << QStringList();
        QTest::newRow("mat") << "mat" << "beside" << QStringList();
        QTest::newRow("h5 compressed, three at once") << "h5" << "beside" << QStringList{"--compress", "--jobs", "3"};
        QTest::newRow("mat, module missing") << "mat" << "missing" << QStringList();
        QTest::newRow("h5, module missing") << "h5" << "missing" << QStringList{"--jobs", "3"};
        QTest::newRow("h5, no module") << "h5" << "broken" << QStringList();
    }
    void columnWritersModule()
    {
        QFETCH(QString, format);
        QFETCH(QString, module);
        QFETCH(QStringList, options);
        const QString work = dir.filePath(QStringLiteral("columns-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString bin = work + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        QStringList recordings;
        // write() takes names relative to the shared folder, so just the last part of the work
        // path is handed to it, not the full path.
        for (const char *name : {"a", "b", "c"})
            recordings << write(small(), QStringLiteral("%1/rec/%2.vorun").arg(QFileInfo(work).fileName(), QLatin1String(name)));
        const QString folder = work + QStringLiteral("/rec");
        QString program = QStringLiteral(VORUN_CONVERT);
        if (module != QLatin1String("beside")) {
            // The copy stands alone in its own folder, so the module is no longer beside it.
            // QFile::copy carries the permissions over, which keeps the copy executable.
            program = bin + QStringLiteral("/vorun-convert");
            QVERIFY(QFile::copy(QStringLiteral(VORUN_CONVERT), program));
            if (module == QLatin1String("broken")) {
                // Declared inside this block on purpose: the file is flushed and closed when the
                // block ends, before the program runs and looks at it.
                QFile fake(bin + QStringLiteral("/vorun-columns.so"));
                QVERIFY(fake.open(QIODevice::WriteOnly) && fake.write("not a library\n") > 0);
            }
        }

        const CliRun r = runConvert(QStringList{QStringLiteral("--format"), format} + options + QStringList{folder}, QString(), 0, program);
        const QMap<QString, QByteArray> starts{{"mat", "MATLAB 7.3 MAT-file"}, {"h5", "\x89HDF\r\n"}};
        QStringList outputs;
        // Chopping the five letters of "vorun" leaves the dot, so "a.vorun" becomes "a." and then
        // "a.h5" or "a.mat".
        for (const QString &rec : recordings)
            outputs << rec.chopped(5) + format;
        if (module == QLatin1String("beside")) {
            QVERIFY2(r.exitCode == 0, r.err.constData());
            // The lines have to come in name order in the row with three jobs as well.
            QCOMPARE(QString::fromUtf8(r.out), outputs.join(QLatin1Char('\n')) + QLatin1Char('\n'));
            for (const QString &out : outputs)
                QVERIFY(readAll(out).startsWith(starts.value(format)));
            return;
        }
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        QStringList lines = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Sorted so that the comparison does not depend on the order of the messages. Their paths
        // differ in the file name alone, which puts them in the order of recordings.
        lines.sort();
        QCOMPARE(lines.size(), recordings.size());
        // These are beginnings of the reason. What follows, further places searched or the words
        // of the system's loader, can differ between machines, so startsWith is used below.
        const QString reason = module == QLatin1String("missing")
            ? QStringLiteral("vorun-columns.so is missing (looked for %1/vorun-columns.so, ").arg(bin)
            : bin + QStringLiteral("/vorun-columns.so: ");
        for (int i = 0; i < recordings.size(); ++i)
            QVERIFY2(lines[i].startsWith(recordings[i] + QStringLiteral(": Can't create output file: the HDF5 and MAT writers could not be loaded: ") + reason),
                     qPrintable(lines[i]));
        // No output and no temporary of one.
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"a.vorun", "b.vorun", "c.vorun"}));

        // The same incomplete installation must still write CSV, which does not need the module.
        const CliRun csv = runConvert({QStringLiteral("--quiet"), folder}, QString(), 0, program);
        QVERIFY2(csv.exitCode == 0, csv.err.constData());
        QCOMPARE(readAll(work + QStringLiteral("/rec/a.csv")), QByteArray("0.0000, 0.2500\n0.0010, 0.2510\n0.0020, 0.2520\n"));
    }

    void sameOutputTwice_data()
    {
        QTest::addColumn<QString>("jobs");
        QTest::newRow("one at a time") << "1";
        QTest::newRow("four at a time") << "4";
    }
    void sameOutputTwice()
    {
        QFETCH(QString, jobs);
        const QString a = write(small(), QStringLiteral("one/x.vorun"));
        RecordingBuilder other = small();
        // A marker: the extra record at 5.0 s puts "5.0000" into the output of this recording and
        // not into that of small(), which tells later which of the two was written.
        other.record(5.0, {9});
        const QString b = write(other, QStringLiteral("two/x.vorun"));
        const QString out = dir.filePath(QStringLiteral("same-out-") + jobs);
        QDir().mkpath(out);
        // Both recordings are called x.vorun, so in one output folder both would become x.csv. The
        // one given first must win with one job and with four, where the second may well be ready
        // sooner.
        CliRun r = runConvert({QStringLiteral("--jobs"), jobs, QStringLiteral("--output-dir"), out, a, b});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(b.toUtf8() + ": "), r.err.constData());
        QVERIFY(r.err.contains("already written"));
        QVERIFY(!readAll(out + QStringLiteral("/x.csv")).contains("5.0000"));
        // When the first of them fails, the second one is written.
        const QString bad = write(RecordingBuilder().version(5), QStringLiteral("three/x.vorun"));
        // Removes the result of the first run, so that a file found afterwards must come from the
        // second.
        QVERIFY(QFile::remove(out + QStringLiteral("/x.csv")));
        r = runConvert({QStringLiteral("--jobs"), jobs, QStringLiteral("--output-dir"), out, bad, b});
        QCOMPARE(r.exitCode, 1);
        // A failed conversion must not keep the name x.csv for itself, or the second recording
        // would be refused as it was above.
        QCOMPARE(r.out, (out + QStringLiteral("/x.csv\n")).toUtf8());
        QVERIFY(readAll(out + QStringLiteral("/x.csv")).contains("5.0000"));
    }

    // Outputs that are one file however the paths spell it: the second
    // recording is refused with its reason and the first output stays.
    void clashes_data()
    {
        // The column second is the recording that must be refused, and output is its output path
        // in the spelling that this recording leads to, which is how the message shows it.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("output");
        // Converts the whole folder. run.VORUN and run.vorun are two files, so the test needs a
        // file system that tells letter case apart.
        QTest::newRow("letter case of the suffix") << QStringList{"clash/case"} << "clash/case/run.vorun" << "clash/case/run.csv";
        // The link "al" leads to the folder "d", so al/x.csv and d/x.csv are one file although the
        // paths have different text.
        QTest::newRow("a folder and a link to it") << QStringList{"clash/d/x.vorun", "clash/al/x.VORUN"} << "clash/al/x.VORUN" << "clash/al/x.csv";
        QTest::newRow("given twice") << QStringList{"clash/d/x.vorun", "clash/d/x.vorun"} << "clash/d/x.vorun" << "clash/d/x.csv";
        QTest::newRow("./ and ../ spellings") << QStringList{"clash/d/x.vorun", "clash/d/../d/./x.VORUN"}
                                             << "clash/d/../d/./x.VORUN" << "clash/d/../d/./x.csv";
    }
    void clashes()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, second);
        QFETCH(QString, output);
        RecordingBuilder other = small();
        other.record(5.0, {9});
        write(small(), QStringLiteral("clash/case/run.VORUN"));
        write(other, QStringLiteral("clash/case/run.vorun")); // listed after run.VORUN
        write(small(), QStringLiteral("clash/d/x.vorun"));
        write(other, QStringLiteral("clash/d/x.VORUN"));
        // The result is not checked because the link is still there from the first row and cannot
        // be created twice.
        QFile::link(dir.filePath(QStringLiteral("clash/d")), dir.filePath(QStringLiteral("clash/al")));
        // Outputs of earlier rows have to go, or their content could be taken for the result of
        // this run. The file reached through the link is the one in "d", so these two cover all
        // rows.
        QFile::remove(dir.filePath(QStringLiteral("clash/case/run.csv")));
        QFile::remove(dir.filePath(QStringLiteral("clash/d/x.csv")));
        QStringList args;
        for (const QString &p : paths)
            args << dir.filePath(p);
        const CliRun r = runConvert(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), dir.filePath(second) + QStringLiteral(": ") + dir.filePath(output)
                                               + QStringLiteral(" was already written from another recording in this run\n"));
        QCOMPARE(r.out.count('\n'), 1);
        const QByteArray written = readAll(dir.filePath(output));
        // The first recording is small() in each row, so the output starts at 0 s and lacks the
        // 5.0000 of the other one.
        QVERIFY(written.startsWith("0.0000, "));
        QVERIFY(!written.contains("5.0000"));
    }

    // Files converted N at a time: the same lines on both streams, the
    // same exit status and the same outputs as one after another.
    void jobs_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("csv, 3 at a time") << QStringList{"--jobs", "3"};
        QTest::newRow("csv, as many as CPUs") << QStringList();
        QTest::newRow("xlsx, 4 at a time") << QStringList{"--format", "xlsx", "--jobs", "4"};
    }
    void jobs()
    {
        QFETCH(QStringList, options);
        const QString folder = dir.filePath(QStringLiteral("jobs"));
        // The twelve recordings are made by the first row and used again by the others.
        if (!QFileInfo::exists(folder)) {
            // The first files are the longest, so later ones finish first.
            for (int i = 0; i < 12; ++i) {
                // The number is padded to two digits, so name order is the order of creation:
                // without it r10 would sort before r2.
                const QString name = folder + QStringLiteral("/r%1.vorun").arg(i, 2, 10, QLatin1Char('0'));
                QDir().mkpath(folder);
                // r03 has a version that is refused and r07 ends within a record, so both a
                // failure and a warning must keep their places in stderr. The failure also makes
                // the expected status 1.
                if (i == 3)
                    write(RecordingBuilder().version(5), QStringLiteral("jobs/r03.vorun"));
                else if (i == 7)
                    write(RecordingBuilder().ramp(5).rawRecordBytes("cut"), QStringLiteral("jobs/r07.vorun"));
                else
                    QVERIFY(writeSyntheticRecording(name, i < 2 ? 300000 : 1000 + i, 3, 0x07, 1, 0));
            }
        }
        // QString::number turns the first letter of the row's name into its character code: 99 for
        // the csv rows, which share their folders, and 120 for xlsx, which gets its own.
        const QString one = dir.filePath(QStringLiteral("jobs-one-") + QString::number(QTest::currentDataTag()[0]));
        const QString many = dir.filePath(QStringLiteral("jobs-many-") + QString::number(QTest::currentDataTag()[0]));
        QDir().mkpath(one);
        QDir().mkpath(many);
        const CliRun a = runConvert(QStringList{"--jobs", "1"} + options + QStringList{"--output-dir", one, folder});
        const CliRun b = runConvert(options + QStringList{"--output-dir", many, folder});
        QCOMPARE(a.exitCode, 1);
        QCOMPARE(b.exitCode, a.exitCode);
        // The two runs print different folders by design, so the folder is replaced before the
        // lines are compared. Their order has to agree too.
        QCOMPARE(QString::fromUtf8(b.out).replace(many, one), QString::fromUtf8(a.out));
        QCOMPARE(b.err, a.err);
        // Twelve recordings less the refused r03. The cut one is still converted and counts.
        QCOMPARE(a.out.count('\n'), 11);
        const QStringList files = QDir(one).entryList(QDir::Files);
        // Hidden files are listed on this side, so a temporary left by the parallel run would make
        // the lists differ.
        QCOMPARE(QDir(many).entryList(QDir::Files | QDir::Hidden), files);
        if (!options.contains(QStringLiteral("xlsx"))) {
            for (const QString &f : files)
                QVERIFY2(readAll(one + QLatin1Char('/') + f) == readAll(many + QLatin1Char('/') + f), qPrintable(f));
        }
    }

    // What stands at the output's name: a link is replaced by the output
    // and never followed, an earlier file's mode is kept, a file the user
    // may not write is refused, and names of the longest length work; the
    // same for every format, those whose libraries open the file by name
    // included.
    void outputName_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("setup");
        // Crosses four formats with six set-ups, 24 rows, because the formats do not all reach the
        // file in the same way.
        for (const char *format : {"csv", "xlsx", "mat", "h5"})
            for (const char *setup : {"link to another recording", "link to a file in another folder", "dangling link",
                                      "longest name", "mode 0600 kept", "mode 444 refused"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(format, setup))) << QString::fromLatin1(format) << QString::fromLatin1(setup);
    }
    void outputName()
    {
        QFETCH(QString, format);
        QFETCH(QString, setup);
        const QString work = dir.filePath(QStringLiteral("outname-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString elsewhere = work + QStringLiteral("-elsewhere");
        QVERIFY(QDir().mkpath(work) && QDir().mkpath(elsewhere));
        QString base = QStringLiteral("run");
        // 249 letters and the six of ".vorun" make 255 bytes, the usual limit for one file name on
        // Linux. The output's name, with a suffix of up to five characters, nearly fills it, so a
        // temporary named by adding to it would hardly fit.
        if (setup == QLatin1String("longest name"))
            base = QString(255 - 6, QLatin1Char('r')); // the recording's name is 255 bytes
        const QString rec = write(small(), QStringLiteral("%1/%2.vorun").arg(QFileInfo(work).fileName(), base));
        const QString target = work + QLatin1Char('/') + base + QLatin1Char('.') + format;
        const QString other = write(small(), QFileInfo(work).fileName() + QStringLiteral("/other.vorun"));
        const QString victim = elsewhere + QStringLiteral("/victim.txt");
        // Opening for writing creates the empty file, and the temporary QFile closes it again at
        // the end of the statement.
        QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
        const QByteArray otherBytes = readAll(other);
        uid_t user = 0;
        QString program = QStringLiteral(VORUN_CONVERT);
        if (setup == QLatin1String("link to another recording"))
            QVERIFY(QFile::link(other, target));
        if (setup == QLatin1String("link to a file in another folder"))
            QVERIFY(QFile::link(victim, target));
        if (setup == QLatin1String("dangling link"))
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/nothing"), target));
        if (setup.startsWith(QLatin1String("mode"))) {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
            earlier.close();
            const bool readOnly = setup.contains(QLatin1String("444"));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), readOnly ? 0444 : 0600) == 0);
            // For an ordinary user the mode 0444 is enough to refuse writing, so the run needs no
            // change of user.
            if (readOnly && ::geteuid() == 0) {
                // Root writes any file: the refusal is tried as another user.
                user = 65534;
                // The folder is handed over together with the files, so that user may create and
                // rename in it. What stands in the way is then the mode of the earlier file, not
                // the folder's. For the outermost folder a failed chown is tolerated, as the chmod
                // below opens it.
                for (const QString &p : {dir.path(), work, rec, target})
                    QVERIFY(::chown(QFile::encodeName(p).constData(), user, user) == 0 || p == dir.path());
                // QTemporaryDir creates its folder for the owner alone, and without this the other
                // user could not pass through it.
                QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
                // The build tree may sit where only root can reach (a clone
                // in /root): that user runs a copy of the program from here.
                program = dir.filePath(QStringLiteral("vorun-convert"));
                // Copied once: the rows of the other formats find it in place.
                QVERIFY(QFileInfo::exists(program) || QFile::copy(QStringLiteral(VORUN_CONVERT), program));
                QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
            }
        }

        const CliRun r = runConvert({QStringLiteral("--format"), format, rec}, QString(), user, program);
        struct stat st = {};
        // lstat looks at the name itself and does not follow a link. With stat, a link still in
        // place would show as the regular file it leads to, and the S_ISREG check below would
        // prove nothing.
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &st), 0);
        if (setup == QLatin1String("mode 444 refused")) {
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(QString::fromUtf8(r.err), rec + QStringLiteral(": Can't create output file\n"));
            // The refusal must come before the earlier content is touched.
            QCOMPARE(readAll(target), QByteArray("earlier\n"));
        } else {
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(QString::fromUtf8(r.out), target + QLatin1Char('\n'));
            QVERIFY(S_ISREG(st.st_mode));
            const QMap<QString, QByteArray> starts{
                {"csv", "0.0000, "}, {"xlsx", "PK"}, {"mat", "MATLAB 7.3 MAT-file"}, {"h5", "\x89HDF\r\n"}};
            QVERIFY(readAll(target).startsWith(starts.value(format)));
            // The mask strips the file type bits and leaves the permission bits, including
            // set-user-ID and the like.
            if (setup == QLatin1String("mode 0600 kept"))
                QCOMPARE(int(st.st_mode & 07777), 0600);
        }
        // Had a link been followed, the other recording or the victim would have changed, or the
        // file that the dangling link names would now exist beside the victim.
        QCOMPARE(readAll(other), otherBytes);
        QCOMPARE(readAll(victim), QByteArray());
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victim.txt")});
        // The three entries are the recording, the other recording and the output. A fourth would
        // be a temporary left behind.
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    }

    // A name in cp1251 under a UTF-8 locale: listed in a folder, opened when
    // named, its output named from the same bytes and printed as they are.
    void rawByteNames_data()
    {
        QTest::addColumn<bool>("folderMode");
        QTest::newRow("in a folder") << true;
        QTest::newRow("named") << false;
    }
    void rawByteNames()
    {
        QFETCH(bool, folderMode);
        // The folder is kept as bytes from here on, because the name added to it below has no
        // faithful form as a QString. The flag gives the folders raw-1 and raw-0.
        const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("raw-%1").arg(folderMode)));
        QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
        const QByteArray name = "\xcf\xf0\xee\xe1\xe0"; // a word in cp1251: not UTF-8
        const QByteArray rec = folder + '/' + name + ".vorun";
        {
            const QByteArray bytes = small().bytes();
            // The C functions take the name as bytes, where QFile would encode a QString first and
            // could not produce these.
            FILE *f = std::fopen(rec.constData(), "wb");
            QVERIFY(f);
            QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
            std::fclose(f);
        }
        RawProcess p;
        // Start is called without arguments below, as the child takes them from here. The folder
        // or the file reaches the program byte for byte.
        p.rawArgs = {QByteArray("--header"), folderMode ? folder : rec};
        p.start(QStringLiteral(VORUN_CONVERT), QStringList());
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
        const QByteArray out = folder + '/' + name + ".csv";
        QCOMPARE(p.readAllStandardOutput(), out + '\n');
        FILE *f = std::fopen(out.constData(), "rb");
        QVERIFY2(f, "no output under the recording's own bytes");
        // Zeroed and one byte longer than what is read, so the eight characters end in a null and
        // can be compared as a string.
        char head[9] = {};
        QCOMPARE(std::fread(head, 1, 8, f), size_t(8));
        std::fclose(f);
        QCOMPARE(QByteArray(head), QByteArray("Time:sec"));
        // The toolkit's clean-up cannot name these files.
        QCOMPARE(::unlink(out.constData()), 0);
        QCOMPARE(::unlink(rec.constData()), 0);
    }

    // A reader that went away stops the lines, not the conversions.
    void closedStdout()
    {
        const QString folder = dir.filePath(QStringLiteral("pipe"));
        for (const char *n : {"a", "b", "c"})
            write(small(), QStringLiteral("pipe/%1.vorun").arg(QLatin1String(n)));
        RawProcess p;
        p.brokenStdout = true;
        p.start(QStringLiteral(VORUN_CONVERT), {folder});
        QVERIFY(p.waitForFinished(60000));
        // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default. A
        // normal exit shows that the program withstood it.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        for (const char *n : {"a", "b", "c"})
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("pipe/%1.csv").arg(QLatin1String(n)))));
    }

    // Signals end every loop, also those that only print (--info) or only
    // fail: the process is held on a full pipe that the test does not read,
    // mid-way through 1500 files, when the signal comes.
    void signalsInEveryLoop_data()
    {
        QTest::addColumn<bool>("info");
        QTest::addColumn<int>("signal");
        QTest::newRow("--info, SIGTERM") << true << int(SIGTERM);
        QTest::newRow("--info, SIGINT") << true << int(SIGINT);
        QTest::newRow("failing files, SIGHUP") << false << int(SIGHUP);
        QTest::newRow("failing files, SIGTERM") << false << int(SIGTERM);
    }
    void signalsInEveryLoop()
    {
        QFETCH(bool, info);
        QFETCH(int, signal);
        // Recordings that work and files that fail are kept in separate folders, made once each
        // and shared by the two rows of their kind.
        const QString folder = dir.filePath(info ? QStringLiteral("loop-info") : QStringLiteral("loop-fail"));
        if (!QDir(folder).exists()) {
            QDir().mkpath(folder);
            // The text is far shorter than the 512-byte header, so each of these files gives an
            // error line on stderr and no output.
            const QByteArray bytes = info ? small().bytes() : QByteArray("not a recording");
            for (int i = 0; i < 1500; ++i) {
                QFile f(folder + QStringLiteral("/r%1.vorun").arg(i, 4, 10, QLatin1Char('0')));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
        }
        QProcess p;
        QStringList args{folder};
        if (info)
            args.prepend(QStringLiteral("--info"));
        p.start(QStringLiteral(VORUN_CONVERT), args);
        QVERIFY(p.waitForStarted());
        const pid_t pid = pid_t(p.processId());
        QVERIFY(pid > 0);
        // A signal that arrives before the program has its handler would kill it by the default
        // action, and the check for a normal exit would fail.
        QVERIFY(waitUntilCatching(pid, signal));
        ::usleep(400000); // not reading: the pipe fills and the loop waits on it
        signalChild(pid, signal);
        // Waiting also reads the pipe empty, which lets the blocked write finish so that the loop
        // can come round and notice the signal.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The shell's convention for an end by signal, returned here by the program itself: 130
        // for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
        QCOMPARE(p.exitCode(), 128 + signal);
        const QByteArray lines = info ? p.readAllStandardOutput() : p.readAllStandardError();
        // r1499 is the last of the 1500 files by name. Its absence shows that the loop ended early
        // and did not just finish with another status.
        QVERIFY(!lines.contains("r1499.vorun"));
        QVERIFY(QDir(folder).entryList(QDir::Files).filter(QStringLiteral(".csv")).isEmpty());
    }

    void interruptKeepsEarlierOutput_data()
    {
        QTest::addColumn<QString>("format");
        for (const char *format : {"csv", "mat", "h5"})
            QTest::newRow(format) << QString::fromLatin1(format);
    }
    void interruptKeepsEarlierOutput()
    {
        QFETCH(QString, format);
        // Large enough to be interrupted mid-way.
        const QString path = dir.filePath(QStringLiteral("big/big.vorun"));
        QDir().mkpath(dir.filePath(QStringLiteral("big")));
        // Six million records are costly to write, so the first format makes the recording and the
        // others use it again.
        if (!QFileInfo::exists(path))
            QVERIFY(writeSyntheticRecording(path, 6000000, 3, 0x07, 1, 0));
        const QString target = dir.filePath(QStringLiteral("big/big.") + format);
        // Stands for the result of an earlier conversion. After the interrupt it must be there
        // unchanged, neither cut nor removed.
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
        earlier.close();
        QProcess p;
        p.start(QStringLiteral(VORUN_CONVERT), {QStringLiteral("--format"), format, path});
        QVERIFY(p.waitForStarted());
        const pid_t pid = pid_t(p.processId());
        QVERIFY(pid > 0);
        if (format == QLatin1String("csv")) {
            // Interrupted as soon as the output has data, in the walk whatever
            // the machine's speed.
            QVERIFY(waitForOutputStarted(pid, dir.filePath(QStringLiteral("big"))));
        } else {
            // Their libraries write a named temporary, which holds data once
            // the walk is under way.
            const QDir big(dir.filePath(QStringLiteral("big")));
            QElapsedTimer t;
            t.start();
            // Ends when a temporary holds data, when the process is found to have finished, or
            // after a minute. A wait of 0 ms just polls, and it lets QProcess notice the end of
            // the child.
            for (bool writing = false; !writing && !p.waitForFinished(0) && t.elapsed() < 60000;) {
                // The names begin with a dot, so they are listed with QDir::Hidden alone. The size
                // matters because an empty temporary exists before data is written.
                for (const QFileInfo &f : big.entryInfoList({QStringLiteral(".vorun-*")}, QDir::Files | QDir::Hidden))
                    writing = writing || f.size() > 0;
                usleep(200);
            }
        }
        signalChild(pid, SIGINT);
        QVERIFY(p.waitForFinished(60000));
        // A fast machine may be done before the signal arrives. Nothing was interrupted then, so
        // the row is skipped rather than failed.
        if (p.exitCode() == 0)
            QSKIP("the conversion finished before the interrupt arrived");
        QCOMPARE(p.exitCode(), 130);
        QCOMPARE(readAll(target), QByteArray("earlier\n"));
        // Hidden files are included, so a temporary that outlived the interrupt would show up as a
        // third entry.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("big"))).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("big.") + format, QStringLiteral("big.vorun")}));
        // The next format expects just its own output beside the recording.
        QFile::remove(target);
    }

    // Ctrl-C stops every file under way: each output is the earlier file
    // or a complete new one, and nothing else is left.
    void interruptStopsAllJobs()
    {
        const QString folder = dir.filePath(QStringLiteral("bigs"));
        QDir().mkpath(folder);
        // The four recordings are made with the same parameters, so the complete output of one
        // gives the size expected of the others.
        for (int i = 0; i < 4; ++i)
            QVERIFY(writeSyntheticRecording(folder + QStringLiteral("/b%1.vorun").arg(i), 1500000, 3, 0x07, 1, 0));
        const QString full = dir.filePath(QStringLiteral("bigs-full"));
        QDir().mkpath(full);
        // A run that is not interrupted, into another folder, gives the size of a complete output
        // and leaves the folder under test as it was.
        QCOMPARE(runConvert({QStringLiteral("--output-dir"), full, folder + QStringLiteral("/b0.vorun")}).exitCode, 0);
        const qint64 fullSize = QFileInfo(full + QStringLiteral("/b0.csv")).size();
        for (int i = 0; i < 4; ++i) {
            QFile earlier(folder + QStringLiteral("/b%1.csv").arg(i));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
        }
        QProcess p;
        // Two jobs for four files: at the interrupt some conversions are under way while others
        // have yet to begin, and both kinds must leave the earlier file in place.
        p.start(QStringLiteral(VORUN_CONVERT), {QStringLiteral("--jobs"), QStringLiteral("2"), folder});
        QVERIFY(p.waitForStarted());
        // Interrupted as soon as the first output has data, mid-way
        // whatever the machine's speed.
        QVERIFY(waitForOutputStarted(p.processId(), folder));
        signalChild(p, SIGINT);
        QVERIFY(p.waitForFinished(60000));
        if (p.exitCode() == 0)
            QSKIP("the conversions finished before the interrupt arrived");
        QCOMPARE(p.exitCode(), 130);
        // Counts the outputs that were replaced before the interrupt. Such a file must have the
        // full size, since a shorter one would be a partial result put in place.
        int fresh = 0;
        for (int i = 0; i < 4; ++i) {
            const QString out = folder + QStringLiteral("/b%1.csv").arg(i);
            if (readAll(out) != "earlier\n") {
                QCOMPARE(QFileInfo(out).size(), fullSize);
                ++fresh;
            }
        }
        // With a status of 130 at least one conversion must have been stopped, so not all four
        // outputs can be new.
        QVERIFY(fresh < 4);
        // Four recordings and four outputs, with hidden files counted, so no temporary is left.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 8);
        // Each written file is reported, in name order, and nothing after.
        const QByteArray out = p.readAllStandardOutput();
        QCOMPARE(out.count('\n'), fresh);
    }
};

// The guiless main sets up a QCoreApplication, enough for QProcess, so the tests run without a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
