// The conversion driver and batch conversion, run through the window with
// the dialogs answered by timers.

#include "appfixture.h"

#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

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
    void cancel_data();
    void cancel();
    void cancelWhileSaving();
    void exitOrCloseDuringRun_data();
    void exitOrCloseDuringRun();
    void batch();
    void batchCancelledOrEmpty();
    void batchFolderDialog();
    void exitDuringBatch();

private:
    QTemporaryDir *dir = nullptr;
    QString path(const QString &name) const { return dir->filePath(name); }
    QStringList files() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

void TestDriver::init()
{
    forgetSettings();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

void TestDriver::cleanup()
{
    flushDeferredDeletes();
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
    QTest::newRow("header, semicolon, two dots")
        << "run.1.vorun" << "run.1.csv" << true << ";"
        << QByteArray("Time:sec; #0:\xb5" "A; #1:V; #2:V\n0.0000; 1.5000; -2.2500; 3.0000\n");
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
    for (int i = 0; i < 2500; ++i)
        b.record(i * 1e-4, {1.5 + i * 0.001, -2.25 + i * 0.001, 3.0 + i * 0.001});
    QVERIFY(b.writeTo(path(recording)));
    QFile earlier(path(output));
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier\n") > 0);
    earlier.close();

    MainWindow w;
    QList<QUrl> opened;
    w.setFolderOpener([&](const QUrl &u) { opened << u; });
    child<QLineEdit>(w, "lineEditName")->setText(path(recording));
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(header);
    child<QLineEdit>(w, "lineEditSeparator")->setText(separator);
    QStringList labels;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!labels.contains(d->labelText()))
                labels << d->labelText();
        });
        child<QPushButton>(w, "pushButtonStart")->click();
    }
    QCOMPARE(labels, QStringList{"Converting..."});
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path(output).toHtmlEscaped()));
    QCOMPARE(w.errorCode, 0);
    const QByteArray text = read(path(output));
    QVERIFY2(text.startsWith(firstLines), text.left(200).constData());
    QCOMPARE(text.count('\n'), 2500 + (header ? 1 : 0));
    QCOMPARE(files(), (QStringList{output, recording}));
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());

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
    const char *const locked[] = {"pushButtonStart", "pushButtonBatch", "toolButton", "toolButtonSettings"};
    int checks = 0;
    bool dropTaken = true;
    {
        DialogWatcher watcher([&](QProgressDialog *) {
            for (const char *n : locked)
                QVERIFY2(!w.findChild<QWidget *>(n)->isEnabled(), n);
            QVERIFY(w.isBusy());
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path("other.vorun"))});
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(name, &drop);
            dropTaken = dropTaken && drop.isAccepted();
            // A second run while one runs is refused.
            QString again = path("rec.vorun"), label = QStringLiteral("again");
            QVERIFY(!w.startConversion(again, label));
            ++checks;
        });
        w.on_start();
    }
    QVERIFY(checks > 0);
    QVERIFY(!dropTaken);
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
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("blocker"); // a folder where the output goes
    QTest::addColumn<int>("code");
    for (bool xlsx : {false, true}) {
        const char *f = xlsx ? "xlsx: " : "csv: ";
        QTest::addRow("%swrong version", f) << xlsx << "rec.vorun" << 3 << "" << 1;
        QTest::addRow("%stoo many channels", f) << xlsx << "rec.vorun" << -4 << "" << 11;
        QTest::addRow("%soutput would be the recording", f) << xlsx << (xlsx ? "rec.xlsx" : "rec.csv") << 2 << "" << 3;
        // No file can replace a folder: refused before any conversion work.
        QTest::addRow("%starget is a folder", f) << xlsx << "rec.vorun" << 2 << (xlsx ? "rec.xlsx" : "rec.csv") << 3;
    }
}

void TestDriver::failures()
{
    QFETCH(bool, xlsx);
    QFETCH(QString, recording);
    QFETCH(int, version);
    QFETCH(QString, blocker);
    QFETCH(int, code);
    RecordingBuilder b;
    if (version == -4)
        b.channels(4, 0x0f); // refused header
    else
        b.version(version);
    QVERIFY(b.ramp(10).writeTo(path(recording)));
    if (!blocker.isEmpty())
        QVERIFY(QDir(dir->path()).mkdir(blocker));
    const QByteArray before = read(path(recording));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path(recording));
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    w.on_start();
    QCOMPARE(w.errorCode, code);
    QVERIFY(!w.errorString().isEmpty());
    QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Oops! Something went wrong. %1</font>").arg(w.errorString()));
    QStringList expected{recording};
    if (!blocker.isEmpty()) {
        expected << blocker;
        expected.sort();
        QVERIFY(QDir(path(blocker)).isEmpty());
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
    QCOMPARE(read(path(recording)), before);
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
}

void TestDriver::xlsxRun()
{
    QVERIFY(writeRamp(path("run.2.vorun"), 2500));
    MainWindow w;
    QList<QUrl> opened;
    w.setFolderOpener([&](const QUrl &u) { opened << u; });
    child<QLineEdit>(w, "lineEditName")->setText(path("run.2.vorun"));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    QStringList labels;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!labels.contains(d->labelText()))
                labels << d->labelText();
        });
        child<QPushButton>(w, "pushButtonStart")->click();
    }
    QCOMPARE(labels, (QStringList{"Converting...", "Saving..."}));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("run.2.xlsx")));
    QCOMPARE(w.errorCode, 0);
    QVERIFY(read(path("run.2.xlsx")).startsWith("PK\x03\x04"));
    QCOMPARE(files(), (QStringList{"run.2.vorun", "run.2.xlsx"}));
    QVERIFY(visibleProgressDialogs().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QTest::mouseRelease(child<QLabel>(w, "labelStatus"), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir->path())});

    // A second run replaces the saving dialog of the first.
    child<QPushButton>(w, "pushButtonStart")->click();
    flushDeferredDeletes();
    QCOMPARE(w.findChildren<QProgressDialog *>().size(), 1);
}

void TestDriver::cancel_data()
{
    QTest::addColumn<bool>("xlsx");
    QTest::newRow("csv") << false;
    QTest::newRow("xlsx") << true;
}

void TestDriver::cancel()
{
    QFETCH(bool, xlsx);
    const QString output = xlsx ? QStringLiteral("rec.xlsx") : QStringLiteral("rec.csv");
    QVERIFY(writeRamp(path("rec.vorun"), 20000));
    QFile earlier(path(output));
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier\n") > 0);
    earlier.close();

    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
    int progressSeen = 0;
    bool saving = false;
    {
        // Let the pass run a little, then cancel mid-way.
        DialogWatcher watcher([&](QProgressDialog *d) {
            saving = saving || d->labelText() == QLatin1String("Saving...");
            if (++progressSeen == 3)
                pressCancel(d);
        });
        w.on_start();
    }
    QVERIFY(progressSeen >= 3);
    QVERIFY(!saving);
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>Canceled.</font>"));
    QCOMPARE(read(path(output)), QByteArray("earlier\n"));
    QStringList expected{output, "rec.vorun"};
    expected.sort();
    QCOMPARE(files(), expected);
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
}

void TestDriver::cancelWhileSaving()
{
    QVERIFY(writeRamp(path("rec.vorun"), 3000));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    QString statusAfterCancel;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (d->labelText() == QLatin1String("Saving...") && statusAfterCancel.isEmpty()) {
                QVERIFY(d->isModal());
                QCOMPARE(d->parentWidget(), static_cast<QWidget *>(&w));
                pressCancel(d);
                statusAfterCancel = statusOf(w);
            }
        });
        w.on_start();
    }
    // Cancel shows blue at once; the save is not interrupted and its
    // outcome replaces the status.
    QCOMPARE(statusAfterCancel, QStringLiteral("<font color='blue'>Canceled.</font>"));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("rec.xlsx")));
    QVERIFY(read(path("rec.xlsx")).startsWith("PK"));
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
    w.show();
    int quits = 0;
    bool quitDuringRun = false;
    w.setQuitAction([&] { ++quits; });
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    int seen = 0;
    {
        DialogWatcher watcher([&](QProgressDialog *) {
            if (++seen == 2) {
                if (close)
                    w.close();
                else
                    child<QPushButton>(w, "pushButtonClose")->click();
                quitDuringRun = quits > 0;
            }
        });
        w.on_start();
    }
    QVERIFY(seen >= 2);
    QVERIFY(!quitDuringRun);
    QCOMPARE(quits, 1);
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
    QVERIFY(writeRamp(path("c.VORUN"), 3000));
    QVERIFY(writeRamp(path("A.vorun"), 3000));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("sub.vorun")));
    QVERIFY(writeRamp(path("sub.vorun/d.vorun"), 10));
    QFile notes(path("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    MainWindow w;
    w.attributes.path = QStringLiteral("/start");
    QStringList startFolders;
    w.setFolderChooser([&](const QString &start) {
        startFolders << start;
        return dir->path();
    });
    QStringList labels;
    bool lockedThroughout = true;
    {
        DialogWatcher watcher([&](QProgressDialog *d) {
            if (!labels.contains(d->labelText()))
                labels << d->labelText();
            if (d->labelText().contains(QLatin1String("2/3")))
                pressCancel(d);
            lockedThroughout = lockedThroughout && !child<QPushButton>(w, "pushButtonStart")->isEnabled()
                && !child<QPushButton>(w, "pushButtonBatch")->isEnabled();
        });
        child<QPushButton>(w, "pushButtonBatch")->click();
    }
    QCOMPARE(startFolders, QStringList{"/start"});
    QCOMPARE(labels, (QStringList{"Converting 1/3 ...", "Converting 2/3 ...", "Converting 3/3 ..."}));
    QVERIFY(lockedThroughout);
    QCOMPARE(files(), (QStringList{"A.csv", "A.vorun", "b.vorun", "c.VORUN", "c.csv", "notes.txt"}));
    QVERIFY(!QFile::exists(path("sub.vorun/d.csv")));
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("c.csv")));
    QCOMPARE(w.attributes.path, dir->path());
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());
    QCOMPARE(read(path("A.csv")).count('\n'), 3000);

    // The next batch and the file chooser open in the batch folder.
    w.setFolderChooser([&](const QString &start) {
        startFolders << start;
        return QString();
    });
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

void TestDriver::batchCancelledOrEmpty()
{
    MainWindow w;
    w.attributes.path = QStringLiteral("/start");
    child<QLabel>(w, "labelStatus")->setText(QStringLiteral("<font color='blue'>Canceled.</font>"));
    w.setFolderChooser([](const QString &) { return QString(); });
    child<QPushButton>(w, "pushButtonBatch")->click();
    QCOMPARE(w.attributes.path, QStringLiteral("/start"));

    // A folder without recordings converts nothing and shows nothing, but is
    // remembered.
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    child<QPushButton>(w, "pushButtonBatch")->click();
    QCOMPARE(w.attributes.path, dir->path());
    QCOMPARE(statusOf(w), QStringLiteral("<font color='blue'>Canceled.</font>"));
    QVERIFY(!child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(files().isEmpty());
}

void TestDriver::batchFolderDialog()
{
    // The window's own folder dialog, answered by a timer: a sub-folder is
    // highlighted and the dialog accepted without opening it.
    QVERIFY(writeRamp(path("top.vorun"), 10));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeRamp(path("sub/inner.vorun"), 10));
    MainWindow w;
    w.attributes.path = dir->path();
    bool answered = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    QStringList filters;
    QString shown;
    QTimer timer;
    int tries = 0;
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
            d->selectFile(QStringLiteral("sub"));
            QMetaObject::invokeMethod(d, "accept");
            answered = true;
            timer.stop();
            return;
        }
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
    QVERIFY(!options.testFlag(QFileDialog::ShowDirsOnly));
    QCOMPARE(filters, QStringList{"*.vorun"});
    QCOMPARE(shown, dir->path());
    QCOMPARE(w.attributes.path, dir->path());
    QVERIFY(QFile::exists(path("top.csv")));
    QVERIFY(!QFile::exists(path("sub/inner.csv")));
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
            if (!labels.contains(d->labelText())) {
                labels << d->labelText();
                child<QPushButton>(w, "pushButtonClose")->click();
            }
        });
        child<QPushButton>(w, "pushButtonBatch")->click();
    }
    // The running file is cancelled, no further file is started, then quit.
    QCOMPARE(labels, QStringList{"Converting 1/3 ..."});
    QCOMPARE(quits, 1);
    QCOMPARE(files(), (QStringList{"a.vorun", "b.vorun", "c.vorun"}));
}

QTEST_MAIN(TestDriver)
#include "tst_driver.moc"
