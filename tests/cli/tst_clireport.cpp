// vorun-convert's answers for people and for scripts: --stats as text,
// --info, --stats and a conversion as one JSON document read back by
// python3's json and by jq, the same facts in both forms; --plot images
// read back by the toolkit, rsvg-convert and pdftoppm.

#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// What one finished program left behind. An exitCode of -1 stands for a crash as well as for the
// unset value; the tests expect 0, 1 or 2, so -1 can't pass as an answer.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs a program to its end and collects both streams. The arguments go over as a list without a
// shell, so paths with spaces need no quoting.
Run run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    // Closing stdin gives the child its end of file. Python's json.load and jq read until then,
    // and without it they would wait until the time limit below.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    Run r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

Run convert(const QStringList &args) { return run(QStringLiteral(VORUN_CONVERT), args); }

// Runs a Python check on `input` (the document on stdin); it prints "ok".
void python(const QByteArray &code, const QByteArray &input, const QStringList &args = {})
{
    // What follows the code after -c reaches the script as sys.argv[1] and up. The script has to
    // print "ok" as well as exit with 0, so one that ends early without an error fails too. A
    // failed check here returns from this helper alone: the test is marked as failed, but the
    // caller's next lines still run.
    const Run r = run(QStringLiteral(VORUN_PYTHON), QStringList{QStringLiteral("-c"), QString::fromUtf8(code)} + args, input);
    QVERIFY2(r.exitCode == 0 && r.out.trimmed() == "ok", (r.err + r.out).constData());
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Each test builds its recording in a subfolder of the one temporary directory, runs the real
// vorun-convert as a separate process and checks its exit code, streams and files. Slots ending in
// _data fill the table for the slot of the same name, which runs once per row.
class TestCliReport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Channels 0 and 2 at 1 kHz: a NaN and an infinity among plain values.
    QString fixture(const QString &name)
    {
        RecordingBuilder b;
        // The mask 0x05 has bits 0 and 2 set, hence channels 0 and 2. The period of 10 comes back
        // as 0.001 s in --info, so it must agree with the 0.001 s step of the records below. The
        // start time is in milliseconds since 1970 and comes back as 2023-11-14T22:13:20.000Z.
        b.channels(2, 0x05).samplePeriod(10).startTime(1700000000000);
        // The expected figures in the tests below are worked out from these ten values, so a
        // change here means new numbers there.
        const double ch0[] = {1.0, 2.0, kNaN, 5.0, 0.5};
        const double ch2[] = {-1.0, -kInf, 3.0, 3.0, 3.0};
        for (int i = 0; i < 5; ++i)
            b.record(i * 0.001, {ch0[i], ch2[i]});
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        // QVERIFY can't be used here, since it returns without a value and this function returns a
        // QString; qFatal ends the whole test program instead.
        if (!b.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }

private Q_SLOTS:
    void statsText()
    {
        const QString path = fixture(QStringLiteral("text/a.vorun"));
        const Run r = convert({QStringLiteral("--stats"), QStringLiteral("--quiet"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        // Channel 0 keeps 1, 2, 5 and 0.5. Their sum 8.5 over 4 gives the mean 2.125; the squares
        // sum to 30.25, over 4 that is 7.5625, whose root is 2.75. The SD divides by 4 too, not by
        // 3: the root of 7.5625 - 4.515625. The charge is 8.5 µA times 0.001 s. A NaN is left out
        // of the count, while an infinity stays in it and carries through to the mean, RMS and SD.
        QCOMPARE(QString::fromUtf8(r.out),
                 QStringLiteral("Range: 5 records from 0 s to 0.004 s\n"
                                "Channel 0, µA: 4 values (1 NaN left out)\n"
                                "  Minimum: 0.5\n  Maximum: 5\n  Mean: 2.125\n"
                                "  RMS: 2.75\n  SD: 1.7455300054711176\n"
                                "  Charge: 0.0085 µC\n"
                                "Channel 2, V: 5 values (1 infinite)\n"
                                "  Minimum: -inf\n  Maximum: 3\n  Mean: -inf\n  RMS: inf\n  SD: nan\n"));
        // With --stats the recording is read but not converted, so no CSV may appear beside it.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("text/a.csv"))));
        // The range of the options: the last three records.
        const Run tail = convert({QStringLiteral("--stats"), QStringLiteral("--quiet"), QStringLiteral("--start"),
                                  QStringLiteral("0"), QStringLiteral("--length"), QStringLiteral("0"), path});
        // A length of 0 from 0 s selects nothing, not even the record at 0 s. That is an error
        // with exit code 1, not a set of empty statistics.
        QCOMPARE(tail.exitCode, 1);
        QVERIFY2(tail.err.endsWith("a.vorun: The range holds no records\n"), tail.err.constData());
    }

    // Each JSON document parses, holds the names the schema gives, and the
    // same facts as the text form of the same run.
    void jsonDocuments_data()
    {
        QTest::addColumn<QStringList>("args");
        // A piece of Python that jsonDocuments() puts after its own opening lines. It can rely on
        // sys, on d for the whole document and on f for its first file, and finds the text form of
        // the same run at sys.argv[1]. Its lines start at the left margin because Python counts
        // indentation.
        QTest::addColumn<QByteArray>("check");
        // JSON has no infinity or NaN, so such figures are null there, and neg_inf_count tells
        // what happened. The script reads the text form back by its layout: a "Channel" line opens
        // a channel, an indented line is a name and a value. Taking the first word drops the unit
        // ("0.0085 µC" gives 0.0085), and float() also takes "-inf" and "nan". A null then has to
        // meet a non-finite number, and other values must be exactly equal.
        QTest::newRow("--stats") << QStringList{QStringLiteral("--stats")} << QByteArray(R"(
s = f["stats"]
assert [c["channel"] for c in s] == [0, 2]
assert (s[0]["count"], s[0]["nan_count"], s[0]["mean"], s[0]["charge_uc"]) == (4, 1, 2.125, 0.0085)
assert s[1]["min"] is None and s[1]["neg_inf_count"] == 1 and s[1]["sd"] is None and "charge_uc" not in s[1]
assert f["range"] == {"first_time": 0, "last_time": 0.004, "record_count": 5}
import math
chans = []
for l in open(sys.argv[1], encoding="utf-8"):
    if l.startswith("Channel"):
        chans.append({})
    elif l.startswith("  "):
        k, v = l.strip().split(": ")
        chans[-1][k] = float(v.split()[0])
names = {"Minimum": "min", "Maximum": "max", "Mean": "mean", "RMS": "rms", "SD": "sd", "Charge": "charge_uc"}
assert len(chans) == 2 and len(chans[0]) == 6
for c, t in zip(s, chans):
    for k, v in t.items():
        j = c[names[k]]
        assert (j is None and not math.isfinite(v)) or j == v, (k, v, j)
)");
        // Channel 2 is a voltage, so it has no charge; channel 0 has to be missing from both
        // forms.
        QTest::newRow("--stats of chosen channels") << QStringList{QStringLiteral("--stats"), QStringLiteral("--channels"), QStringLiteral("2")}
                                                    << QByteArray(R"(
s = f["stats"]
assert [c["channel"] for c in s] == [2] and "charge_uc" not in s[0] and s[0]["neg_inf_count"] == 1, s
text = open(sys.argv[1], encoding="utf-8").read()
assert "Channel 2, V: 5 values" in text and "Channel 0" not in text
)");
        // The summary is compared whole, so an added or renamed field fails here too. The rate of
        // 1000 is 1 / 0.001 s, and the duration runs from the first record to the last: four steps
        // of 0.001 s, not five.
        QTest::newRow("--info") << QStringList{QStringLiteral("--info")} << QByteArray(R"(
m = f["summary"]
assert m == {"version": 2, "start_time": "2023-11-14T22:13:20.000Z", "duration": 0.004, "channel_count": 2,
             "channels": [0, 2], "units": ["µA", "V"], "sample_period": 0.001, "sample_rate": 1000,
             "record_count": 5, "trailing_bytes": 0}, m
assert f["estimate"]["rows"] == 5 and f["estimate"]["complete"] is True
text = open(sys.argv[1]).read()
assert "Channels: 2" in text and "Duration: 0.004 sec" in text
)");
        // Compressed columns: the size is the one before compression.
        QTest::newRow("--info, compressed") << QStringList{QStringLiteral("--info"), QStringLiteral("--format"),
                                                            QStringLiteral("h5"), QStringLiteral("--compress")}
                                            << QByteArray(R"(
e = f["estimate"]
assert e["rows"] == 5 and e["bytes"] == 5 * 3 * 8 and e["before_compression"] is True, e
assert "before compression" in open(sys.argv[1]).read()
)");
        // The reported size is checked against the file on disk. The test runs the conversion
        // twice on one recording, and the document describes the second run.
        QTest::newRow("a conversion") << QStringList{QStringLiteral("--header")} << QByteArray(R"(
assert f["output"].endswith(".csv") and f["rows"] == 5
import os
assert f["size"] == os.path.getsize(f["output"]) and f["notes"] == []
)");
    }

    void jsonDocuments()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, check);
        const QString folder = dir.filePath(QStringLiteral("json-%1").arg(QTest::currentDataTag()));
        // This also creates the folder named above, so it has to come before text.txt is opened
        // there. Both names are made from the row's tag and must stay alike.
        const QString path = fixture(QStringLiteral("json-%1/a.vorun").arg(QTest::currentDataTag()));
        const Run text = convert(args + QStringList{QStringLiteral("--quiet"), path});
        QCOMPARE(text.exitCode, 0);
        // The script's stdin already carries the JSON document, so the text form goes to it
        // through a file.
        QFile textFile(folder + QStringLiteral("/text.txt"));
        QVERIFY(textFile.open(QIODevice::WriteOnly));
        textFile.write(text.out);
        textFile.close();
        const Run json = convert(args + QStringList{QStringLiteral("--json"), QStringLiteral("--quiet"), path});
        QCOMPARE(json.exitCode, 0);
        python("import json, sys\nd = json.load(sys.stdin)\nf = d['files'][0]\n"
               "assert d['program'] == 'vorun-convert' and f['error'] is None and f['path'].endswith('a.vorun')\n"
               + check + "\nprint('ok')",
               json.out, {textFile.fileName()});
        // jq reads it too, and sees numbers as numbers.
        const Run jq = run(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral(".files[0] | (.error == null) and ([.. | numbers] | length > 0)")}, json.out);
        // With -e, jq exits with 0 only if its last output is neither false nor null, so the exit
        // code carries the result of the filter.
        QVERIFY2(jq.exitCode == 0, (jq.err + jq.out).constData());
    }

    // A run with a failure: exit status 1 as without --json, the failure in
    // the file's entry, and nothing but the document on stdout.
    void jsonFailure()
    {
        // The fixture creates the "mixed" folder, which the broken file beside it needs.
        const QString good = fixture(QStringLiteral("mixed/a.vorun"));
        QFile bad(dir.filePath(QStringLiteral("mixed/b.vorun")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a recording");
        bad.close();
        for (const QStringList &mode : {QStringList(), QStringList{QStringLiteral("--stats")}}) {
            // The folder is given instead of the files, so one run meets both recordings. The good
            // one must still succeed, while the broken one sets the exit code for the run.
            const Run r = convert(mode + QStringList{QStringLiteral("--json"), QFileInfo(good).path()});
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains("b.vorun: "), r.err.constData());
            // Unpacking into a and b fails unless there are exactly two entries, and it fixes
            // their order: a.vorun first, then b.vorun.
            python("import json, sys\nd = json.load(sys.stdin)\na, b = d['files']\n"
                   "assert a['error'] is None and b['error']['code'] == 9 and b['error']['message']\n"
                   "assert 'summary' not in b\nprint('ok')",
                   r.out);
            const Run jq = run(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral(".files[1].error.code == 9")}, r.out);
            QVERIFY2(jq.exitCode == 0, (jq.err + jq.out).constData());
        }
    }

    // Each format is drawn at the size asked (96 dpi), in the preview's
    // colours, and read back by a reader of its own.
    void plotImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("toPng"); // the reader's command, {} for a PNG
        QTest::newRow("png") << QStringLiteral("a.png") << QStringList();
        // The capital suffix checks that the format is chosen without regard to case.
        QTest::newRow("svg") << QStringLiteral("a.SVG") << QStringList{QStringLiteral("rsvg-convert"), QStringLiteral("-o")};
        // A PDF is measured in points, 72 to the inch, so the reader has to draw it at 96 dpi to
        // get back the 640 by 360 pixels asked for. -singlefile keeps a page number out of the
        // output's name.
        QTest::newRow("pdf") << QStringLiteral("a.pdf") << QStringList{QStringLiteral("pdftoppm"), QStringLiteral("-png"),
                                                                        QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-singlefile")};
    }

    void plotImages()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, toPng);
        const QString folder = dir.filePath(QStringLiteral("plot-%1").arg(QTest::currentDataTag()));
        const QString path = fixture(QStringLiteral("plot-%1/r.vorun").arg(QTest::currentDataTag()));
        const QString image = folder + QLatin1Char('/') + name;
        const Run r = convert({QStringLiteral("--plot"), image, QStringLiteral("--plot-size"), QStringLiteral("640x360"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        // Without --quiet, the path of the image is the one line on stdout.
        QCOMPARE(r.out, image.toUtf8() + '\n');
        QString png = image;
        if (!toPng.isEmpty()) {
            png = folder + QStringLiteral("/back.png");
            QStringList args = toPng.mid(1);
            // The two readers take their arguments differently. rsvg-convert wants the output
            // right after -o, then the input; pdftoppm wants the input, then a name without
            // suffix, to which it adds ".png" itself. Both end up writing back.png.
            if (toPng[0] == QLatin1String("pdftoppm"))
                args << image << folder + QStringLiteral("/back");
            else
                args << png << image;
            const Run back = run(toPng[0], args);
            QVERIFY2(back.exitCode == 0, back.err.constData());
        }
        const QImage img(png);
        // An image that could not be loaded has the size 0x0, so this catches an unreadable file
        // as well as a wrong size.
        QCOMPARE(img.size(), QSize(640, 360));
        // The current's blue and the voltage's green are drawn.
        int blue = 0, green = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Adds 1 if the three channel differences sum to less than 40, which lets slightly
                // blended edges count. The colour (40, 125, 185) is 9 + 6 + 5 = 20 away and
                // counts; white is 224 + 136 + 75 = 435 away. The blue and the green are 190
                // apart, so no pixel can count as both.
                blue += qAbs(c.red() - 31) + qAbs(c.green() - 119) + qAbs(c.blue() - 180) < 40;
                green += qAbs(c.red() - 44) + qAbs(c.green() - 160) + qAbs(c.blue() - 44) < 40;
            }
        QVERIFY2(blue > 20 && green > 20, qPrintable(QStringLiteral("blue %1, green %2").arg(blue).arg(green)));
    }

    // A dense recording fills every pixel column of the image between its
    // extremes: the curves are drawn for the image's own columns, not the
    // widget's (a mismatch leaves white hairlines).
    void plotDense()
    {
        const QString path = dir.filePath(QStringLiteral("dense.vorun"));
        QVERIFY(writeSyntheticRecording(path, 100000, 1, 0x01, 1, 0));
        const QString image = dir.filePath(QStringLiteral("dense.png"));
        QCOMPARE(convert({QStringLiteral("--plot"), image, QStringLiteral("--plot-size"), QStringLiteral("900x400"),
                          QStringLiteral("--quiet"), path}).exitCode, 0);
        const QImage img(image);
        // One row at half height is enough, as the curve should cover it in each column. At 900
        // pixels wide the loop goes from 150 to 749 and leaves out the outer sixths.
        const int y = img.height() / 2;
        for (int x = img.width() / 6; x < img.width() * 5 / 6; ++x) {
            const QColor c = img.pixelColor(x, y);
            QVERIFY2(qAbs(c.red() - 31) + qAbs(c.green() - 119) + qAbs(c.blue() - 180) < 40,
                     qPrintable(QStringLiteral("x = %1: %2").arg(x).arg(c.name())));
        }
    }

    // Bad plots: refused options (exit 2) and failed drawings (exit 1)
    // that leave an earlier image as it was.
    void plotFailures_data()
    {
        // IMAGE, REC and MISSING are placeholders that plotFailures() replaces with real paths.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The placeholder becomes a path ending in "earlier.png.jpg", so the last suffix is the
        // one that decides.
        QTest::newRow("other suffix") << QStringList{"--plot", "IMAGE.jpg"} << 2 << "--plot takes a file name ending in .png, .svg or .pdf";
        QTest::newRow("tiny size") << QStringList{"--plot", "IMAGE", "--plot-size", "10x10"} << 2 << "--plot-size takes WIDTHxHEIGHT";
        QTest::newRow("size without x") << QStringList{"--plot", "IMAGE", "--plot-size", "800"} << 2 << "--plot-size takes WIDTHxHEIGHT";
        // The test appends the recording to each row's arguments, so REC makes it the second one;
        // naming the same file twice still counts as two.
        QTest::newRow("two recordings") << QStringList{"--plot", "IMAGE", "REC"} << 2 << "--plot draws one recording";
        QTest::newRow("with stats") << QStringList{"--plot", "IMAGE", "--stats"} << 2 << "--plot cannot go with";
        // The last record is at 0.004 s, so a start of 5 s is well formed but can't be met by this
        // recording: exit code 1, not 2.
        QTest::newRow("start past the end") << QStringList{"--plot", "IMAGE", "--start", "5"} << 1 << "lies past the last record";
        QTest::newRow("no such folder") << QStringList{"--plot", "MISSING/a.png"} << 1 << "Can't create output file";
    }

    void plotFailures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString path = fixture(QStringLiteral("plotbad/r.vorun"));
        const QString image = dir.filePath(QStringLiteral("plotbad/earlier.png"));
        QFile earlier(image);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // These bytes are no real image; they only have to be found unchanged at the end.
        earlier.write("earlier");
        earlier.close();
        for (QString &a : args)
            a.replace(QLatin1String("IMAGE"), image).replace(QLatin1String("REC"), path)
                .replace(QLatin1String("MISSING"), dir.filePath(QStringLiteral("none")));
        const Run r = convert(args + QStringList{path});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        // The image's path is printed after a successful plot, so a failed one must leave stdout
        // empty.
        QVERIFY(r.out.isEmpty());
        QFile back(image);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("earlier"));
    }
};

// No GUI application is needed here: QImage loads and reads pixels without one, and vorun-convert
// runs in its own process.
QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_clireport.moc"
