// The run plan: which options go together (through the command line's
// parser, and as a form names them), the start-time rule per format, and
// which recordings of a run write one output.

#include "cli/commandline.h"
#include "export/outputname.h"
#include "export/plan.h"
#include "tests/support/recordingbuilder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs Qt data-driven tests: each _data slot fills a table, and the slot of the same name then
// runs once per row. Option rows go through parseCommandLine, and the attributes it parsed go on
// to checkOptions as a form would name them. The other slots write small recordings, hand their
// paths to planRun and compare the refusals and output paths of the planned files. No conversion
// runs: refuseIfTaken is given flags that say which earlier files were written. The slots share
// one temporary directory and keep apart by using different subfolders. The two metatype
// declarations let the enums serve as table columns.
Q_DECLARE_METATYPE(TimeFormat)
Q_DECLARE_METATYPE(OutputFormat)

class TestPlan : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // The name is relative to the temporary directory and may hold subfolders. Pass 0 as startTime
    // for a recording without a start time; the default counts as having one.
    QString write(const QString &name, qint64 startTime = 36000000)
    {
        // No test here compares sample values, so one channel and a short ramp are enough.
        RecordingBuilder b;
        b.channels(1, 0x01).samplePeriod(10).startTime(startTime).ramp(3);
        const QString path = dir.filePath(name);
        // Makes the subfolders of the name; folders that exist already are no error. The write
        // after it stops the whole program on failure, because QVERIFY returns no value and so
        // cannot be used in a function that returns a path.
        QDir().mkpath(QFileInfo(path).path());
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }

private Q_SLOTS:
    // One row per rule. "form": the window can make the same choice and must
    // reach the same answer; "cannot": the window greys what the rule is
    // about, so its names of the same values break nothing.
    void optionRules_data()
    {
        // The order of these columns is the order in which row() streams its values. The args
        // exclude the program name and x.vorun, which the test adds itself.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("form");
        // Converts the message from Latin-1, so keep the texts in the table to that range. A
        // message only has to be the start of the real one.
        const auto row = [](const char *tag, const QStringList &args, const char *message, bool form) {
            QTest::newRow(tag) << args << QString::fromLatin1(message) << form;
        };
        row("header with xlsx", {"--format", "xlsx", "--header"}, "--header applies to --format csv", false);
        row("separator with xlsx", {"--format", "xlsx", "--separator", ";"}, "--separator applies to --format csv", false);
        // Naming the option is enough to break the rule, even with the value it would have by
        // default.
        row("default separator named with mat", {"--format", "mat", "--separator", ","}, "--separator applies to --format csv", false);
        row("decimal comma with h5", {"--format", "h5", "--decimal-comma"}, "--decimal-comma applies to --format csv", false);
        // Without --format the line is for csv, which is why an xlsx option alone is refused.
        row("sheet size with csv", {"--sheet-size", "5"}, "--sheet-size applies to --format xlsx", false);
        row("max sheets with mat", {"--format", "mat", "--max-sheets", "3"}, "--max-sheets applies to --format xlsx", false);
        row("cell names with csv", {"--cell-names"}, "--cell-names applies to --format xlsx", false);
        row("compress with csv", {"--compress"}, "--compress applies to --format h5", false);
        row("compress with mat", {"--format", "mat", "--compress"}, "--compress applies to --format h5", false);
        row("absolute time with mat", {"--format", "mat", "--time", "absolute"}, "--time applies to --format csv or xlsx", false);
        // This line breaks two rules, as --time-zone does not fit h5 either; the one about --time
        // must be reported.
        row("date and time with h5", {"--format", "h5", "--time", "datetime", "--time-zone", "utc"},
            "--time applies to --format csv or xlsx", false);
        // The message must name the option as it was typed, --absolute and not --time.
        row("--absolute with h5", {"--format", "h5", "--absolute"}, "--absolute applies to --format csv or xlsx", false);
        row("time zone with mat", {"--format", "mat", "--time-zone", "utc"}, "--time-zone applies to --format csv or xlsx", false);
        // Here the value counts, not the naming: relative is accepted for mat, while absolute is
        // refused above.
        row("relative time with mat", {"--format", "mat", "--time", "relative"}, "", true);
        row("relative time with h5", {"--format", "h5", "--time", "relative", "--compress"}, "", true);
        row("time zone without date and time", {"--time-zone", "Europe/Kyiv"}, "--time-zone needs --time datetime", false);
        row("time zone with date and time", {"--format", "xlsx", "--time", "datetime", "--time-zone", "Europe/Kyiv"}, "", true);
        row("min-max alone", {"--min-max"}, "--min-max needs --average", false);
        // An average of 0 means no averaging, so --min-max is refused just as if --average were
        // missing.
        row("min-max with average 0", {"--average", "0", "--min-max"}, "--min-max needs --average", false);
        row("min-max with average", {"--format", "mat", "--average", "0.5", "--min-max"}, "", true);
        row("stats of averaged rows", {"--stats", "--average", "0.001"}, "--average cannot go with --stats", false);
        row("stats with a JSON document", {"--stats", "--json", "--start", "2"}, "", true);
        row("plot size without a plot", {"--plot-size", "800x600"}, "--plot-size needs --plot", false);
        row("plot with stats", {"--plot", "a.png", "--stats"}, "--plot cannot go with --info, --stats or --json", false);
        // The test appends x.vorun, so y.vorun makes two recordings.
        row("plot of two recordings", {"--plot", "a.png", "y.vorun"}, "--plot draws one recording", false);
        row("plot with its size", {"--plot", "a.svg", "--plot-size", "800x600", "--start", "1"}, "", true);
        // Only a comma that is named clashes. With --decimal-comma alone, as in the next row, the
        // separator becomes a semicolon and the line is accepted.
        row("comma named with decimal comma", {"--decimal-comma", "--separator", ","},
            "--separator , cannot go with --decimal-comma", false);
        row("decimal comma alone", {"--decimal-comma"}, "", true);
        row("space with date and time, csv", {"--time", "datetime", "--separator", " "},
            "--separator ' ' cannot go with --time datetime", true);
        // The same pair as in the row before, but the format rule must be reported instead of the
        // one about the space. A form with xlsx finds no problem at all.
        row("space with date and time, xlsx", {"--format", "xlsx", "--time", "datetime", "--separator", " "},
            "--separator applies to --format csv", false);
        row("space with time of day", {"--time", "absolute", "--separator", " "}, "", true);
        row("digits with xlsx", {"--format", "xlsx", "--digits", "exact"}, "--digits applies to --format csv", false);
        row("encoding with h5", {"--format", "h5", "--encoding", "utf-8"}, "--encoding applies to --format csv", false);
        row("digits, encoding, comma", {"--digits", "exact", "--encoding", "utf-8", "--decimal-comma"}, "", true);
        row("channels and labels with mat", {"--format", "mat", "--channels", "0,2", "--label", "2=Vcell"}, "", true);
        // No --separator is given, so the comma in the label is the field separator in force.
        row("label with the separator", {"--label", "1=Vcell, Iwe"}, "--label cannot hold the field separator", true);
        // The label is checked against the separator in use, which --decimal-comma has changed to
        // a semicolon; the label a;b would pass with the default comma.
        row("label with the semicolon of a decimal comma", {"--decimal-comma", "--label", "1=a;b"},
            "--label cannot hold the field separator", true);
        row("label with a comma in a workbook", {"--format", "xlsx", "--label", "1=a, b"}, "", true);
        // Channel 1 is labelled but --channels writes only 0 and 2, so its comma never reaches the
        // output and is accepted.
        row("label with the separator of a channel not written", {"--channels", "0,2", "--label", "1=a, b"}, "", true);
        row("xlsx options together", {"--format", "xlsx", "--time", "datetime", "--sheet-size", "5", "--cell-names"}, "", true);
    }
    void optionRules()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(bool, form);
        QCommandLineParser parser;
        // The program name goes first, since QCommandLineParser skips the first argument, and the
        // recording last as a positional one. A new parser for each row keeps options from
        // carrying over.
        const CommandLine c = parseCommandLine(parser, QStringList{"vorun-convert"} + args + QStringList{"x.vorun"});
        if (message.isEmpty()) {
            QCOMPARE(c.error, QString());
            QCOMPARE(int(c.outcome), int(CommandLine::Run));
        } else {
            QCOMPARE(int(c.outcome), int(CommandLine::UsageError));
            QVERIFY2(c.error.startsWith(message), qPrintable(c.error));
        }

        // The same values as a form names them (a refused line keeps the
        // values it was parsed into).
        const Attributes &a = c.options.attributes;
        // The names come from the parsed values, not from args, so the two checks can differ. For
        // --sheet-size 5 with csv the command line is refused, yet the form's names give no
        // problem.
        const vorun::OptionProblem p = vorun::checkOptions(a, vorun::formOptionNames(a));
        // A rule shared with the form must give the same message start there and also have
        // formText set.
        if (form && !message.isEmpty()) {
            QVERIFY(p.formText);
            QVERIFY2(p.text.startsWith(message), qPrintable(p.text));
        } else {
            // Covers two kinds of row: accepted lines, and lines refused only on the command line.
            QVERIFY2(p.ok(), qPrintable(p.text));
        }
    }

    // Absolute times and dates need the start time where the format writes
    // the time as text; MAT and HDF5 keep seconds and take any recording.
    void startTime_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<TimeFormat>("time");
        QTest::addColumn<bool>("startTime");
        QTest::addColumn<bool>("refused");
        // A refusal needs all three: a format with time text, a time other than relative, and no
        // start time. Each accepted row below lacks at least one of them.
        QTest::newRow("csv, time of day, none") << OutputFormat::Csv << TimeFormat::Absolute << false << true;
        QTest::newRow("xlsx, date and time, none") << OutputFormat::Xlsx << TimeFormat::DateTime << false << true;
        QTest::newRow("csv, relative, none") << OutputFormat::Csv << TimeFormat::Relative << false << false;
        QTest::newRow("xlsx, time of day, given") << OutputFormat::Xlsx << TimeFormat::Absolute << true << false;
        QTest::newRow("mat, time of day, none") << OutputFormat::Mat << TimeFormat::Absolute << false << false;
        QTest::newRow("h5, date and time, none") << OutputFormat::H5 << TimeFormat::DateTime << false << false;
    }
    void startTime()
    {
        QFETCH(OutputFormat, format);
        QFETCH(TimeFormat, time);
        QFETCH(bool, startTime);
        QFETCH(bool, refused);
        // The row's tag becomes the file name, so tags must be unique and fit for a file name. The
        // start time is stored as 0 where the row has none.
        const QString path = write(QStringLiteral("start/%1.vorun").arg(QTest::currentDataTag()), startTime ? 36000000 : 0);
        vorun::PlanRequest request;
        request.paths = QStringList{path};
        request.options.format = format;
        request.options.setTimeFormat(time);
        const vorun::RunPlan plan = vorun::planRun(request);
        // QCOMPARE wants both sides of one type, hence the std::size_t around the literal.
        QCOMPARE(plan.files.size(), std::size_t(1));
        const vorun::PlannedFile &f = plan.files[0];
        // Compares the refusal with the flag in both directions, so an accepted row fails if this
        // refusal appears.
        QCOMPARE(f.refusal == vorun::Refusal::NoStartTime, refused);
        if (refused) {
            QCOMPARE(vorun::refusalText(f), QStringLiteral("no start time in this recording"));
            return;
        }
        QCOMPARE(f.output, vorun::outputPathFor(path, format));
        // What the writer is given: seconds where the format has no time text.
        QCOMPARE(f.options.timeFormat(), vorun::formatHasTimeText(format) ? time : TimeFormat::Relative);
        // The request never sets startTime, so a value here was taken from the recording by
        // planRun.
        QCOMPARE(f.options.startTime, startTime ? qint64(36000000) : qint64(0));
    }

    // Two recordings whose outputs are one file, however the paths spell it:
    // the second is refused once the first was written, and may write the
    // output when the first failed.
    void sameOutput_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("outputDir");
        QTest::addColumn<bool>("clash");
        // One path, two planned files: the folder is expanded to run.vorun and run.VORUN, which
        // need a file system that tells letter case apart.
        QTest::newRow("letter case of the suffix") << QStringList{"case"} << "" << true;
        QTest::newRow("a folder and a link to it") << QStringList{"d/x.vorun", "al/x.VORUN"} << "" << true;
        QTest::newRow("a folder and a link to it, as folders") << QStringList{"f1", "f1link"} << "" << true;
        // A repeated path is not dropped; it stays in the plan as a second file that shares the
        // first one's output.
        QTest::newRow("given twice") << QStringList{"d/x.vorun", "d/x.vorun"} << "" << true;
        QTest::newRow("./ and ../ spellings") << QStringList{"d/x.vorun", "d/../d/./x.vorun"} << "" << true;
        // Both folders hold an x.vorun, so a common output folder brings the names together.
        // Without one, in the next row, each output stays beside its recording.
        QTest::newRow("two folders, one output folder") << QStringList{"f1", "f2"} << "out" << true;
        QTest::newRow("two folders, beside each") << QStringList{"f1", "f2"} << "" << false;
        QTest::newRow("two names in one folder") << QStringList{"d/x.vorun", "d/y.vorun"} << "" << false;
    }
    void sameOutput()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, outputDir);
        QFETCH(bool, clash);
        // The fixtures are made on the first row that runs and reused by the rest, since the
        // directory lives as long as the test object. A link cannot be created twice under one
        // name.
        if (!QFileInfo::exists(dir.filePath(QStringLiteral("al")))) {
            write(QStringLiteral("case/run.vorun"));
            write(QStringLiteral("case/run.VORUN"));
            write(QStringLiteral("d/x.vorun"));
            write(QStringLiteral("d/x.VORUN"));
            write(QStringLiteral("d/y.vorun"));
            write(QStringLiteral("f1/x.vorun"));
            write(QStringLiteral("f2/x.vorun"));
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
            // The existing folder comes first and the name of the new link second.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("d")), dir.filePath(QStringLiteral("al"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("f1")), dir.filePath(QStringLiteral("f1link"))));
        }
        vorun::PlanRequest request;
        for (const QString &p : paths)
            request.paths << dir.filePath(p);
        if (!outputDir.isEmpty())
            request.outputDir = dir.filePath(outputDir);
        // Not const, because refuseIfTaken records the refusal in the planned file.
        vorun::RunPlan plan = vorun::planRun(request);
        QCOMPARE(plan.files.size(), std::size_t(2));
        // sameOutputAs is the index of an earlier file with the same output, or -1 for none, so
        // the first file always has -1.
        QCOMPARE(plan.files[0].sameOutputAs, -1);
        QCOMPARE(plan.files[1].sameOutputAs, clash ? 0 : -1);
        // Element i of the list tells whether file i was written. The failed case is asked first,
        // while the second file is still unrefused; the call with true then sets the refusal whose
        // text is checked.
        QVERIFY(!plan.refuseIfTaken(1, {false}));
        QCOMPARE(plan.files[1].refusal, vorun::Refusal::None);
        QCOMPARE(plan.refuseIfTaken(1, {true}), clash);
        if (clash)
            QCOMPARE(vorun::refusalText(plan.files[1]),
                     plan.files[1].output + QStringLiteral(" was already written from another recording in this run"));
    }

    // A recording of the run named as another's output (a recording kept
    // under a .csv or .h5 name) is never replaced, before or after it is
    // read; an earlier output that is no recording may be replaced; the
    // recording's own output name is the conversion's refusal.
    void outputIsAnotherRecording_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("outputDir");
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<int>("refused"); // index of the refused file, -1: none
        // File 1, p.vorun, would be written to p.csv, which is file 0. File 0's own output is also
        // p.csv, but that must not count as this refusal.
        QTest::newRow("read before") << QStringList{"rr/p.csv", "rr/p.vorun"} << "" << OutputFormat::Csv << 1;
        QTest::newRow("read after") << QStringList{"rr/p.vorun", "rr/p.csv"} << "" << OutputFormat::Csv << 0;
        QTest::newRow("through a link") << QStringList{"rr/p.vorun", "rrlink/p.csv"} << "" << OutputFormat::Csv << 0;
        // The output folder is given with a trailing slash, and q.vorun still has to be matched
        // with rr/out/q.h5.
        QTest::newRow("in the output folder") << QStringList{"rr/q.vorun", "rr/out/q.h5"} << "rr/out/" << OutputFormat::H5 << 0;
        // With Mat the outputs no longer bear the name p.csv, so neither file is refused.
        QTest::newRow("another format") << QStringList{"rr/p.vorun", "rr/p.csv"} << "" << OutputFormat::Mat << -1;
        // run.* after a first conversion: the earlier output is no recording.
        QTest::newRow("an earlier output") << QStringList{"rr/o.csv", "rr/o.vorun"} << "" << OutputFormat::Csv << -1;
    }
    void outputIsAnotherRecording()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, outputDir);
        QFETCH(OutputFormat, format);
        QFETCH(int, refused);
        // The link is created last, so its presence shows that the other fixtures are in place.
        if (!QFileInfo::exists(dir.filePath(QStringLiteral("rrlink")))) {
            for (const char *name : {"rr/p.csv", "rr/p.vorun", "rr/q.vorun", "rr/out/q.h5", "rr/o.vorun"})
                write(QLatin1String(name));
            QFile text(dir.filePath(QStringLiteral("rr/o.csv")));
            // Plain text under the .csv name makes o.csv an output and not a recording. The file
            // is closed, and its text flushed, when it goes out of scope before the plan is made.
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("0.0000, 1.0000\n") > 0);
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("rr")), dir.filePath(QStringLiteral("rrlink"))));
        }
        vorun::PlanRequest request;
        for (const QString &p : paths)
            request.paths << dir.filePath(p);
        if (!outputDir.isEmpty())
            request.outputDir = dir.filePath(outputDir);
        request.options.format = format;
        const vorun::RunPlan plan = vorun::planRun(request);
        QCOMPARE(plan.files.size(), std::size_t(2));
        // Both files are checked, so a refusal on the wrong one fails as well. The text must name
        // the other path as the request spelled it, through the link where one was used.
        for (int i = 0; i < 2; ++i) {
            const vorun::PlannedFile &f = plan.files[std::size_t(i)];
            QCOMPARE(f.refusal == vorun::Refusal::ReplacesRecording, i == refused);
            if (i == refused)
                QCOMPARE(vorun::refusalText(f), QStringLiteral("the output would replace %1, a recording of this run")
                                                    .arg(request.paths[1 - i]));
        }
    }

    // The first written of three with one output takes it, even after one
    // that failed.
    void sameOutputChain()
    {
        // One path three times gives three planned files with a single output.
        const QString path = write(QStringLiteral("chain/x.vorun"));
        vorun::PlanRequest request;
        request.paths = QStringList{path, path, path};
        vorun::RunPlan plan = vorun::planRun(request);
        QVERIFY(!plan.refuseIfTaken(1, {false}));
        // File 0 failed and file 1 was written, so file 2 must be refused because of file 1.
        // Looking only at the first file with that output would miss this.
        QVERIFY(plan.refuseIfTaken(2, {false, true}));
        QVERIFY(plan.refuseIfTaken(2, {true, false}));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlan)
#include "tst_plan.moc"
