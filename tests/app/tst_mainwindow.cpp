// The window's form, the recording summary, the option controls and
// fillAttributes, drops, the status click and the error messages.

#include "appfixture.h"
#include "widgets/lengthvalidator.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stateAfterConstruction();
    void summary_data();
    void summary();
    void unreadableNameEmptiesSummary();
    void startFieldRangeAndClamp();
    void formatOptions();
    void fillAttributesControls_data();
    void fillAttributesControls();
    void fillAttributesSummary();
    void chooserSetsFolderAndSummary();
    void chooserCancelChangesNothing();
    void drop_data();
    void drop();
    void missingNameOnStart();
    void errorMessages_data();
    void errorMessages();
    void statusClick_data();
    void statusClick();
    void languageChangeKeepsTitle();

private:
    QTemporaryDir *dir = nullptr;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TestMainWindow::init()
{
    forgetSettings();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

void TestMainWindow::cleanup()
{
    flushDeferredDeletes();
    delete dir;
    dir = nullptr;
}

void TestMainWindow::stateAfterConstruction()
{
    MainWindow w;
    QCOMPARE(w.size(), QSize(379, 543));
    QCOMPARE(w.windowTitle(), QStringLiteral("VORUN converter v.1.0.1"));
    QVERIFY(child<QRadioButton>(w, "radioButtonCsv")->isChecked());
    QVERIFY(!child<QRadioButton>(w, "radioButtonXlsx")->isChecked());
    QVERIFY(child<QLineEdit>(w, "lineEditSeparator")->isEnabled());
    QVERIFY(child<QCheckBox>(w, "checkBoxAddHeader")->isEnabled());
    QVERIFY(!child<QSpinBox>(w, "spinBoxSheetSize")->isEnabled());
    QVERIFY(!child<QSpinBox>(w, "spinBoxMaxSheets")->isEnabled());
    QVERIFY(!child<QCheckBox>(w, "checkBoxCellNames")->isEnabled());
    QCOMPARE(child<QLineEdit>(w, "lineEditSeparator")->text(), QStringLiteral(","));
    QVERIFY(!child<QCheckBox>(w, "checkBoxAddHeader")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "checkBoxCellNames")->isChecked());
    QCOMPARE(child<QSpinBox>(w, "spinBoxSheetSize")->value(), 100);
    QCOMPARE(child<QSpinBox>(w, "spinBoxMaxSheets")->value(), 10);
    QCOMPARE(child<QLineEdit>(w, "lineEditStart")->text(), QStringLiteral("0"));
    QCOMPARE(child<QLineEdit>(w, "lineEditLength")->text(), QStringLiteral("-1"));
    QCOMPARE(child<QLineEdit>(w, "lineEditLength")->toolTip(), QStringLiteral("-1 converts to the end of the recording"));
    QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
    QVERIFY(!child<QRadioButton>(w, "radioButtonTimeAbsolute")->isEnabled());
    QVERIFY(!child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());
    QVERIFY(!child<QTextEdit>(w, "textEditInfo")->isEnabled());
    QVERIFY(child<QTextEdit>(w, "textEditInfo")->isReadOnly());
    QVERIFY(child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
    QVERIFY(child<QLineEdit>(w, "lineEditName")->text().isEmpty());
    QVERIFY(statusOf(w).isEmpty());
    QCOMPARE(w.errorCode, 0);
    QCOMPARE(w.attributes.convertLength, qint64(-1));

    const auto *length = qobject_cast<const LengthValidator *>(child<QLineEdit>(w, "lineEditLength")->validator());
    QVERIFY(length);
    QCOMPARE(length->bottom(), -1);
    QCOMPARE(length->top(), 10000000);
    const QValidator *separator = child<QLineEdit>(w, "lineEditSeparator")->validator();
    QVERIFY(separator);
    int pos = 0;
    for (const char *bad : {"a", "Z", "7", ";;"}) {
        QString s = QLatin1String(bad);
        QCOMPARE(separator->validate(s, pos), QValidator::Invalid);
    }
    for (const char *good : {";", "\t", " ", "\xa7"}) {
        QString s = QString::fromLatin1(good);
        QCOMPARE(separator->validate(s, pos), QValidator::Acceptable);
    }
}

void TestMainWindow::summary_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<qint64>("startTime");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("absolute");
    // 2022-02-11 12:00:00 UTC
    const qint64 start = 1644580800000;
    QTest::newRow("version 0") << 0 << qint64(0) << 1 << 3
        << "File format version: 0\nDuration: 12.5 sec\nChannels: 3\nSample rate: 10.000kHz\n" << false;
    QTest::newRow("version 1 ignores offset 504") << 1 << start << 2 << 2
        << "File format version: 1\nDuration: 12.5 sec\nChannels: 2\nSample rate: 5.000kHz\n" << false;
    QTest::newRow("version 2 with start") << 2 << start << 1 << 3
        << "File format version: 2\nStart time: Fri Feb 11 12:00:00 2022 GMT\nDuration: 12.5 sec\nChannels: 3\nSample rate: 10.000kHz\n"
        << true;
    QTest::newRow("version 2 without start") << 2 << qint64(0) << 3 << 1
        << "File format version: 2\nDuration: 12.5 sec\nChannels: 1\nSample rate: 3.333kHz\n" << true;
}

void TestMainWindow::summary()
{
    QFETCH(int, version);
    QFETCH(qint64, startTime);
    QFETCH(int, period);
    QFETCH(int, channels);
    QFETCH(QString, expected);
    QFETCH(bool, absolute);
    RecordingBuilder b;
    b.version(version).channels(qint8(channels), quint8((1 << channels) - 1)).samplePeriod(qint16(period));
    // The start time field is written whatever the version says.
    QByteArray field(8, '\0');
    qToLittleEndian(startTime, field.data());
    b.headerBytes(504, field);
    b.record(0.0).record(12.5);
    QVERIFY(b.writeTo(path("rec.vorun")));

    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    QCOMPARE(child<QTextEdit>(w, "textEditInfo")->toPlainText(), expected);
    QCOMPARE(child<QRadioButton>(w, "radioButtonTimeAbsolute")->isEnabled(), absolute);
    QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QCOMPARE(w.attributes.version, version);
    QCOMPARE(w.attributes.startTime, version >= 2 ? startTime : qint64(0));
    QCOMPARE(w.attributes.duration, qint64(12));
}

void TestMainWindow::unreadableNameEmptiesSummary()
{
    QVERIFY(RecordingBuilder().ramp(3).writeTo(path("good.vorun")));
    QVERIFY(RecordingBuilder().version(3).ramp(3).writeTo(path("bad.vorun")));
    MainWindow w;
    auto *name = child<QLineEdit>(w, "lineEditName");
    name->setText(path("good.vorun"));
    child<QRadioButton>(w, "radioButtonTimeAbsolute")->setChecked(true);
    QVERIFY(!child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
    for (const QString &other : {path("bad.vorun"), path("missing.vorun"), path("good.vorun") + QLatin1Char('x')}) {
        name->setText(other);
        QVERIFY(child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
        QVERIFY(!child<QRadioButton>(w, "radioButtonTimeAbsolute")->isEnabled());
        QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
        // Start keeps the state a valid summary gave it.
        QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
        QVERIFY(statusOf(w).isEmpty());
    }
}

void TestMainWindow::startFieldRangeAndClamp()
{
    QVERIFY(RecordingBuilder().record(0.0).record(12.7).writeTo(path("r.vorun")));
    MainWindow w;
    auto *start = child<QLineEdit>(w, "lineEditStart");
    auto *name = child<QLineEdit>(w, "lineEditName");
    start->setText(QStringLiteral("12"));
    name->setText(path("r.vorun"));
    QCOMPARE(start->text(), QStringLiteral("12"));
    name->clear();
    start->setText(QStringLiteral("13"));
    name->setText(path("r.vorun"));
    QCOMPARE(start->text(), QStringLiteral("12"));

    const QValidator *v = start->validator();
    QVERIFY(v);
    int pos = 0;
    QString s = QStringLiteral("12");
    QCOMPARE(v->validate(s, pos), QValidator::Acceptable);
    s = QStringLiteral("0");
    QCOMPARE(v->validate(s, pos), QValidator::Acceptable);
    for (const char *outside : {"13", "-1", "100"}) {
        s = QLatin1String(outside);
        QVERIFY2(v->validate(s, pos) != QValidator::Acceptable, outside);
    }
    start->clear();
    QTest::keyClicks(start, QStringLiteral("15"));
    QVERIFY(!start->hasAcceptableInput());
}

void TestMainWindow::formatOptions()
{
    MainWindow w;
    const QStringList csvOptions{"lineEditSeparator", "checkBoxAddHeader", "labelSeparator"};
    const QStringList xlsxOptions{"labelMaxSheets", "labelSheetSize", "checkBoxCellNames", "spinBoxMaxSheets", "spinBoxSheetSize"};
    auto enabled = [&](const QString &name) { return w.findChild<QWidget *>(name)->isEnabled(); };
    for (bool xlsx : {true, false, true}) {
        child<QRadioButton>(w, xlsx ? "radioButtonXlsx" : "radioButtonCsv")->setChecked(true);
        QCOMPARE(child<QRadioButton>(w, "radioButtonCsv")->isChecked(), !xlsx);
        for (const QString &n : csvOptions)
            QVERIFY2(enabled(n) == !xlsx, qPrintable(n));
        for (const QString &n : xlsxOptions)
            QVERIFY2(enabled(n) == xlsx, qPrintable(n));
    }
}

void TestMainWindow::fillAttributesControls_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("separatorByte");
    QTest::addColumn<qint64>("startSec");
    QTest::addColumn<qint64>("convertLength");
    QTest::newRow("semicolon, trimmed") << " ; " << "5" << "30" << int(';') << qint64(5) << qint64(30);
    QTest::newRow("single space") << " " << "0" << "-1" << 0 << qint64(0) << qint64(-1);
    QTest::newRow("empty") << "" << "" << "" << 0 << qint64(0) << qint64(0);
    QTest::newRow("outside Latin-1") << QString(QChar(0x20AC)) << "abc" << "x" << int('?') << qint64(0) << qint64(0);
    QTest::newRow("section sign") << QString(QChar(0xA7)) << "7" << "10000000" << 0xA7 << qint64(7) << qint64(10000000);
}

void TestMainWindow::fillAttributesControls()
{
    QFETCH(QString, separator);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(int, separatorByte);
    QFETCH(qint64, startSec);
    QFETCH(qint64, convertLength);
    MainWindow w;
    child<QLineEdit>(w, "lineEditSeparator")->setText(separator);
    child<QLineEdit>(w, "lineEditStart")->setText(start);
    child<QLineEdit>(w, "lineEditLength")->setText(length);
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    child<QCheckBox>(w, "checkBoxCellNames")->setChecked(true);
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
    child<QSpinBox>(w, "spinBoxSheetSize")->setValue(7);
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(3);
    SwapFileInfo none;
    w.fillAttributes(none);
    QCOMPARE(int(uchar(w.attributes.separator)), separatorByte);
    QCOMPARE(w.attributes.startSec, startSec);
    QCOMPARE(w.attributes.convertLength, convertLength);
    QVERIFY(w.attributes.xlsx);
    QVERIFY(w.attributes.addCellNames);
    QVERIFY(w.attributes.addHeader);
    QVERIFY(w.attributes.relativeTime);
    QCOMPARE(w.attributes.sheetSize, 7);
    QCOMPARE(w.attributes.maxSheets, 3);
}

void TestMainWindow::fillAttributesSummary()
{
    MainWindow w;
    w.attributes.path = QStringLiteral("/keep");
    SwapFileInfo info;
    info.valid = true;
    info.version = 1;
    info.channels = 2;
    info.channelMask = 0x05;
    info.samplePeriod = 4;
    info.duration = -3.9;
    info.startTime = 123;
    w.fillAttributes(info);
    QCOMPARE(w.attributes.version, 1);
    QCOMPARE(int(w.attributes.channels), 2);
    QCOMPARE(int(w.attributes.channelMask), 5);
    QCOMPARE(int(w.attributes.samplePeriod), 4);
    QCOMPARE(w.attributes.duration, qint64(-3)); // toward zero
    QCOMPARE(w.attributes.startTime, qint64(123));
    QCOMPARE(w.attributes.path, QStringLiteral("/keep"));

    info.duration = qQNaN();
    w.fillAttributes(info);
    QCOMPARE(w.attributes.duration, qint64(0));

    info.valid = false; // the values of a summary nothing was read into
    w.fillAttributes(info);
    QCOMPARE(w.attributes.version, 2);
    QCOMPARE(int(w.attributes.channels), 3);
    QCOMPARE(int(w.attributes.channelMask), 1);
    QCOMPARE(int(w.attributes.samplePeriod), 1);
    QCOMPARE(w.attributes.duration, qint64(0));
    QCOMPARE(w.attributes.startTime, qint64(0));
}

void TestMainWindow::chooserSetsFolderAndSummary()
{
    QVERIFY(dir->isValid());
    QDir(dir->path()).mkdir(QStringLiteral("sub"));
    QVERIFY(writeRamp(path("sub/a.vorun"), 5));
    MainWindow w;
    w.attributes.path = dir->path();
    QStringList asked;
    QWidget *parentSeen = nullptr;
    w.setFileChooser([&](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
        asked << caption << folder << filter;
        parentSeen = parent;
        return path("sub/a.vorun");
    });
    child<QToolButton>(w, "toolButton")->click();
    QCOMPARE(asked, (QStringList{"Select file", dir->path(), "*.vorun"}));
    QCOMPARE(parentSeen, static_cast<QWidget *>(&w));
    QCOMPARE(child<QLineEdit>(w, "lineEditName")->text(), path("sub/a.vorun"));
    QCOMPARE(w.attributes.path, path("sub"));
    QVERIFY(child<QTextEdit>(w, "textEditInfo")->toPlainText().startsWith("File format version: 2\n"));

    // Choosing the same file again still reads its summary.
    child<QTextEdit>(w, "textEditInfo")->clear();
    child<QToolButton>(w, "toolButton")->click();
    QVERIFY(!child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
}

void TestMainWindow::chooserCancelChangesNothing()
{
    MainWindow w;
    w.attributes.path = QStringLiteral("/somewhere");
    child<QLineEdit>(w, "lineEditName")->setText(QStringLiteral("typed"));
    w.setFileChooser([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    child<QToolButton>(w, "toolButton")->click();
    QCOMPARE(w.attributes.path, QStringLiteral("/somewhere"));
    QCOMPARE(child<QLineEdit>(w, "lineEditName")->text(), QStringLiteral("typed"));
}

void TestMainWindow::drop_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("taken");
    QTest::newRow("one file on the name field") << "lineEditName" << QStringList{"rec.vorun"} << true;
    QTest::newRow("one file on the window") << "" << QStringList{"rec.vorun"} << true;
    QTest::newRow("one file on the summary") << "textEditInfo" << QStringList{"rec.vorun"} << true;
    QTest::newRow("two files") << "lineEditName" << QStringList{"rec.vorun", "other.vorun"} << false;
    QTest::newRow("remote") << "lineEditName" << QStringList{"http://example.com/rec.vorun"} << false;
    QTest::newRow("folder") << "lineEditName" << QStringList{"."} << false;
}

void TestMainWindow::drop()
{
    QFETCH(QString, target);
    QFETCH(QStringList, urls);
    QFETCH(bool, taken);
    QVERIFY(writeRamp(path("rec.vorun"), 5));
    QVERIFY(writeRamp(path("other.vorun"), 5));
    MainWindow w;
    w.attributes.path = QStringLiteral("/before");
    auto *name = child<QLineEdit>(w, "lineEditName");
    name->setText(QStringLiteral("typed"));

    QList<QUrl> list;
    for (const QString &u : urls)
        list << (u.startsWith("http") ? QUrl(u) : QUrl::fromLocalFile(path(u)));
    QMimeData mime;
    mime.setUrls(list);
    QWidget *receiver = &w;
    if (!target.isEmpty())
        receiver = w.findChild<QWidget *>(target);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(receiver))
        receiver = area->viewport();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent dropped(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &dropped);
    if (taken) {
        QCOMPARE(name->text(), path("rec.vorun"));
        QCOMPARE(w.attributes.path, dir->path());
        QVERIFY(!child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
    } else {
        QCOMPARE(name->text(), QStringLiteral("typed"));
        QCOMPARE(w.attributes.path, QStringLiteral("/before"));
    }
}

void TestMainWindow::missingNameOnStart()
{
    QVERIFY(writeRamp(path("rec.vorun"), 5));
    MainWindow w;
    auto *start = child<QPushButton>(w, "pushButtonStart");
    for (bool startEnabled : {false, true}) {
        start->setEnabled(startEnabled);
        child<QLineEdit>(w, "lineEditName")->setText(path("nothing.vorun"));
        w.on_start();
        QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Wrong file name.</font>"));
        QCOMPARE(start->isEnabled(), startEnabled);
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"rec.vorun"});
}

void TestMainWindow::errorMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "Wrong file version";
    QTest::newRow("2") << 2 << "Can't open file";
    QTest::newRow("3") << 3 << "Can't create output file";
    QTest::newRow("4") << 4 << "Can't save file";
    QTest::newRow("5") << 5 << "Can't remove file";
    QTest::newRow("6") << 6 << "Failed to write to file";
    QTest::newRow("7") << 7 << "Failed to read file";
    QTest::newRow("8") << 8 << "Wrong read length";
    QTest::newRow("9") << 9 << "File mapping error";
    QTest::newRow("10") << 10 << "Internal file error";
    QTest::newRow("11") << 11 << "Wrong number of channels";
    QTest::newRow("12") << 12 << "The range holds no records";
    QTest::newRow("13") << 13 << "Internal file error";
    QTest::newRow("-1") << -1 << "Internal file error";
}

void TestMainWindow::errorMessages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    MainWindow w;
    w.on_swapFileError(5);
    w.on_swapFileError(code); // the last code wins
    QCOMPARE(w.errorCode, code);
    QCOMPARE(w.errorString(), message);
}

void TestMainWindow::statusClick_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("opened");
    QTest::newRow("green") << "<font color='green'>/data/runs/a.1.csv</font>" << "/data/runs";
    QTest::newRow("green, padded") << "  <font color='green'>/data/x.xlsx</font> " << "/data";
    QTest::newRow("green, escaped path") << "<font color='green'>/data/R&amp;D &lt;1&gt;/a.csv</font>" << "/data/R&D <1>";
    QTest::newRow("red") << "<font color='red'>Oops! Something went wrong. Can't open file</font>" << "";
    QTest::newRow("blue") << "<font color='blue'>Canceled.</font>" << "";
    QTest::newRow("double quotes") << "<font color=\"green\">/data/a.csv</font>" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMainWindow::statusClick()
{
    QFETCH(QString, status);
    QFETCH(QString, opened);
    MainWindow w;
    QList<QUrl> urls;
    w.setFolderOpener([&](const QUrl &u) { urls << u; });
    auto *label = child<QLabel>(w, "labelStatus");
    label->setText(status);
    QTest::mouseRelease(label, Qt::LeftButton);
    if (opened.isEmpty())
        QVERIFY(urls.isEmpty());
    else
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(opened)});
}

void TestMainWindow::languageChangeKeepsTitle()
{
    MainWindow w;
    child<QLabel>(w, "labelStatus")->setText(QStringLiteral("<font color='blue'>Canceled.</font>"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&w, &change);
    QCOMPARE(w.windowTitle(), QStringLiteral("VORUN converter v.1.0.1"));
    QVERIFY(statusOf(w).isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
