// The conversion driver and batch conversion, run through the window with
// the dialogs answered by timers.

#include "appfixture.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Root writes into any folder whatever its mode; without the override
// capability it obeys the mode as any user does. Dropped for the rest of the
// process (the files of the test are all its own).
bool obeyFileModes()
{
    // A pid of 0 means the calling thread. The call goes through syscall() with the kernel's own
    // structures, so the test needs no capability library.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads its capability bits over two 32-bit words per set, so the
    // kernel fills two elements; a single one would be overrun. capget comes first so that capset
    // hands back the other capabilities as they were.
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (unsigned cap : {unsigned(CAP_DAC_OVERRIDE), unsigned(CAP_DAC_READ_SEARCH)}) {
        // The word is cap / 32 and the bit cap % 32: CAP_DAC_OVERRIDE is 1, so it clears mask 0x2
        // in data[0]. Clearing the permitted set as well keeps the thread from raising the
        // capability again.
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// Qt Test calls the private slots in turn, with init() and cleanup() around each data row, so
// every row starts with an empty folder and default options. A slot ending in _data supplies the
// rows for the slot it is named after. Most cases build recordings, set the window's widgets by
// object name, run a conversion that returns only when it is over, and then compare the status
// text with the files left in the folder.
class TestDriver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void csvRun_data();
    void csvRun();
    void controlsDuringRun();
    void failures_data();
    void failures();
    void xlsxRun();
    void diagnosticsOnlyWhenAsked();
    void emptyRange_data();
    void emptyRange();
    void sheetLimitNote();
    void stampStopNote();
    void cancel_data();
    void cancel();
    void cancelWhileSaving_data();
    void cancelWhileSaving();
    void exitOrCloseDuringRun_data();
    void exitOrCloseDuringRun();
    void batch();
    void batchNotes();
    void escapeInBatch();
    void stopBatch_data();
    void stopBatch();
    void batchCancelledOrEmpty();
    void batchNeedsStartTime_data();
    void batchNeedsStartTime();
    void batchSameOutput();
    void batchChannels();
    void formRules_data();
    void formRules();
    void batchFolderDialog_data();
    void batchFolderDialog();
    void outputFolder_data();
    void outputFolder();
    void exitDuringBatch();

private:
    // Owned by the running case: init() creates it and cleanup() deletes it, so path() and files()
    // may be used only between the two.
    QTemporaryDir *dir = nullptr;
    QString path(const QString &name) const { return dir->filePath(name); }
    // Lists hidden files too, so a temporary file left behind under a dot name makes a comparison
    // fail. Folders are not listed. The order is by name with capitals first: "A.vorun",
    // "b.vorun", "c.VORUN", "c.csv".
    QStringList files() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // An earlier output that a run must replace or leave as it is.
    static bool writeEarlier(const QString &file)
    {
        QFile f(file);
        // Seven letters and the newline make the 8 bytes that write() must report. The file is
        // flushed and closed when f goes out of scope, before the caller starts a run.
        return f.open(QIODevice::WriteOnly) && f.write("earlier\n") == 8;
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        // The marker tells a file that cannot be opened from an empty one, so a comparison with
        // expected contents fails with a readable reason.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

void TestDriver::init()
{
    // Must come before the case constructs its MainWindow, which reads the stored options;
    // otherwise a format or sheet limit chosen in one case would carry over into the next.
    forgetSettings();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

void TestDriver::cleanup()
{
    flushDeferredDeletes();
    // Deleting the QTemporaryDir removes the folder with all its contents, which takes write
    // permission on its sub-folders; outputFolder() restores that at its end.
    delete dir;
    dir = nullptr;
}

void TestDriver::csvRun_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("firstLines");
    QTest::newRow("plain") << "run.vorun" << "run.csv" << false << ","
                           << QByteArray("0.0000, 1.5000, -2.2500, 3.0000\n0.0001, 1.5010, -2.2490, 3.0010\n");
    // Only the last suffix gives way to the new one: run.1.vorun becomes run.1.csv, not run.csv.
    // In the expected header the literal is split after \xb5 because A is a hex digit too and
    // would be read as part of the escape. The micro sign is a single byte here, not the two of
    // UTF-8.
    QTest::newRow("header, semicolon, two dots")
        << "run.1.vorun" << "run.1.csv" << true << ";"
        << QByteArray("Time:sec; #0:\xb5" "A; #1:V; #2:V\n0.0000; 1.5000; -2.2500; 3.0000\n");
    // The status label shows rich text, so a name with & and angle brackets has to arrive there
    // escaped, while the file on disk keeps the raw characters.
    QTest::newRow("markup in the name") << "R&D <2>.vorun" << "R&D <2>.csv" << false << ","
                                        << QByteArray("0.0000, 1.5000, -2.2500, 3.0000\n");
}

void TestDriver::csvRun()
{
    QFETCH(QString, recording);
    QFETCH(QString, output);
    QFETCH(bool, header);
    QFETCH(QString, separator);
    QFETCH(QByteArray, firstLines);
    RecordingBuilder b;
    // The values step by 0.001 per record, so record 1 is 0.0001, 1.5010, -2.2490, 3.0010, the
    // second line of the "plain" row. 2500 records are enough for the run to process events on its
    // way, which the watcher below depends on.
    for (int i = 0; i < 2500; ++i)
        b.record(i * 1e-4, {1.5 + i * 0.001, -2.25 + i * 0.001, 3.0 + i * 0.001});
    QVERIFY(b.writeTo(path(recording)));
    // With an older file at the target, the checks on the text also prove that it was replaced and
    // not appended to.
    QVERIFY(writeEarlier(path(output)));

    MainWindow w;
    QList<QUrl> opened;
    // Stands in for the desktop's file manager: the folder asked for is recorded, and nothing is
    // opened.
    w.setFolderOpener([&](const QUrl &u) { opened << u; return true; });
    child<QLineEdit>(w, "lineEditName")->setText(path(recording));
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(header);
    child<QLineEdit>(w, "lineEditSeparator")->setText(separator);
    QStringList labels;
    {
        // The watcher lives in a block of its own so that its timer is gone before the checks. It
        // sees the same dialog many times, so each text is noted once, in the order of its first
        // appearance.
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!labels.contains(d->labelText()))
                labels << d->labelText();
        });
        // The click returns only after the conversion has ended; events are processed from inside
        // the run, and that is when the watcher gets its turns.
        child<QPushButton>(w, "pushButtonStart")->click();
    }
    // A CSV is written during the pass itself, so no "Saving..." stage may show up, unlike in
    // xlsxRun().
    QCOMPARE(labels, QStringList{"Converting..."});
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path(output).toHtmlEscaped()));
    QCOMPARE(w.errorCode, 0);
    const QByteArray text = read(path(output));
    QVERIFY2(text.startsWith(firstLines), text.left(200).constData());
    // One line per record, plus one for the header when it is on: 2500 or 2501. This also requires
    // the last line to end with a newline.
    QCOMPARE(text.count('\n'), 2500 + (header ? 1 : 0));
    // The exact list shows that the run leaves no temporary file beside its output.
    QCOMPARE(files(), (QStringList{output, recording}));
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());

    // After a successful single run, a click on the status opens the folder of the output, not the
    // output itself.
    QTest::mouseRelease(child<QLabel>(w, "labelStatus"), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir->path())});
}

void TestDriver::controlsDuringRun()
{
    QVERIFY(writeRamp(path("rec.vorun"), 3000));
    QVERIFY(writeRamp(path("other.vorun"), 3));
    MainWindow w;
    auto *name = child<QLineEdit>(w, "lineEditName");
    name->setText(path("rec.vorun"));
    // These are the controls that could start another run or change the input or options of the
    // current one. The list is checked twice: disabled inside the run, enabled again after it.
    const char *const locked[] = {"pushButtonStart", "pushButtonBatch", "toolButton", "toolButtonSettings"};
    int checks = 0;
    bool dropTaken = true;
    {
        // A failed QVERIFY in here leaves only the lambda, not the test function, but Qt Test
        // still records the failure and the case ends as failed.
        DialogWatcher watcher([&](QProgressDialog *) {
            for (const char *n : locked)
                QVERIFY2(!w.findChild<QWidget *>(n)->isEnabled(), n);
            QVERIFY(w.isBusy());
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path("other.vorun"))});
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            // sendEvent() delivers at once, so the event and its mime data may live on the stack
            // and the verdict can be read on the next line.
            QApplication::sendEvent(name, &drop);
            dropTaken = dropTaken && drop.isAccepted();
            // A second run while one runs is refused.
            QString again = path("rec.vorun"), label = QStringLiteral("again");
            // The two strings are named variables, set up just above, because startConversion() is
            // handed them as lvalues. The call has to return false without disturbing the run in
            // progress, whose result is checked below.
            QVERIFY(!w.startConversion(again, label));
            ++checks;
        });
        w.on_start();
    }
    // Without at least one pass through the watcher, the checks inside it would prove nothing.
    QVERIFY(checks > 0);
    QVERIFY(!dropTaken);
    // The name still being rec.vorun shows that the drop of other.vorun did not reach the field,
    // and the green path below that the first run finished as if nothing had interfered.
    QCOMPARE(name->text(), path("rec.vorun"));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("rec.csv")));
    for (const char *n : locked)
        QVERIFY2(w.findChild<QWidget *>(n)->isEnabled(), n);
    QVERIFY(!w.isBusy());
}

void TestDriver::failures_data()
{
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<QString>("recording");
    // Carries more than a version: from 0 up it is the version written to the file, while a
    // negative value picks another defect that failures() builds: -4 too many channels, -5 a
    // sample period of 0, -6 a file cut short.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("blocker"); // a folder where the output goes
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Each of the six defects is run for both formats, which makes twelve rows. Code and message
    // must not depend on the format.
    for (bool xlsx : {false, true}) {
        const char *f = xlsx ? "xlsx: " : "csv: ";
        QTest::addRow("%swrong version", f) << xlsx << "rec.vorun" << 3 << "" << 1 << "Wrong file version";
        QTest::addRow("%stoo many channels", f) << xlsx << "rec.vorun" << -4 << "" << 11 << "Wrong number of channels";
        QTest::addRow("%ssample period 0", f) << xlsx << "rec.vorun" << -5 << "" << 10
                                              << "Internal file error: the sample period is 0";
        QTest::addRow("%sshorter than a header", f) << xlsx << "rec.vorun" << -6 << "" << 9
                                                    << "File mapping error: the file holds 300 bytes, less than a recording's 512-byte header";
        // The recording is itself named with the output's extension, so the path derived for the
        // output is the recording's own. The version is a good one: the name alone causes the
        // refusal.
        QTest::addRow("%soutput would be the recording", f) << xlsx << (xlsx ? "rec.xlsx" : "rec.csv") << 2 << "" << 3
                                                            << "Can't create output file: the output would replace the recording";
        // No file can replace a folder: refused before any conversion work.
        QTest::addRow("%starget is a folder", f) << xlsx << "rec.vorun" << 2 << (xlsx ? "rec.xlsx" : "rec.csv") << 3
                                                 << "Can't create output file: a folder has the output's name";
    }
}

void TestDriver::failures()
{
    QFETCH(bool, xlsx);
    QFETCH(QString, recording);
    QFETCH(int, version);
    QFETCH(QString, blocker);
    QFETCH(int, code);
    QFETCH(QString, message);
    RecordingBuilder b;
    // -6 matches none of these branches: the builder keeps its defaults, and the finished file is
    // cut further down.
    if (version == -4)
        b.channels(4, 0x0f); // refused header
    else if (version == -5)
        b.samplePeriod(0);
    else if (version >= 0)
        b.version(version);
    QVERIFY(b.ramp(10).writeTo(path(recording)));
    // Cut after writing, because the builder produces whole files: 300 bytes are left, fewer than
    // the 512 of the header, and the message quotes both numbers.
    if (version == -6)
        QVERIFY(QFile::resize(path(recording), 300));
    if (!blocker.isEmpty())
        QVERIFY(QDir(dir->path()).mkdir(blocker));
    // Taken before the run, so the comparison at the end shows that a refused conversion left the
    // recording byte for byte as it was. That matters most where the output has the recording's
    // name.
    const QByteArray before = read(path(recording));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path(recording));
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    w.on_start();
    QCOMPARE(w.errorCode, code);
    QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Oops! Something went wrong. %1</font>").arg(message.toHtmlEscaped()));
    QStringList expected{recording};
    if (!blocker.isEmpty()) {
        expected << blocker;
        // The listing is sorted by name, and the blocking folder may belong on either side:
        // rec.csv comes before rec.vorun, rec.xlsx after it.
        expected.sort();
        QVERIFY(QDir(path(blocker)).isEmpty());
    }
    // Uses its own listing instead of files(), since that leaves out folders and the blocking one
    // has to be counted here. Any partial output, hidden or not, would show up as an extra entry.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    QCOMPARE(read(path(recording)), before);
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
}

void TestDriver::xlsxRun()
{
    // The inner dot again checks that only the last suffix is replaced, this time for a workbook:
    // run.2.vorun becomes run.2.xlsx.
    QVERIFY(writeRamp(path("run.2.vorun"), 2500));
    MainWindow w;
    QList<QUrl> opened;
    w.setFolderOpener([&](const QUrl &u) { opened << u; return true; });
    child<QLineEdit>(w, "lineEditName")->setText(path("run.2.vorun"));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    QStringList labels, titles;
    {
        // A workbook goes through two stages, each with its own label and title. The lists keep
        // the order of first appearance, so the checks below also fix that converting comes before
        // saving.
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!labels.contains(d->labelText()))
                labels << d->labelText();
            if (!titles.contains(d->windowTitle()))
                titles << d->windowTitle();
        });
        child<QPushButton>(w, "pushButtonStart")->click();
    }
    QCOMPARE(labels, (QStringList{"Converting...", "Saving..."}));
    QCOMPARE(titles, (QStringList{"Converting — run.2.vorun", "Saving — run.2.vorun"}));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("run.2.xlsx")));
    QCOMPARE(w.errorCode, 0);
    // A workbook is a ZIP archive, and these four bytes are the signature that opens its first
    // entry.
    QVERIFY(read(path("run.2.xlsx")).startsWith("PK\x03\x04"));
    QCOMPARE(files(), (QStringList{"run.2.vorun", "run.2.xlsx"}));
    // The end of a run has to undo all it put up: a dialog left visible or a wait cursor left set
    // would stay with the user after the file is done.
    QVERIFY(visibleProgressDialogs().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QTest::mouseRelease(child<QLabel>(w, "labelStatus"), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir->path())});

    // A second run replaces the saving dialog of the first.
    child<QPushButton>(w, "pushButtonStart")->click();
    // Dialogs of finished runs are deleted later, and no event loop runs here to do it. Without
    // this call the first run's saving dialog could still be counted. The conversion dialogs have
    // no parent, so findChildren() on the window does not see them.
    flushDeferredDeletes();
    QCOMPARE(w.findChildren<QProgressDialog *>().size(), 1);
}

namespace {
// A message handler is a plain function and cannot capture a local list, so the test passes its
// list through this pointer. While it is null, captureMessage() drops the text.
QStringList *capturedLines = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (capturedLines)
        *capturedLines << text;
}
} // namespace

void TestDriver::diagnosticsOnlyWhenAsked()
{
    QVERIFY(writeRamp(path("run.vorun"), 2500));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("run.vorun"));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    QStringList lines;
    // Set before the handler is installed, so that no message of the first run is lost.
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    w.on_start();
    // A copy taken between the two runs: both append to the same list, and only this snapshot
    // shows what the first one printed with the category off.
    const QStringList quiet = lines;
    QLoggingCategory::setFilterRules(QStringLiteral("vorun.window.debug=true"));
    w.on_start();
    QLoggingCategory::setFilterRules(QString());
    // The old handler returns before the checks, since captureMessage() passes nothing on and
    // would swallow their messages. The pointer is cleared after that, so it does not outlive the
    // local list.
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    QCOMPARE(quiet, QStringList());
    QVERIFY(lines.contains(QStringLiteral("Well done!")));
    QVERIFY(lines.contains(QStringLiteral("Saving...")));
}

void TestDriver::emptyRange_data()
{
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    // The code alone does not settle the reason: 9 also stands for the file shorter than a header
    // in failures(). The message is therefore compared as well.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("csv, Duration 0") << false << "0" << "0" << 12 << "The range holds no records";
    QTest::newRow("xlsx, Duration 0") << true << "0" << "0" << 12 << "The range holds no records";
    // Set as a stored setting would be: the field refuses typing it.
    QTest::newRow("start past the end") << false << "5" << "-1" << 9
                                        << "File mapping error: the start (5 s) lies past the last record, at 0.9999 s of sample time";
}

void TestDriver::emptyRange()
{
    // A range that holds no record writes nothing: red, with the reason, and
    // the earlier output as it was.
    QFETCH(bool, xlsx);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString output = xlsx ? QStringLiteral("rec.xlsx") : QStringLiteral("rec.csv");
    // Record 9999 is the last, at 9999 / 10000 = 0.9999 s. That is the figure the "start past the
    // end" message quotes, and a start of 5 s lies beyond it.
    QVERIFY(writeRamp(path("rec.vorun"), 10000)); // 0 .. 0.9999 s
    QVERIFY(writeEarlier(path(output)));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    child<QLineEdit>(w, "lineEditStart")->setText(start);
    child<QLineEdit>(w, "lineEditLength")->setText(length);
    w.on_start();
    QCOMPARE(w.errorCode, code);
    QCOMPARE(statusOf(w), "<font color='red'>Oops! Something went wrong. " + message + "</font>");
    // The reason for the refusal has to be found before the target is touched: the earlier output
    // must survive with its contents, not just its name.
    QCOMPARE(read(path(output)), QByteArray("earlier\n"));
    QStringList expected{output, "rec.vorun"};
    // rec.csv sorts before rec.vorun and rec.xlsx after it, so the order depends on the row.
    expected.sort();
    QCOMPARE(files(), expected);
}

void TestDriver::sheetLimitNote()
{
    // A workbook that the sheet limit ended early is written, and the status
    // says what was left out above the path.
    QVERIFY(writeRamp(path("rec.vorun"), 34001)); // 0 .. 3.4 s
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    // Sheets of 1 s, two at most, hold 2 s of a recording whose last record lies at 34000 / 10000
    // = 3.4 s. The note quotes both figures.
    child<QSpinBox>(w, "spinBoxSheetSize")->setValue(1);
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(2);
    w.on_start();
    QCOMPARE(statusOf(w), QStringLiteral("<font color='#a05a00'>Stopped after 2 sheets at 2 s of 3.4 s; raise Max. "
                                         "sheets</font><br><font color='green'>%1</font>")
                              .arg(path("rec.xlsx")));
    // With a limit of one the note must say "1 sheet", not "1 sheets", and the stop moves to 1 s.
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(1);
    w.on_start();
    QVERIFY2(statusOf(w).startsWith("<font color='#a05a00'>Stopped after 1 sheet at 1 s of 3.4 s;"), qPrintable(statusOf(w)));
    // Four sheets of 1 s cover the 3.4 s, so the note disappears and the status is the path alone.
    // Each run replaces the workbook of the one before.
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(4);
    w.on_start();
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("rec.xlsx")));
}

void TestDriver::stampStopNote()
{
    // A time stamp past the duration ends the walk: the output is written,
    // and the status says where it stopped above the path; a batch counts
    // the file as written and lists the note in Details.
    RecordingBuilder glitch;
    // Records 1 to 50 run from 0 to 0.0049 s, record 51 claims 1e9 s in the place of 0.0050, and
    // 50 more go on from 0.0051 to 0.0100 s. That makes the 101 records and the 0.01 s of the
    // note.
    glitch.channels(1, 0x01).ramp(50).record(1e9, {1.0}).ramp(50, 0.0051);
    QVERIFY(glitch.writeTo(path("a.vorun")));
    QVERIFY(writeRamp(path("b.vorun"), 30));
    const QString note = QStringLiteral("stopped at record 51 of 101: its time stamp (1e+09 s) lies past the "
                                        "recording's duration (0.01 s)");
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("a.vorun"));
    w.on_start();
    // The status starts the note with a capital, while Details puts it after the file name in
    // lower case. The expected text is therefore built from an S and the note without its first
    // letter.
    QCOMPARE(statusOf(w), QStringLiteral("<font color='#a05a00'>S%1</font><br><font color='green'>%2</font>")
                              .arg(note.mid(1), path("a.csv")));
    // The output ends at the stop: the 50 records after record 51 are not in it, although their
    // time stamps are in range again.
    QCOMPARE(read(path("a.csv")).count('\n'), 51);

    w.setFolderChooser([&](const QString &) { return dir->path(); });
    w.on_batch();
    // a.csv exists from the single run above, and the batch simply replaces it. b.vorun has no
    // note, so both files count as converted and one as noted, and the line stays green.
    QVERIFY2(statusOf(w).startsWith("<font color='green'>Converted 2 of 2 recordings; 1 with notes</font>"), qPrintable(statusOf(w)));
    QVERIFY2(statusOf(w).contains("'details'"), qPrintable(statusOf(w)));
    // Emits the label's signal directly, as a click on the link would, so the test need not know
    // where the link is drawn.
    QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, QStringLiteral("details")));
    auto *details = w.findChild<QDialog *>(QStringLiteral("batchDetails"));
    QVERIFY(details);
    QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("a.vorun: ") + note);
}

void TestDriver::cancel_data()
{
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<bool>("escape"); // Esc instead of the button
    QTest::newRow("csv") << false << false;
    QTest::newRow("xlsx") << true << false;
    QTest::newRow("csv, Esc") << false << true;
    QTest::newRow("xlsx, Esc") << true << true;
}

void TestDriver::cancel()
{
    QFETCH(bool, xlsx);
    QFETCH(bool, escape);
    const QString output = xlsx ? QStringLiteral("rec.xlsx") : QStringLiteral("rec.csv");
    // Events are processed every 1000 records, so 20000 leave room for the third turn of the
    // watcher to come well before the end of the pass.
    QVERIFY(writeRamp(path("rec.vorun"), 20000));
    QVERIFY(writeEarlier(path(output)));

    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    int progressSeen = 0;
    bool saving = false;
    {
        // Let the pass run a little, then cancel mid-way.
        DialogWatcher watcher([&](QProgressDialog *d) {
            saving = saving || d->labelText() == QLatin1String("Saving...");
            // The counter passes 3 just once, so the dialog is cancelled a single time however
            // many more turns follow.
            if (++progressSeen == 3) {
                if (escape)
                    typeEscape(d);
                else
                    pressCancel(d);
            }
        });
        w.on_start();
    }
    // Proves that the cancel was really sent. The check after it proves that a workbook cancelled
    // during the pass does not go on to its saving stage.
    QVERIFY(progressSeen >= 3);
    QVERIFY(!saving);
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>Canceled.</font>"));
    // Cancelling must leave the earlier output whole and, by the list below, no partial file
    // beside it.
    QCOMPARE(read(path(output)), QByteArray("earlier\n"));
    QStringList expected{output, "rec.vorun"};
    expected.sort();
    QCOMPARE(files(), expected);
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
}

void TestDriver::cancelWhileSaving_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestDriver::cancelWhileSaving()
{
    QFETCH(bool, escape);
    QVERIFY(writeRamp(path("rec.vorun"), 20000));
    QVERIFY(writeEarlier(path("rec.xlsx")));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    bool pressed = false;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            // The conversion stage is left to run through; only the saving stage is cancelled,
            // which cancel() does not reach. The flag keeps later turns from pressing again.
            if (d->labelText() == QLatin1String("Saving...") && !pressed) {
                QVERIFY(d->isModal());
                // The cast gives both sides the same type, which QCOMPARE requires. Being the
                // window's child sets this dialog apart from the conversion dialogs, which have no
                // parent.
                QCOMPARE(d->parentWidget(), static_cast<QWidget *>(&w));
                if (escape)
                    typeEscape(d);
                else
                    pressCancel(d);
                pressed = true;
            }
        });
        w.on_start();
    }
    // Cancel abandons the save: the earlier workbook stays.
    QVERIFY(pressed);
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>Canceled.</font>"));
    QCOMPARE(read(path("rec.xlsx")), QByteArray("earlier\n"));
    QCOMPARE(files(), (QStringList{"rec.vorun", "rec.xlsx"}));
}

void TestDriver::exitOrCloseDuringRun_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Exit") << false;
    QTest::newRow("close the window") << true;
}

void TestDriver::exitOrCloseDuringRun()
{
    QFETCH(bool, close);
    QVERIFY(writeRamp(path("rec.vorun"), 20000));
    MainWindow w;
    // The window has to be on screen for close() to go through as a user's would, and for the
    // check further down that it is still visible to mean anything.
    w.show();
    int quits = 0;
    bool quitDuringRun = false;
    // Replaces the real quit, which would end the test process, by a count of how often it is
    // asked for.
    w.setQuitAction([&] { ++quits; });
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    int seen = 0;
    {
        DialogWatcher watcher([&](QProgressDialog *) {
            // Acts once, on the second turn, when the run is under way. Close and Exit take
            // different ways into the window but must have the same effect.
            if (++seen == 2) {
                if (close)
                    w.close();
                else
                    child<QPushButton>(w, "pushButtonClose")->click();
                // Read right after the request, still inside the conversion. Exit may only cancel
                // here; the quit has to wait until the run has unwound, and so the flag must stay
                // false.
                quitDuringRun = quits > 0;
            }
        });
        w.on_start();
    }
    QVERIFY(seen >= 2);
    QVERIFY(!quitDuringRun);
    QCOMPARE(quits, 1);
    // The attempt to close was refused during the run and not made up for later: the window is
    // still there, and ending the program is left to the quit action.
    QVERIFY(w.isVisible());
    QCOMPARE(files(), QStringList{"rec.vorun"});
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>Canceled.</font>"));

    // Idle, Exit quits at once.
    w.setQuitAction([&] { quits += 10; });
    child<QPushButton>(w, "pushButtonClose")->click();
    QCOMPARE(quits, 11);
}

void TestDriver::batch()
{
    // Written out of order; the batch goes by name, ignoring case.
    QVERIFY(writeRamp(path("b.vorun"), 3000));
    // The extension in capitals checks that recordings are found whatever the case of their
    // suffix; the output is still c.csv.
    QVERIFY(writeRamp(path("c.VORUN"), 3000));
    QVERIFY(writeRamp(path("A.vorun"), 3000));
    // Version 7 is refused, which gives the batch one failure among its four files.
    QVERIFY(RecordingBuilder().version(7).ramp(3).writeTo(path("d.vorun")));
    // A folder with a recording's suffix must be neither counted as a recording nor searched: the
    // total stays 4, and sub.vorun/e.csv must not appear.
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("sub.vorun")));
    QVERIFY(writeRamp(path("sub.vorun/e.vorun"), 10));
    QFile notes(path("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    MainWindow w;
    // Only the text matters: the chooser below records it as the start folder and answers with
    // another one, so the path need not exist.
    w.attributes.path = QStringLiteral("/start");
    QStringList startFolders;
    w.setFolderChooser([&](const QString &start) {
        startFolders << start;
        return dir->path();
    });
    QList<QUrl> opened;
    w.setFolderOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    QStringList labels;
    bool lockedThroughout = true;
    QStringList buttons;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!labels.contains(d->labelText()))
                labels << d->labelText();
            // The buttons are read once, from the first dialog of the batch.
            if (buttons.isEmpty()) {
                for (const QPushButton *b : d->findChildren<QPushButton *>())
                    buttons << b->text();
            }
            // Number 2 by name is b.vorun. pressCancel() clicks the first button it finds, and the
            // check on the button texts confirms that this is Cancel and not Stop batch.
            if (d->labelText().contains(QLatin1String("2/4")))
                pressCancel(d);
            // Ands the state over every turn, so a single moment with Start or Batch enabled, such
            // as between two files, would be remembered.
            lockedThroughout = lockedThroughout && !child<QPushButton>(w, "pushButtonStart")->isEnabled()
                && !child<QPushButton>(w, "pushButtonBatch")->isEnabled();
        });
        child<QPushButton>(w, "pushButtonBatch")->click();
    }
    QCOMPARE(startFolders, QStringList{"/start"});
    // All four labels appear: the cancelled second file does not end the batch, and the fourth
    // gets its dialog although it fails.
    QCOMPARE(labels, (QStringList{"Converting 1/4 ...", "Converting 2/4 ...", "Converting 3/4 ...", "Converting 4/4 ..."}));
    QCOMPARE(buttons, (QStringList{"Cancel", "Stop batch"}));
    QVERIFY(lockedThroughout);
    // b.csv is missing because b.vorun was cancelled, and d.csv because its version was refused,
    // which leaves 2 of 4 converted. One failure is enough for red; cancelled files alone leave it
    // green, as escapeInBatch() shows.
    QCOMPARE(files(), (QStringList{"A.csv", "A.vorun", "b.vorun", "c.VORUN", "c.csv", "d.vorun", "notes.txt"}));
    QVERIFY(!QFile::exists(path("sub.vorun/e.csv")));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Converted 2 of 4 recordings; 1 failed, 1 canceled</font><br>"
                                         "<a href='folder' style='color:red'>%1</a>&nbsp;&nbsp;<a href='details'>Details</a>")
                              .arg(dir->path()));
    auto *status = child<QLabel>(w, "labelStatus");
    QCOMPARE(status->toolTip(), dir->path());
    // The status of a batch holds two links, told apart by their target: "folder" opens the
    // folder, "details" the list of what went wrong.
    QMetaObject::invokeMethod(status, "linkActivated", Q_ARG(QString, QStringLiteral("folder")));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir->path())});
    QMetaObject::invokeMethod(status, "linkActivated", Q_ARG(QString, QStringLiteral("details")));
    auto *details = w.findChild<QDialog *>(QStringLiteral("batchDetails"));
    QVERIFY(details && details->isVisible());
    QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(),
             QStringLiteral("b.vorun: Canceled.\nd.vorun: Wrong file version"));
    details->close();
    // The folder chosen for the batch takes the place of "/start" as the remembered one.
    QCOMPARE(w.attributes.path, dir->path());
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());
    QCOMPARE(read(path("A.csv")).count('\n'), 3000);

    // The next batch and the file chooser open in the batch folder.
    w.setFolderChooser([&](const QString &start) {
        startFolders << start;
        return QString();
    });
    // The chooser now returns no folder, so this click converts nothing. It only reveals which
    // start folder the window offers.
    child<QPushButton>(w, "pushButtonBatch")->click();
    QCOMPARE(startFolders.last(), dir->path());
    QString fileStart;
    w.setFileChooser([&](QWidget *, const QString &, const QString &folder, const QString &) {
        fileStart = folder;
        return QString();
    });
    child<QToolButton>(w, "toolButton")->click();
    QCOMPARE(fileStart, dir->path());
}

// A batch's Details lists the written files that carry a note with the
// failures, in name order, and the count says how many: a recording that ends with a cut
// record, a workbook the sheet limit ended.
void TestDriver::batchNotes()
{
    QVERIFY(writeRamp(path("a.vorun"), 5000));
    // The tail is 120 + 20 zero bytes. The note counts only the 20 that are left over once the 120
    // are taken up by whole records.
    QVERIFY(RecordingBuilder().ramp(5000).tail(QByteArray(120 + 20, '\0')).writeTo(path("b.vorun")));
    QVERIFY(writeRamp(path("c.vorun"), 34001)); // 3.4 s: past two sheets of 1 s
    QVERIFY(RecordingBuilder().version(7).ramp(3).writeTo(path("d.vorun")));
    MainWindow w;
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    // The sheet limits hold for the whole batch, but a.vorun and b.vorun are about half a second
    // long and fit into one sheet. Only c.vorun, with 3.4 s, runs into the limit of two.
    child<QSpinBox>(w, "spinBoxSheetSize")->setValue(1);
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(2);
    w.on_batch();
    // Files with notes are among the converted ones: 3 converted, 2 of them noted, and 1 failed
    // make the 4. The colour is red because of the failure alone.
    QVERIFY2(statusOf(w).startsWith("<font color='red'>Converted 3 of 4 recordings; 1 failed; 2 with notes</font><br>"),
             qPrintable(statusOf(w)));
    QVERIFY(statusOf(w).endsWith("<a href='details'>Details</a>"));
    QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, QStringLiteral("details")));
    auto *details = w.findChild<QDialog *>(QStringLiteral("batchDetails"));
    QVERIFY(details && details->isVisible());
    QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(),
             QStringLiteral("b.vorun: the recording ends with 20 bytes that are not a whole record; it may be incomplete\n"
                            "c.vorun: Stopped after 2 sheets at 2 s of 3.4 s; raise Max. sheets\n"
                            "d.vorun: Wrong file version"));
    // Esc closes it, as its Close button does.
    typeEscape(details);
    QVERIFY(!details->isVisible());

    // Notes alone are no failure: green.
    QVERIFY(QFile::remove(path("d.vorun")));
    // The workbooks of the first batch now lie in the same folder. They are not counted as
    // recordings, and being replaced by this batch is no failure.
    w.on_batch();
    QVERIFY2(statusOf(w).startsWith("<font color='green'>Converted 3 of 3 recordings; 2 with notes</font><br>"),
             qPrintable(statusOf(w)));
}

// Esc in a batch file's dialog cancels that file, as its Cancel button
// does, and the batch goes on.
void TestDriver::escapeInBatch()
{
    for (const char *name : {"a.vorun", "b.vorun"})
        QVERIFY(writeRamp(path(name), 20000));
    MainWindow w;
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    bool pressed = false;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!pressed && d->labelText() == QLatin1String("Converting 1/2 ...")) {
                // Set before the key is typed, because typeEscape() processes events while it
                // waits for the window to become active.
                pressed = true;
                typeEscape(d);
            }
        });
        w.on_batch();
    }
    QVERIFY(pressed);
    // One file converted and one cancelled still gives green, as a cancel is the user's own choice
    // and not a failure.
    QVERIFY2(statusOf(w).startsWith("<font color='green'>Converted 1 of 2 recordings; 1 canceled</font>"),
             qPrintable(statusOf(w)));
    QCOMPARE(files(), (QStringList{"a.vorun", "b.csv", "b.vorun"}));
}

void TestDriver::stopBatch_data()
{
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<QStringList>("labels"); // label | title; Stop batch is pressed in the last
    QTest::newRow("while converting") << false << QStringList{"Converting 1/3 ... | Converting 1/3 — a.vorun"};
    QTest::newRow("while saving a workbook")
        << true << QStringList{"Converting 1/3 ... | Converting 1/3 — a.vorun", "Saving... | Saving 1/3 — a.vorun"};
}

void TestDriver::stopBatch()
{
    QFETCH(bool, xlsx);
    QFETCH(QStringList, labels);
    for (const char *name : {"a.vorun", "b.vorun", "c.vorun"})
        QVERIFY(writeRamp(path(name), 20000));
    MainWindow w;
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    QStringList seen;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            // Label and title are joined because "Saving..." alone does not say which file it
            // belongs to; the position in the batch stands in the title.
            const QString seenNow = d->labelText() + QLatin1String(" | ") + d->windowTitle();
            if (seen.contains(seenNow))
                return;
            seen << seenNow;
            const QList<QPushButton *> buttons = d->findChildren<QPushButton *>();
            QCOMPARE(buttons.size(), 2);
            QCOMPARE(buttons.last()->text(), QStringLiteral("Stop batch"));
            // The rows list the dialogs up to the one in which to stop, so the button is pressed
            // when their number is reached: at the first for CSV, at the second for a workbook.
            if (seen.size() == labels.size())
                buttons.last()->click();
        });
        child<QPushButton>(w, "pushButtonBatch")->click();
    }
    // Equality also means that nothing came after the press: a dialog for 2/3 would have been
    // added to the list.
    QCOMPARE(seen, labels);
    // The counts add up to the three files: none converted, the running one cancelled, two not
    // started. No output of the running file may remain either.
    QVERIFY(statusOf(w).startsWith(
        "<font color='green'>Converted 0 of 3 recordings; 1 canceled; 2 not started</font><br>"));
    QCOMPARE(files(), (QStringList{"a.vorun", "b.vorun", "c.vorun"}));
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());

    // A single conversion has no batch to stop.
    child<QLineEdit>(w, "lineEditName")->setText(path("a.vorun"));
    int buttons = 0;
    {
        // Keeps the count from the last dialog seen. In the workbook row that is normally the
        // saving dialog, so both stages are held to a single button over the two rows.
        DialogWatcher watcher([&](QProgressDialog *d) { buttons = d->findChildren<QPushButton *>().size(); });
        w.on_start();
    }
    QCOMPARE(buttons, 1);
}

void TestDriver::batchCancelledOrEmpty()
{
    MainWindow w;
    w.attributes.path = QStringLiteral("/start");
    // Put there by hand, so that the check after the cancelled chooser can see that the old status
    // was left alone, not cleared or replaced.
    child<QLabel>(w, "labelStatus")->setText(QStringLiteral("<font color='blue'>Canceled.</font>"));
    w.setFolderChooser([](const QString &) { return QString(); });
    child<QPushButton>(w, "pushButtonBatch")->click();
    QCOMPARE(w.attributes.path, QStringLiteral("/start"));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>Canceled.</font>"));

    // A folder without recordings converts nothing and says so, and is
    // remembered.
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    child<QPushButton>(w, "pushButtonBatch")->click();
    QCOMPARE(w.attributes.path, dir->path());
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>No recordings in this folder</font>"));
    // No recording was entered in this window, so the end of the batch must not enable Start.
    QVERIFY(!child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(files().isEmpty());
}

void TestDriver::batchNeedsStartTime_data()
{
    QTest::addColumn<QString>("timeButton");
    QTest::addColumn<bool>("xlsx");
    QTest::addColumn<int>("version");
    // Either format that needs the start time is tried with both ways of lacking one: a version 1
    // file, and a version 2 file whose start time is 0.
    for (const char *button : {"radioButtonTimeAbsolute", "radioButtonTimeDateTime"}) {
        QTest::addRow("%s, csv, version 1", button) << button << false << 1;
        QTest::addRow("%s, xlsx, version 2 without a start time", button) << button << true << 2;
    }
}

void TestDriver::batchNeedsStartTime()
{
    // The time format was chosen for a recording with a start time; a file
    // of the batch without one is refused, not written from 1970 or with
    // relative times in the place of the chosen ones.
    QFETCH(QString, timeButton);
    QFETCH(bool, xlsx);
    QFETCH(int, version);
    QVERIFY(writeRamp(path("a.vorun"), 100));
    // The second argument to differ from a.vorun is the start time: writeRamp() sets one there,
    // while here it is 0.
    QVERIFY(RecordingBuilder().version(version).startTime(0).ramp(100).writeTo(path("b.vorun")));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("a.vorun"));
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    auto *button = child<QRadioButton>(w, timeButton.toLatin1().constData());
    // The button is enabled because the window has looked at a.vorun, which has a start time. The
    // last check of the case is the reverse of this one.
    QVERIFY(button->isEnabled());
    button->setChecked(true);
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    child<QPushButton>(w, "pushButtonBatch")->click();
    const QString ext = xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
    QStringList expected{"a." + ext, "a.vorun", "b.vorun"};
    // a.csv sorts before a.vorun, a.xlsx after it.
    expected.sort();
    QCOMPARE(files(), expected);
    QVERIFY(statusOf(w).startsWith("<font color='red'>Converted 1 of 2 recordings; 1 failed</font>"));
    QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, QStringLiteral("details")));
    auto *details = w.findChild<QDialog *>(QStringLiteral("batchDetails"));
    QVERIFY(details);
    QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("b.vorun: No start time in this recording"));
    details->close();

    // MAT and HDF5 keep seconds whatever the greyed time format says: both
    // files convert.
    child<QRadioButton>(w, "radioButtonH5")->setChecked(true);
    child<QPushButton>(w, "pushButtonBatch")->click();
    QVERIFY(statusOf(w).startsWith("<font color='green'>Converted 2 of 2 recordings</font>"));
    QVERIFY(QFile::exists(path("b.h5")));

    // Alone, with the window's summary showing it, the file cannot be given
    // that time format at all.
    child<QLineEdit>(w, "lineEditName")->setText(path("b.vorun"));
    QVERIFY(!button->isEnabled());
}

void TestDriver::batchChannels()
{
    // The row's choice filters each recording of the batch: one that holds
    // none of the chosen channels fails with the plan's reason; the others
    // write the chosen channels they hold, by their labels. Channel 4 is
    // not in the recording the row showed and keeps its choice (every
    // channel at the first start).
    QVERIFY(RecordingBuilder().ramp(3).writeTo(path("a.vorun")));
    // The mask has one bit per channel: 0x02 holds channel 1 alone, and 0x12 in the next recording
    // holds channels 1 and 4. The first argument is the number of bits set.
    QVERIFY(RecordingBuilder().channels(1, 0x02).ramp(3).writeTo(path("b.vorun")));
    QVERIFY(RecordingBuilder().channels(2, 0x12).ramp(3).writeTo(path("c.vorun")));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("a.vorun"));
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
    // With channel 1 off, a.vorun keeps 0 and 2, b.vorun has nothing left, and c.vorun keeps 4.
    child<QCheckBox>(w, "checkBoxChannel1")->setChecked(false);
    // Typed key by key instead of set, so the label changes as it does under a user's hands.
    QTest::keyClicks(child<QLineEdit>(w, "lineEditLabel2"), "Vcell");
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    w.on_batch();
    QVERIFY2(statusOf(w).startsWith("<font color='red'>Converted 2 of 3 recordings; 1 failed</font>"), qPrintable(statusOf(w)));
    QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, QStringLiteral("details")));
    auto *details = w.findChild<QDialog *>(QStringLiteral("batchDetails"));
    QVERIFY(details);
    QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(),
             QStringLiteral("b.vorun: None of the chosen channels is in this recording; it holds 1"));
    QVERIFY(!QFile::exists(path("b.csv")));
    const QList<QByteArray> a = read(path("a.csv")).split('\n');
    // The label typed for channel 2 replaces "#2" but not the unit after the colon. Channel 0 has
    // no label and keeps its number.
    QCOMPARE(a.at(0), QByteArray("Time:sec, #0:\xB5" "A, Vcell:V"));
    QCOMPARE(a.at(1), QByteArray("0.0000, 0.2500, 0.7500"));
    const QList<QByteArray> c = read(path("c.csv")).split('\n');
    // One comma means two columns, the time and channel 4. The label given to channel 2 must not
    // slip onto the second channel of this file.
    QVERIFY2(c.at(0).startsWith("Time:sec, #4:") && c.at(0).count(',') == 1, c.at(0).constData());
    QCOMPARE(c.at(1), QByteArray("0.0000, 0.5000"));
}

void TestDriver::batchSameOutput()
{
    // Two recordings of the folder with one output: the first written keeps
    // it, the second is refused and said in Details.
    QVERIFY(writeRamp(path("run.VORUN"), 30));
    QVERIFY(writeRamp(path("run.vorun"), 40));
    MainWindow w;
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    w.on_batch();
    QVERIFY2(statusOf(w).startsWith("<font color='red'>Converted 1 of 2 recordings; 1 failed</font>"), qPrintable(statusOf(w)));
    QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, QStringLiteral("details")));
    auto *details = w.findChild<QDialog *>(QStringLiteral("batchDetails"));
    QVERIFY(details);
    QCOMPARE(details->findChild<QPlainTextEdit *>()->toPlainText(),
             QStringLiteral("run.vorun: run.csv was already written from another recording in this run"));
    // 30 lines are those of run.VORUN, so the refusal came before the finished output was touched.
    QCOMPARE(read(path("run.csv")).count('\n'), 30);
}

void TestDriver::formRules_data()
{
    // The option rules the form can break, and their neighbours it cannot.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("refusal"); // "": it converts
    const QString space = QStringLiteral("A space cannot separate the fields of dates and times: choose another separator");
    // The only row refused. Each of the others changes one condition of it, the time format or the
    // file format, and has to convert.
    QTest::newRow("csv, date and time, space") << "radioButtonCsv" << "radioButtonTimeDateTime" << " " << space;
    QTest::newRow("csv, time of day, space") << "radioButtonCsv" << "radioButtonTimeAbsolute" << " " << "";
    QTest::newRow("xlsx, date and time, space") << "radioButtonXlsx" << "radioButtonTimeDateTime" << " " << "";
    QTest::newRow("mat, date and time, space") << "radioButtonMat" << "radioButtonTimeDateTime" << " " << "";
}

void TestDriver::formRules()
{
    QFETCH(QString, format);
    QFETCH(QString, time);
    QFETCH(QString, separator);
    QFETCH(QString, refusal);
    QVERIFY(writeRamp(path("rec.vorun"), 10));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, time.toLatin1().constData())->setChecked(true);
    child<QRadioButton>(w, format.toLatin1().constData())->setChecked(true);
    child<QLineEdit>(w, "lineEditSeparator")->setText(separator);
    w.on_start();
    // A refusal by the form shows its reason alone, without the "Oops!" lead that a failed
    // conversion gets, so the whole text can be compared.
    if (refusal.isEmpty())
        QVERIFY2(statusOf(w).startsWith("<font color='green'>"), qPrintable(statusOf(w)));
    else
        QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>%1</font>").arg(refusal));
}

void TestDriver::batchFolderDialog_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("a sub-folder highlighted") << false;
    QTest::newRow("another folder typed, Enter") << true;
}

void TestDriver::batchFolderDialog()
{
    // The window's own folder dialog, answered by a timer: the folder the
    // user chose is converted, not the one on display.
    QFETCH(bool, typed);
    QVERIFY(writeRamp(path("top.vorun"), 10));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeRamp(path("sub/inner.vorun"), 10));
    // Lies outside the folder on display, so it can be reached only by typing its full path.
    QTemporaryDir other;
    QVERIFY(writeRamp(other.filePath("far.vorun"), 10));
    const QString chosen = typed ? other.path() : path("sub");
    MainWindow w;
    w.attributes.path = dir->path();
    bool answered = false;
    // Starts with a value other than the one expected, so the check on the mode fails if the timer
    // never reached the dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    QStringList filters;
    QString shown;
    QTimer timer;
    int tries = 0;
    // The dialog holds up the click on Batch until it is answered, so the answer has to come from
    // a timer that fires while it is open. What the dialog showed is copied out, as it may be gone
    // afterwards.
    connect(&timer, &QTimer::timeout, this, [&] {
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        for (QWidget *t : tops) {
            auto *d = qobject_cast<QFileDialog *>(t);
            if (!d || !d->isVisible())
                continue;
            mode = d->fileMode();
            options = d->options();
            filters = d->nameFilters();
            shown = d->directory().absolutePath();
            if (typed) {
                // fileNameEdit, like listView below, is the object name of a widget inside Qt's
                // own file dialog. A native dialog has no such children, which is one reason for
                // the check on DontUseNativeDialog.
                auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setFocus();
                QTest::keyClicks(name, chosen);
                QTest::keyClick(name, Qt::Key_Return);
            } else {
                // The folder's list loads in the background; highlight the
                // sub-folder once it is listed, as a click on it does.
                auto *list = d->findChild<QAbstractItemView *>(QStringLiteral("listView"));
                QVERIFY(list);
                const QModelIndexList found = list->model()->match(
                    list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, QStringLiteral("sub"));
                // Returning leaves the dialog open and the timer running for another look 10 ms
                // later; 500 tries give the listing about five seconds.
                if (found.isEmpty() && ++tries < 500)
                    return;
                QVERIFY(!found.isEmpty());
                list->setCurrentIndex(found.first());
                // Called by name through the meta-object because accept() is protected in
                // QFileDialog.
                QMetaObject::invokeMethod(d, "accept");
            }
            answered = true;
            timer.stop();
            return;
        }
        // After 500 ticks without an answer, the modal window in the way is closed. The click then
        // returns, and the check on answered fails instead of the test hanging.
        if (++tries > 500) { // never block the suite
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer.start(10);
    child<QPushButton>(w, "pushButtonBatch")->click();
    timer.stop();
    QVERIFY(answered);
    QCOMPARE(mode, QFileDialog::Directory);
    QVERIFY(options.testFlag(QFileDialog::DontUseNativeDialog));
    // Files have to be visible besides folders, so that the user can see which folder holds
    // recordings; the name filter limits them to those.
    QVERIFY(!options.testFlag(QFileDialog::ShowDirsOnly));
    QCOMPARE(filters, QStringList{"*.vorun"});
    QCOMPARE(shown, dir->path());
    QCOMPARE(w.attributes.path, chosen);
    // The folder on display has a recording of its own, so converting the wrong folder would show
    // up here. The two checks after it make sure that just the chosen one was converted.
    QVERIFY(!QFile::exists(path("top.csv")));
    QCOMPARE(QFile::exists(path("sub/inner.csv")), !typed);
    QCOMPARE(QFile::exists(other.filePath("far.csv")), typed);
}

void TestDriver::outputFolder_data()
{
    QTest::addColumn<bool>("batch");
    QTest::newRow("one recording") << false;
    QTest::newRow("a batch") << true;
}

void TestDriver::outputFolder()
{
    // A recording whose folder takes no output: the message says where to
    // turn; with an output folder set, the outputs go there.
    QFETCH(bool, batch);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("stick")));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("out")));
    const QString stick = path("stick");
    QVERIFY(writeRamp(stick + "/rec.vorun", 10));
    // Without write permission on the folder its recording can still be opened and read, but no
    // file can be created beside it.
    QVERIFY(QFile::setPermissions(stick, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Comes after the folders are set up and before the first run. As root, the run would
    // otherwise write into the folder despite its mode.
    QVERIFY(obeyFileModes());
    MainWindow w;
    w.setFolderChooser([&](const QString &) { return stick; });
    QList<QUrl> opened;
    w.setFolderOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    // Used three times below with different output folders set, so each state is tried with the
    // same input.
    auto run = [&] {
        if (batch) {
            w.on_batch();
        } else {
            child<QLineEdit>(w, "lineEditName")->setText(stick + "/rec.vorun");
            w.on_start();
        }
    };
    run();
    const QString hint = QStringLiteral("Can't create output file. Choose an output folder in Settings");
    if (batch) {
        // The total is one, so the text says "1 recording" in the singular.
        QVERIFY(statusOf(w).startsWith("<font color='red'>Converted 0 of 1 recording; 1 failed</font>"));
        QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, "details"));
        QCOMPARE(w.findChild<QDialog *>("batchDetails")->findChild<QPlainTextEdit *>()->toPlainText(),
                 "rec.vorun: " + hint);
    } else {
        QCOMPARE(statusOf(w), "<font color='red'>Oops! Something went wrong. " + hint + "</font>");
    }

    w.attributes.outputFolder = path("out");
    run();
    QVERIFY(QFile::exists(path("out/rec.csv")));
    // Once an output folder is set, the recording's own folder is left as it was, with no
    // temporary file either.
    QCOMPARE(QDir(stick).entryList(QDir::Files), QStringList{"rec.vorun"});
    if (batch) {
        QVERIFY(statusOf(w).contains(QStringLiteral(">%1</a>").arg(path("out"))));
        QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, "folder"));
    } else {
        QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("out/rec.csv")));
        QTest::mouseRelease(child<QLabel>(w, "labelStatus"), Qt::LeftButton);
    }
    // Both ways of clicking lead to the output folder and not to the recording's. The single entry
    // also covers the failed run before, which opened nothing.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path("out"))});

    // An output folder that is gone: the message points at it, not at
    // choosing one.
    w.attributes.outputFolder = path("gone");
    run();
    const QString checkHint = "Can't create output file. Check the output folder in Settings: " + path("gone");
    if (batch) {
        QMetaObject::invokeMethod(child<QLabel>(w, "labelStatus"), "linkActivated", Q_ARG(QString, "details"));
        // The Details dialog of the first run may still be a child of the window, so the last one
        // in the list is taken, which is the newest.
        QCOMPARE(w.findChildren<QDialog *>("batchDetails").last()->findChild<QPlainTextEdit *>()->toPlainText(),
                 "rec.vorun: " + checkHint);
    } else {
        QCOMPARE(statusOf(w), "<font color='red'>Oops! Something went wrong. " + checkHint + "</font>");
    }
    // cleanup() has to empty this folder, and with the capability dropped even root needs the
    // write permission back for that.
    QVERIFY(QFile::setPermissions(stick, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestDriver::exitDuringBatch()
{
    for (const char *name : {"a.vorun", "b.vorun", "c.vorun"})
        QVERIFY(writeRamp(path(name), 20000));
    MainWindow w;
    int quits = 0;
    w.setQuitAction([&] { ++quits; });
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    QStringList labels;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            // Exit is pressed once for each new label. If the batch went on to another file, its
            // label would be added and the check below would see it.
            if (!labels.contains(d->labelText())) {
                labels << d->labelText();
                child<QPushButton>(w, "pushButtonClose")->click();
            }
        });
        child<QPushButton>(w, "pushButtonBatch")->click();
    }
    // The running file is cancelled, no further file is started, then quit.
    QCOMPARE(labels, QStringList{"Converting 1/3 ..."});
    // One quit for the whole batch, carried out after the running file was cancelled and not once
    // for each file left.
    QCOMPARE(quits, 1);
    QCOMPARE(files(), (QStringList{"a.vorun", "b.vorun", "c.vorun"}));
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// generated meta-object code, because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestDriver)
#include "tst_driver.moc"
