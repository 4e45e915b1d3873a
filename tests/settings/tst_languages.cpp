// The window with its settings file and its languages: what a start shows
// for a given file, what the exit writes, and a change of language through
// the settings dialog reaching both windows at once.
//
// This test keeps the translation files beside its own executable, in a
// folder no other test uses, so that a case can take one away.

#include "app/mainwindow.h"
#include "settings/settings.h"
#include "settings/settingsdialog.h"
#include "tests/support/recordingbuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Looks the widget up by object name at any depth and aborts the whole run when there is none, so
// callers use the result without a null test. The window and the settings dialog both have a
// "pushButtonClose", so the widget passed in decides which one is meant.
template <class W>
W *child(QWidget &w, const char *name)
{
    W *found = w.findChild<W *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Cases write this file before they create a window and read it after the window is gone, so they
// depend on this being the path the window itself uses.
QString iniPath() { return Settings::localDataPath(QStringLiteral("vorun-converter.ini")); }

// Replaces the whole file, so a key not in `text` is absent afterwards. A failed check returns
// from this helper only: the case is marked failed but its body goes on.
void writeIni(const QByteArray &text)
{
    // init() has removed the folder, and opening a file does not create one.
    QDir().mkpath(QFileInfo(iniPath()).absolutePath());
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Used for Ukrainian as well as Russian text: the literals in this source are UTF-8 and are
// decoded explicitly.
QString ru(const char *s) { return QString::fromUtf8(s); }

// Runs `inDialog` on the settings dialog once the window has opened it, then
// ends the dialog with `end`.
void withSettingsDialog(MainWindow &w, std::function<void(SettingsDialog &)> inDialog,
                        std::function<void(SettingsDialog &)> end)
{
    // Tells a click that opened no dialog from one that did; without it the checks inside the
    // callback could be skipped unnoticed.
    bool seen = false;
    // Must be queued before the click, because the click returns only after the dialog has closed.
    // The timer then fires inside the dialog's own event loop, while the locals captured by
    // reference are still alive.
    QTimer::singleShot(0, &w, [&] {
        auto *d = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        seen = true;
        inDialog(*d);
        // Runs even after a failed check in `inDialog`, since such a check only returns from that
        // function. `end` has to close the dialog, or the click below would never return.
        end(*d);
    });
    child<QToolButton>(w, "toolButtonSettings")->click();
    QVERIFY(seen);
}

// A change of language reaches the windows through posted events, one
// round after the other.
void deliverLanguageChange()
{
    // Handling one posted event may post the next, from the application to its windows for
    // instance, so several passes are made before a caller reads any text.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The two ways of ending the dialog that cases hand to withSettingsDialog(): its own button, and
// the key that QDialog treats as a rejection.
void pressClose(SettingsDialog &d) { child<QPushButton>(d, "pushButtonClose")->click(); }
void pressEscape(SettingsDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }

} // namespace

// QtTest runs each private slot as a case and feeds it the rows of the slot with the same name
// plus "_data". Cases share no member state; what they share is on disk, the settings file and the
// two translation files. Language numbers are 0 for English, 1 for Russian and 2 for Ukrainian
// throughout.
class TestLanguages : public QObject
{
    Q_OBJECT

private:
    // Needs the application object to exist, since the folder is derived from the running
    // executable.
    QString besideMe(const QString &name) const { return QCoreApplication::applicationDirPath() + "/" + name; }

    // Opens the file afresh at each call, so call it after the window has been destroyed and has
    // written its values. Returning by value works because the object is built directly in the
    // caller; QSettings cannot be copied.
    QSettings stored() const { return QSettings(iniPath(), QSettings::IniFormat); }

private slots:
    void initTestCase()
    {
        for (const char *name : {"vorun-converter_ru.qm", "vorun-converter_uk.qm"}) {
            // QFile::copy refuses to overwrite, so files left by an earlier run go first. The
            // result is ignored because on a first run there is nothing to remove.
            QFile::remove(besideMe(name));
            QVERIFY(QFile::copy(QStringLiteral(VORUN_QM_DIR "/") + name, besideMe(name)));
        }
    }

    // Runs before every case and every data row, so each begins as on a first start unless it
    // calls writeIni() itself. The whole folder goes, not only the file, which firstStart() relies
    // on.
    void init() { QDir(QFileInfo(iniPath()).absolutePath()).removeRecursively(); }

    // Neither folder nor file: the defaults show; the exit writes "Main"
    // with all fourteen keys.
    void firstStart()
    {
        QVERIFY(!QFileInfo::exists(QFileInfo(iniPath()).absolutePath()));
        {
            // The inner block sets the moment of the exit: the window's destruction at its end
            // writes the file that is examined below.
            MainWindow w;
            QVERIFY(child<QRadioButton>(w, "radioButtonCsv")->isChecked());
            QVERIFY(!child<QRadioButton>(w, "radioButtonXlsx")->isChecked());
            // The output format decides which fields are usable: CSV enables the separator and
            // disables the sheet size. restoredFile() checks the opposite state too.
            QVERIFY(child<QLineEdit>(w, "lineEditSeparator")->isEnabled());
            QVERIFY(!child<QSpinBox>(w, "spinBoxSheetSize")->isEnabled());
            QCOMPARE(child<QLineEdit>(w, "lineEditSeparator")->text(), QString(","));
            QVERIFY(!child<QCheckBox>(w, "checkBoxAddHeader")->isChecked());
            QVERIFY(!child<QCheckBox>(w, "checkBoxCellNames")->isChecked());
            QCOMPARE(child<QSpinBox>(w, "spinBoxSheetSize")->value(), 100);
            QCOMPARE(child<QSpinBox>(w, "spinBoxMaxSheets")->value(), 10);
            QCOMPARE(child<QLineEdit>(w, "lineEditStart")->text(), QString("0"));
            QCOMPARE(child<QLineEdit>(w, "lineEditLength")->text(), QString("-1"));
            QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
            QCOMPARE(w.windowTitle(), QString("VORUN converter v.1.0.1"));
            QCOMPARE(child<QPushButton>(w, "pushButtonClose")->text(), QString("Exit"));
            QVERIFY(!QFileInfo::exists(iniPath())); // nothing is written before the exit
        }
        QVERIFY(QFileInfo::exists(iniPath()));
        QSettings s = stored();
        QCOMPARE(s.childGroups(), QStringList{"Main"});
        s.beginGroup("Main");
        QStringList keys = s.childKeys();
        // The order of childKeys() is not something to rely on, so both lists are compared sorted.
        // A new key in the settings has to be added here at its alphabetical place.
        keys.sort();
        QCOMPARE(keys, (QStringList{"addCellNames", "addHeader", "averageMinMax", "averageSeconds", "channels", "convertLength",
                                    "decimalComma", "digits", "labels", "language", "maxSheets", "outputFolder", "outputFormat",
                                    "path", "relativeTime", "separator", "sheetSize", "startSec", "timeFormat", "timeZone", "utf8",
                                    "xlsx"}));
        QCOMPARE(s.value("convertLength").toLongLong(), qint64(-1));
        QCOMPARE(s.value("language").toInt(), 0);
        QCOMPARE(s.value("separator").toString(), QString(","));
    }

    // What the window shows for an existing file, and what it writes back.
    void restoredFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("sheetSize");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("storedLanguage");

        // Only three keys are given; the separator is not among them and must come out as the
        // default comma.
        QTest::newRow("xlsx") << QByteArray("[Main]\nxlsx=true\nsheetSize=60\nconvertLength=300\n") << true
                              << "," << 60 << "300" << 0;
        QTest::newRow("some keys") << QByteArray("[Main]\nconvertLength=25\n") << false << "," << 100 << "25" << 0;
        // QSettings treats [General] as keys without a group, so this "xlsx" is not "Main/xlsx"
        // and must be ignored, like the sheet size in [Other].
        QTest::newRow("other groups only") << QByteArray("[General]\nxlsx=true\n[Other]\nsheetSize=5\n") << false
                                           << "," << 100 << "-1" << 0;
        // The doubled backslash puts the escape itself into the file as text; QSettings decodes it
        // to the character U+00A7 on reading.
        QTest::newRow("section sign") << QByteArray("[Main]\nseparator=\\xa7\n") << false << ru("§") << 100 << "-1"
                                      << 0;
        // A number outside 0 to 2 gives English, and 0 replaces the 7 in the file at exit.
        QTest::newRow("language 7") << QByteArray("[Main]\nlanguage=7\n") << false << "," << 100 << "-1" << 0;
    }
    void restoredFile()
    {
        QFETCH(QByteArray, text);
        writeIni(text);
        {
            MainWindow w;
            // QTEST fetches the named column itself and compares with it, so only values needed in
            // another way, such as `xlsx` for its negation, get a QFETCH.
            QTEST(child<QRadioButton>(w, "radioButtonXlsx")->isChecked(), "xlsx");
            QFETCH(bool, xlsx);
            QCOMPARE(child<QRadioButton>(w, "radioButtonCsv")->isChecked(), !xlsx);
            QCOMPARE(child<QSpinBox>(w, "spinBoxSheetSize")->isEnabled(), xlsx);
            QCOMPARE(child<QSpinBox>(w, "spinBoxMaxSheets")->isEnabled(), xlsx);
            QCOMPARE(child<QCheckBox>(w, "checkBoxCellNames")->isEnabled(), xlsx);
            QCOMPARE(child<QLineEdit>(w, "lineEditSeparator")->isEnabled(), !xlsx);
            QCOMPARE(child<QCheckBox>(w, "checkBoxAddHeader")->isEnabled(), !xlsx);
            QTEST(child<QLineEdit>(w, "lineEditSeparator")->text(), "separator");
            QTEST(child<QSpinBox>(w, "spinBoxSheetSize")->value(), "sheetSize");
            QTEST(child<QLineEdit>(w, "lineEditLength")->text(), "length");
            QCOMPARE(child<QPushButton>(w, "pushButtonClose")->text(), QString("Exit"));
        }
        QSettings s = stored();
        // Read after the window is gone: these are the values written back, not the ones the case
        // put there.
        QTEST(s.value("Main/language").toInt(), "storedLanguage");
        QTEST(s.value("Main/separator").toString(), "separator");
        QTEST(s.value("Main/xlsx").toBool(), "xlsx");
    }

    // An empty separator field is stored as the character 0 and comes back
    // as the byte 0.
    void emptySeparator()
    {
        {
            MainWindow w;
            child<QLineEdit>(w, "lineEditSeparator")->clear();
        }
        // The local name hides the member function, hence the explicit `this`.
        const QString stored = this->stored().value("Main/separator").toString();
        // One character with code 0 is not the same as an empty string: the stored value has
        // length 1, and that is what the second window reads back.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).unicode(), ushort(0));
        MainWindow w;
        SwapFileInfo none;
        // Called directly, so the separator can be checked without running a conversion.
        w.fillAttributes(none);
        QCOMPARE(w.attributes.separator, char(0));
    }

    void startsInUkrainian()
    {
        writeIni("[Main]\nlanguage=2\n");
        {
            MainWindow w;
            QCOMPARE(child<QPushButton>(w, "pushButtonClose")->text(), ru("Вихід"));
            QCOMPARE(child<QLabel>(w, "labelName")->text(), ru("Ім’я файлу"));
            // Only the ending is compared, because the name before it may be translated while the
            // version stays as it is.
            QVERIFY(w.windowTitle().endsWith(" v.1.0.1"));
            // The toolkit's own texts follow.
            QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), ru("Відкрити"));
        }
        // The exit must keep the language that was read, not fall back to 0.
        QCOMPARE(stored().value("Main/language").toInt(), 2);
    }

    // A stored Russian with no Russian file: English texts, "Русский" still
    // the chosen entry, and 1 written back.
    void missingTranslationFile()
    {
        writeIni("[Main]\nlanguage=1\n");
        const QString file = besideMe("vorun-converter_ru.qm");
        // Has to happen before the window is created, as the stored language is applied while it
        // starts.
        QVERIFY(QFile::rename(file, file + ".away"));
        {
            MainWindow w;
            QCOMPARE(child<QPushButton>(w, "pushButtonClose")->text(), QString("Exit"));
            QString current;
            // The dialog is opened only to read the chosen entry and is left by Escape without
            // touching it. The text is copied out and compared once the dialog has closed.
            withSettingsDialog(
                w, [&](SettingsDialog &d) { current = child<QComboBox>(d, "comboBoxLanguages")->currentText(); },
                pressEscape);
            QCOMPARE(current, ru("Русский"));
        }
        // Put back for the later cases that need Russian texts.
        QVERIFY(QFile::rename(file + ".away", file));
        // Unlike an unknown number, a known language whose file is absent stays stored, so it
        // takes effect again once the file is back.
        QCOMPARE(stored().value("Main/language").toInt(), 1);
    }

    // The CSV header follows the interface language; Cyrillic captions make
    // the file UTF-8 with a byte-order mark. The status and the progress
    // label are in the same language.
    void csvHeaderFollowsLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("label");
        // The literal is split after \xb5 because a hex escape takes in every hex digit that
        // follows, and "A" is one. With no Cyrillic the micro sign is the single Latin-1 byte and
        // there is no byte-order mark.
        QTest::newRow("English") << 0 << QByteArray("Time:sec, #0:\xb5" "A, #1:V\n0.0000, 1.0000, 2.0000\n")
                                 << "Converting...";
        // The three leading bytes are the UTF-8 byte-order mark; in this encoding the micro sign
        // takes two bytes instead of one.
        QTest::newRow("Russian") << 1
                                 << QByteArray("\xef\xbb\xbf") + ru("Время:с, #0:µA, #1:V\n0.0000, 1.0000, 2.0000\n").toUtf8()
                                 << ru("Преобразование...");
        QTest::newRow("Ukrainian") << 2
                                   << QByteArray("\xef\xbb\xbf") + ru("Час:с, #0:µA, #1:V\n0.0000, 1.0000, 2.0000\n").toUtf8()
                                   << ru("Перетворення...");
    }
    void csvHeaderFollowsLanguage()
    {
        QFETCH(int, language);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        const QString recording = dir.filePath("run.vorun");
        // The first record, time 0 with values 1 and 2, gives the expected line "0.0000, 1.0000,
        // 2.0000". The second is written to the output too but lies beyond the compared start.
        QVERIFY(RecordingBuilder().channels(2, 0x03).record(0, {1, 2}).record(1e-4, {3, 4}).writeTo(recording));
        // The header has to be asked for, since it is off by default.
        writeIni(QByteArray("[Main]\naddHeader=true\nlanguage=") + QByteArray::number(language) + "\n");
        MainWindow w;
        child<QLineEdit>(w, "lineEditName")->setText(recording);
        QString label;
        QTimer watch;
        // The click on start returns only when the conversion is over, so the progress dialog can
        // be seen only from a timer that fires while the conversion processes events. The last
        // visible label is kept; if no dialog was seen it stays empty and the comparison fails.
        connect(&watch, &QTimer::timeout, this, [&label] {
            const QList<QWidget *> all = QApplication::topLevelWidgets();
            for (QWidget *top : all)
                if (auto *d = qobject_cast<QProgressDialog *>(top))
                    if (d->isVisible())
                        label = d->labelText();
        });
        watch.start(0);
        child<QPushButton>(w, "pushButtonStart")->click();
        watch.stop();
        QTEST(label, "label");
        QFile out(dir.filePath("run.csv"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray text = out.readAll();
        QVERIFY2(text.startsWith(start), text.constData());
        // Objects released with deleteLater() are normally destroyed by a running event loop, and
        // this case has none of its own, so they are destroyed here while the window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // In every language: a long path and a batch summary leave the window's
    // size alone, the counts take their plural forms, and the settings
    // dialog has room for all its rows. A change of language redraws the
    // summary panel and the status at once.
    void formInEachLanguage_data()
    {
        // `batch` is in the starting language, but the two "AfterSwitch" columns are in the next
        // one, because the case moves from language n to (n + 1) % 3: English to Russian, Russian
        // to Ukrainian, Ukrainian to English.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("summaryAfterSwitch");
        QTest::addColumn<QString>("durationAfterSwitch");
        QTest::newRow("English") << 0 << "Converted 3 of 5 recordings; 2 failed" << ru("Версия формата файла: 2")
                                 << ru("\nДлительность: 0,0002 с\n");
        // Slavic plurals depend on the number: 2 takes the form for few and 5 the form for many,
        // so 3 of 5 with 2 failures exercises both. The durations also show the decimal comma,
        // which English replaces by a point.
        QTest::newRow("Russian") << 1 << ru("Преобразовано 3 из 5 записей; 2 сбоя") << ru("Версія формату файлу: 2")
                                 << ru("\nТривалість: 0,0002 с\n");
        QTest::newRow("Ukrainian") << 2 << ru("Перетворено 3 з 5 записів; 2 збої") << "File format version: 2"
                                   << "\nDuration: 0.0002 sec\n";
    }
    void formInEachLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, batch);
        QFETCH(QString, summaryAfterSwitch);
        QFETCH(QString, durationAfterSwitch);
        writeIni(QByteArray("[Main]\nlanguage=") + QByteArray::number(language) + "\n");
        QTemporaryDir dir;
        QString folder = dir.path();
        // Each turn adds 31 characters, so a shorter start ends between 220 and 250. The length is
        // spread over several folders because a single name of that size could exceed what a file
        // system accepts.
        while (folder.size() < 220)
            folder += "/" + QString(30, QLatin1Char('x'));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 5; ++i) {
            RecordingBuilder b;
            // Recordings 3 and 4 carry a version the converter rejects, which gives the 3
            // converted and 2 failed of the expected summary.
            if (i >= 3)
                b.version(7);
            QVERIFY(b.ramp(3).writeTo(folder + QStringLiteral("/r%1.vorun").arg(i)));
        }
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Taken once the window is really on screen; every later comparison is against this size.
        const QSize size = w.size();
        auto *status = child<QLabel>(w, "labelStatus");
        child<QLineEdit>(w, "lineEditName")->setText(folder + "/r0.vorun");
        w.on_start();
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), size);
        // The tooltip holds the full output path, so the path stays readable without the label
        // having to widen the window.
        QCOMPARE(status->toolTip(), folder + "/r0.csv");

        // Stands in for the folder dialog, which would otherwise wait for a user. It captures
        // `folder` by reference, so that string has to outlive the use of the window.
        w.setFolderChooser([&](const QString &) { return folder; });
        w.on_batch();
        QCoreApplication::processEvents();
        QVERIFY2(status->text().startsWith("<font color='red'>" + batch + "</font><br>"), qPrintable(status->text()));
        QCOMPARE(w.size(), size);
        // The size alone could still be unchanged while the layout already asks for more, so the
        // width it asks for is checked as well.
        QVERIFY(w.minimumSizeHint().width() <= size.width());

        // Names a readable recording, so that the panel has a summary to redraw in the new
        // language.
        child<QLineEdit>(w, "lineEditName")->setText(folder + "/r0.vorun");
        const QString before = status->text();
        withSettingsDialog(
            w,
            [&](SettingsDialog &d) {
                d.show();
                QVERIFY(d.size().width() >= d.minimumSizeHint().width());
                QVERIFY(d.size().height() >= d.minimumSizeHint().height());
                // Changed while the dialog is open; the events are delivered before it closes, so
                // the redraw does not depend on closing it.
                child<QComboBox>(d, "comboBoxLanguages")->setCurrentIndex((language + 1) % 3);
                deliverLanguageChange();
            },
            pressClose);
        QVERIFY(child<QTextEdit>(w, "textEditInfo")->toPlainText().startsWith(summaryAfterSwitch));
        QVERIFY2(child<QTextEdit>(w, "textEditInfo")->toPlainText().contains(durationAfterSwitch),
                 qPrintable(child<QTextEdit>(w, "textEditInfo")->toPlainText()));
        QVERIFY(!status->text().isEmpty());
        // Not empty is not enough: a status left in the old language would pass that, so it must
        // also differ from the earlier text.
        QVERIFY(status->text() != before);
        QCOMPARE(w.size(), size);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The summary speaks the interface language, numbers and dates too,
    // whatever the system's locale (C here).
    void summaryInEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // The whole panel is compared, so the order of the lines counts too. The date differs in
        // form as well as in words: English puts the year last and says GMT, the other two say
        // UTC.
        QTest::newRow("English") << 0
                                 << "File format version: 2\nStart time: Fri Feb 11 12:00:00 2022 GMT\n"
                                    "Duration: 0.0002 sec\nChannels: 3\nSample rate: 10.000 kHz\n";
        QTest::newRow("Russian") << 1
                                 << ru("Версия формата файла: 2\nВремя начала: пт 11 февр. 2022 12:00:00 UTC\n"
                                       "Длительность: 0,0002 с\nЧисло каналов: 3\nЧастота дискретизации: 10,000 кГц\n");
        QTest::newRow("Ukrainian") << 2
                                   << ru("Версія формату файлу: 2\nЧас початку: пт 11 лют. 2022 12:00:00 UTC\n"
                                         "Тривалість: 0,0002 с\nКількість каналів: 3\nЧастота дискретизації: 10,000 кГц\n");
    }
    void summaryInEachLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, expected);
        writeIni(QByteArray("[Main]\nlanguage=") + QByteArray::number(language) + "\n");
        QTemporaryDir dir;
        // The start time is in milliseconds since 1970 and equals 11 February 2022, 12:00:00 UTC,
        // the moment all three rows expect.
        QVERIFY(RecordingBuilder().startTime(1644580800000).ramp(3).writeTo(dir.filePath("r.vorun")));
        MainWindow w;
        // Setting the name is enough to fill the panel; no conversion is started.
        child<QLineEdit>(w, "lineEditName")->setText(dir.filePath("r.vorun"));
        QCOMPARE(child<QTextEdit>(w, "textEditInfo")->toPlainText(), expected);
        writeIni("[Main]\nlanguage=0\n");
    }

    // At its smallest in each language nothing of the form is cut: every
    // label, button and box gets the width its text needs, inside its
    // parent; enlarged, the labels stay beside their fields.
    void smallestAndLarge_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Russian") << 1;
        QTest::newRow("Ukrainian") << 2;
    }
    void smallestAndLarge()
    {
        QFETCH(int, language);
        writeIni(QByteArray("[Main]\nlanguage=") + QByteArray::number(language) + "\n");
        QTemporaryDir dir;
        QVERIFY(RecordingBuilder().startTime(1644580800000).ramp(3).writeTo(dir.filePath("r.vorun")));
        MainWindow w;
        child<QLineEdit>(w, "lineEditName")->setText(dir.filePath("r.vorun"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The minimum is read after the window is shown, when its layout has been applied. Both
        // sizes go through the same checks, because a form can fit when tight and still drift
        // apart when given room.
        for (const QSize size : {w.minimumSize(), QSize(1400, 1100)}) {
            w.resize(size);
            QCoreApplication::processEvents();
            // A window cannot become smaller than its minimum, so a request below it in either
            // direction is raised to it before comparing.
            QCOMPARE(w.size(), size.expandedTo(w.minimumSize()));
            const QList<QWidget *> all = w.findChildren<QWidget *>();
            for (QWidget *c : all) {
                // Takes only widgets that carry text or a value and are not hidden within the
                // window; containers and plain frames have no text that could be cut.
                if (!c->isVisibleTo(&w) || !(qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c)
                                             || qobject_cast<QAbstractSpinBox *>(c) || qobject_cast<QComboBox *>(c)))
                    continue;
                // Unnamed widgets could not be identified in a failure message. The status label
                // may hold text as long as a path, so the width its text asks for is no measure
                // here.
                if (c->objectName().isEmpty() || c->objectName() == "labelStatus" || c->objectName() == "labelEstimate")
                    continue;
                const QString what = c->objectName() + QStringLiteral(" at %1x%2").arg(size.width()).arg(size.height());
                QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(what + QStringLiteral(": %1 < %2").arg(c->width()).arg(c->sizeHint().width())));
                // A widget's geometry is given in its parent's coordinates, the same system as the
                // parent's rect(), so the two compare directly.
                QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), qPrintable(what + " leaves its parent"));
            }
            // A label stays next to its field, whatever the room.
            for (const auto &pair : {std::make_pair("labelSeparator", "lineEditSeparator"),
                                     std::make_pair("labelTimeZone", "comboBoxTimeZone"),
                                     std::make_pair("labelSheetSize", "spinBoxSheetSize")}) {
                auto *label = child<QWidget>(w, pair.first);
                auto *field = child<QWidget>(w, pair.second);
                // Label and field may have different parents, so both edges are mapped to the
                // window first. A label at x 10 with width 80 ends at 90; a field starting at 96
                // leaves a gap of 6. A negative gap would mean they overlap.
                const int gap = field->mapTo(&w, QPoint(0, 0)).x() - label->mapTo(&w, QPoint(label->width(), 0)).x();
                QVERIFY2(gap >= 0 && gap <= 40, qPrintable(QStringLiteral("%1: %2 px").arg(pair.first).arg(gap)));
            }
        }
        writeIni("[Main]\nlanguage=0\n");
    }

    // A refused choice of options shown in red is said again in the new
    // language, as every other status is.
    void optionsProblemFollowsLanguage()
    {
        writeIni("[Main]\nlanguage=0\n");
        QTemporaryDir dir;
        QVERIFY(RecordingBuilder().startTime(1644580800000).ramp(3).writeTo(dir.filePath("r.vorun")));
        {
            MainWindow w;
            child<QLineEdit>(w, "lineEditName")->setText(dir.filePath("r.vorun"));
            // These three settings together are what is refused: CSV output, time as date and
            // time, and a space as separator.
            child<QRadioButton>(w, "radioButtonCsv")->setChecked(true);
            child<QRadioButton>(w, "radioButtonTimeDateTime")->setChecked(true);
            child<QLineEdit>(w, "lineEditSeparator")->setText(" ");
            child<QPushButton>(w, "pushButtonStart")->click();
            auto *status = child<QLabel>(w, "labelStatus");
            // A part of the text is searched for, since the status may carry markup around the
            // message.
            QVERIFY2(status->text().contains("A space cannot separate"), qPrintable(status->text()));
            withSettingsDialog(
                w,
                [&](SettingsDialog &d) {
                    child<QComboBox>(d, "comboBoxLanguages")->setCurrentIndex(1);
                    deliverLanguageChange();
                },
                pressClose);
            QVERIFY2(status->text().contains(ru("Пробел не может разделять")), qPrintable(status->text()));
        }
        // Back to English for the cases that follow (the window stored Russian).
        writeIni("[Main]\nlanguage=0\n");
    }

    // A choice in the dialog switches the dialog and the window at once,
    // before the dialog closes; English empties both translators again.
    void bothWindowsSwitch_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Close") << true;
        QTest::newRow("Escape") << false;
    }
    void bothWindowsSwitch()
    {
        QFETCH(bool, close);
        {
            MainWindow w;
            // Texts are collected while the dialog is open and compared after it has closed. A
            // failed comparison in the callback would only leave the callback, whereas here it
            // ends the case.
            QString dialogRu, windowRu, titleRu, versionRu, dialogEn, windowEn, fileDialogRu;
            withSettingsDialog(
                w,
                [&](SettingsDialog &d) {
                    auto *combo = child<QComboBox>(d, "comboBoxLanguages");
                    QCOMPARE(combo->count(), 3);
                    QCOMPARE(combo->currentIndex(), 0);
                    combo->setCurrentIndex(1);
                    deliverLanguageChange();
                    dialogRu = child<QPushButton>(d, "pushButtonClose")->text();
                    versionRu = child<QLabel>(d, "label_VersionNumber")->text();
                    // Read from the main window while the modal dialog is still open, to show that
                    // the change does not wait for its end.
                    windowRu = child<QPushButton>(w, "pushButtonClose")->text();
                    titleRu = w.windowTitle();
                    fileDialogRu = QCoreApplication::translate("QFileDialog", "Open");
                    combo->setCurrentIndex(0);
                    deliverLanguageChange();
                    dialogEn = child<QPushButton>(d, "pushButtonClose")->text();
                    windowEn = child<QPushButton>(w, "pushButtonClose")->text();
                    // Leaves a language other than the starting one, so that the checks after
                    // closing can tell whether the choice was kept or undone.
                    combo->setCurrentIndex(1);
                    deliverLanguageChange();
                },
                close ? pressClose : pressEscape);
            QCOMPARE(dialogRu, ru("Закрыть"));
            QCOMPARE(windowRu, ru("Выход"));
            QVERIFY(titleRu.endsWith(" v.1.0.1"));
            // A change of language sets the dialog's texts anew, and the version line must survive
            // that.
            QCOMPARE(versionRu, SettingsDialog::versionLine());
            QCOMPARE(fileDialogRu, ru("Открыть"));
            QCOMPARE(dialogEn, QString("Close"));
            QCOMPARE(windowEn, QString("Exit"));
            // The language chosen last stays, however the dialog closed.
            QCOMPARE(child<QPushButton>(w, "pushButtonClose")->text(), ru("Выход"));
            // Closing the dialog saves nothing; the choice reaches the file only when the window
            // is destroyed.
            QVERIFY(!QFileInfo::exists(iniPath()));
        }
        QCOMPARE(stored().value("Main/language").toInt(), 1);
        // Back to English for the cases that follow.
        writeIni("[Main]\nlanguage=0\n");
        // The previous window in this process ended in Russian, so this also shows that its
        // translations do not carry over into a window whose file says English.
        MainWindow w;
        QCOMPARE(child<QPushButton>(w, "pushButtonClose")->text(), QString("Exit"));
    }
};

int main(int argc, char **argv)
{
    // Name and version are set before any window exists; the titles checked above end in this
    // version.
    QCoreApplication::setApplicationName("vorun-converter");
    QCoreApplication::setApplicationVersion("1.0.1");
    QApplication app(argc, argv);
    TestLanguages test;
    // The result is the exit code: zero only when no case failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
