// The settings and About dialog: its form, the language list and signal,
// the version and copyright lines, and how it closes.

#include "settings/languages.h"
#include "settings/settingsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

// Builds a fresh SettingsDialog in each test, reaches its widgets by object name and operates them
// as a user would. What would leave the process is replaced first: setFolderChooser and
// setLinkOpener take lambdas that record the call and return a prepared answer. Where a call
// blocks in an event loop of its own, as exec and the About box do, a zero timer is set beforehand
// and acts from inside that loop. Visibility checks need the dialog shown first, since a child of
// a hidden window is never visible.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Checks the untranslated form. Object names are a contract with these tests: findChild gives
    // null for a name it does not find, so renaming a widget in the form means renaming it here.
    void form()
    {
        SettingsDialog d;
        QCOMPARE(d.objectName(), QString("SettingsDialog"));
        QCOMPARE(d.size(), QSize(400, 420));
        // Room for every row: nothing is squeezed below its minimum.
        QVERIFY(d.size().width() >= d.minimumSizeHint().width());
        QVERIFY(d.size().height() >= d.minimumSizeHint().height());
        QCOMPARE(d.windowTitle(), QString("Settings"));
        QCOMPARE(d.findChild<QLabel *>("label")->text(), QString("Language"));
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->text(), QString("Velmorant ULK Converter"));
        // QFont::family returns the family that was asked for, so this holds even where the font
        // is not installed.
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->font().family(), QString("Times New Roman"));
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->font().pointSize(), 10);
        QCOMPARE(d.findChild<QLabel *>("label_Version")->text(), QString("Version"));
        QCOMPARE(d.findChild<QLabel *>("label_Home")->text(), QString("Home Page"));
        QCOMPARE(d.findChild<QLabel *>("label_Help")->text(), QString("Help"));
        QCOMPARE(d.findChild<QPushButton *>("pushButtonClose")->text(), QString("Close"));
        QVERIFY(d.findChild<QPushButton *>("btnQt")->text().isEmpty());

        auto *home = d.findChild<QLabel *>("label_HomeLink");
        QVERIFY(home->text().contains("href=\"https://velmorant.example/\""));
        auto *manual = d.findChild<QLabel *>("label_7");
        QVERIFY(manual->text().contains(">User Manual<"));
        QCOMPARE(d.findChild<QLabel *>("labelOutput")->text(), QString("Write outputs:"));
        QCOMPARE(d.findChild<QRadioButton *>("radioButtonBeside")->text(), QString("beside the recording"));
        QCOMPARE(d.findChild<QRadioButton *>("radioButtonInto")->text(), QString("into this folder:"));

        // The images come from the resources at their sizes.
        QCOMPARE(d.findChild<QLabel *>("labelIcon")->size(), QSize(64, 64));
        QCOMPARE(d.findChild<QLabel *>("labelIcon")->pixmap(Qt::ReturnByValue).size(), QSize(64, 64));
        auto *logo = d.findChild<QLabel *>("label_logo");
        QCOMPARE(logo->size(), QSize(100, 20));
        QVERIFY(logo->hasScaledContents());
        // The image is 100 by 19 while its label is 100 by 20; scaled contents stretch it by that
        // one row.
        QCOMPARE(logo->pixmap(Qt::ReturnByValue).size(), QSize(100, 19));
        auto *qt = d.findChild<QPushButton *>("btnQt");
        QCOMPARE(qt->iconSize(), QSize(40, 48));
        QVERIFY(!qt->icon().isNull());
        QCOMPARE(QPixmap(":/res/settings.png").size(), QSize(32, 32));
        QCOMPARE(QPixmap(":/res/qt-logo.png").size(), QSize(40, 48));
    }

    // Checks the texts from the static functions first, then that a new dialog shows the same
    // ones.
    void versionLine()
    {
        // The number equals the application version that main sets; a change of one needs a change
        // of the other.
        QCOMPARE(SettingsDialog::versionLine(), QString("1.0.1 (%1)").arg(SettingsDialog::buildDate()));
        const QString date = SettingsDialog::buildDate();
        // "Feb 11 2022" or "Feb 1 2022": never the padded "Feb  1 2022".
        QVERIFY2(QRegularExpression("^[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}$").match(date).hasMatch(), qPrintable(date));
        QVERIFY(SettingsDialog::copyrightLine().contains(date.right(4)));

        SettingsDialog d;
        QCOMPARE(d.findChild<QLabel *>("label_VersionNumber")->text(), SettingsDialog::versionLine());
        QCOMPARE(d.findChild<QLabel *>("label_Copyright")->text(), SettingsDialog::copyrightLine());
    }

    // Filling the list may emit; only a change after the caller connected
    // reaches it, and choosing the current entry again emits nothing.
    void languages()
    {
        SettingsDialog d;
        // Connected before the list is filled, to count what the filling itself emits.
        QSignalSpy early(&d, &SettingsDialog::languageChanged);
        d.setLanguages(vorun::languageNameList(), 2);
        auto *combo = d.findChild<QComboBox *>("comboBoxLanguages");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(combo->currentText(), QString::fromUtf8("Українська"));
        QCOMPARE(early.count(), 2); // entry 0 on the first insert, then 2

        QList<int> seen;
        // Connected after the filling, as a caller would do it, so seen starts without those early
        // signals.
        connect(&d, &SettingsDialog::languageChanged, this, [&seen](int i) { seen << i; });
        combo->setCurrentIndex(2);
        QVERIFY(seen.isEmpty());
        // Two real changes in a row, each reported once with the new index.
        combo->setCurrentIndex(1);
        combo->setCurrentIndex(0);
        QCOMPARE(seen, (QList<int>{1, 0}));

        // A second call appends.
        d.setLanguages({"A"}, 3);
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentText(), QString("A"));
    }

    // After a change of language the form texts follow it; the two lines
    // set by the code stay.
    void languageChange()
    {
        SettingsDialog d;
        // The labels are looked up once and used through both switches, so the dialog has to
        // change the texts of its existing widgets.
        auto *version = d.findChild<QLabel *>("label_VersionNumber");
        auto *copyright = d.findChild<QLabel *>("label_Copyright");
        QTranslator t;
        QVERIFY(t.load("vorun-converter_ru", QStringLiteral(VORUN_QM_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&t));
        QCoreApplication::processEvents(); // the toolkit posts the change to each window
        QCOMPARE(d.windowTitle(), QString::fromUtf8("Настройки"));
        QCOMPARE(d.findChild<QPushButton *>("pushButtonClose")->text(), QString::fromUtf8("Закрыть"));
        // The program's name reads the same in both languages.
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->text(), QString("Velmorant ULK Converter"));
        QCOMPARE(version->text(), SettingsDialog::versionLine());
        QCOMPARE(copyright->text(), SettingsDialog::copyrightLine());
        // Taking the translator out sends the same kind of event again, so the way back to English
        // is checked as well.
        QVERIFY(QCoreApplication::removeTranslator(&t));
        QCoreApplication::processEvents();
        QCOMPARE(d.windowTitle(), QString("Settings"));
        QCOMPARE(version->text(), SettingsDialog::versionLine());
        QCOMPARE(copyright->text(), SettingsDialog::copyrightLine());
    }

    // "beside the recording" is the empty folder; a folder typed or chosen
    // with "..." is taken only with "into this folder".
    void outputFolder()
    {
        SettingsDialog d;
        auto *beside = d.findChild<QRadioButton *>("radioButtonBeside");
        auto *into = d.findChild<QRadioButton *>("radioButtonInto");
        auto *edit = d.findChild<QLineEdit *>("lineEditOutputFolder");
        d.setOutputFolder(QString());
        QVERIFY(beside->isChecked());
        QVERIFY(!edit->isEnabled());
        QCOMPARE(d.outputFolder(), QString());

        d.setOutputFolder("/mnt/out");
        QVERIFY(into->isChecked());
        QVERIFY(edit->isEnabled());
        QCOMPARE(d.outputFolder(), QString("/mnt/out"));
        // Blanks around the text and the slash at the end are dropped: " /mnt/other/ " gives
        // "/mnt/other".
        edit->setText(" /mnt/other/ ");
        QCOMPARE(d.outputFolder(), QString("/mnt/other"));
        // The line still holds its text, yet the result is empty: the radio button decides, not
        // the text.
        beside->setChecked(true);
        QCOMPARE(d.outputFolder(), QString());
        into->setChecked(true);
        // "into this folder" with nothing typed means the same as "beside the recording".
        edit->clear();
        QCOMPARE(d.outputFolder(), QString());
        // The window has no working folder a user knows of: a relative
        // folder, or one under "~", is taken in the home folder.
        // The dialog says where such a folder goes; an absolute one, or
        // none, needs no word.
        d.show();
        auto *resolved = d.findChild<QLabel *>("labelResolvedFolder");
        QVERIFY(!resolved->isVisible());
        edit->setText("results/run 1");
        QCOMPARE(d.outputFolder(), QDir::homePath() + "/results/run 1");
        QVERIFY(resolved->isVisible());
        QCOMPARE(resolved->text(), QString("\u2192 ") + QDir::homePath() + "/results/run 1");
        edit->setText("~/results");
        QCOMPARE(d.outputFolder(), QDir::homePath() + "/results");
        QCOMPARE(resolved->text(), QString("\u2192 ") + QDir::homePath() + "/results");
        // The note follows the radio buttons too. The typed "~/results" stays in the line, so the
        // note comes back when the other button is chosen again.
        beside->setChecked(true);
        QVERIFY(!resolved->isVisible());
        into->setChecked(true);
        QVERIFY(resolved->isVisible());
        edit->setText("~");
        QCOMPARE(d.outputFolder(), QDir::homePath());
        // An absolute folder needs no note, even though outputFolder would drop its last slash.
        edit->setText("/mnt/out/");
        QVERIFY(!resolved->isVisible());
        edit->clear();

        QStringList starts;
        QString answer = "/data/results";
        QWidget *parentSeen = nullptr;
        // Stands in for the folder window, which would otherwise wait for a user. The lambda holds
        // references to the locals above, so changing answer later changes what the next click
        // gets.
        d.setFolderChooser([&](QWidget *parent, const QString &start) {
            parentSeen = parent;
            starts << start;
            return answer;
        });
        // Starts from "beside the recording" to show that choosing a folder also switches to "into
        // this folder".
        beside->setChecked(true);
        d.findChild<QToolButton *>("toolButtonOutputFolder")->click();
        QVERIFY(into->isChecked());
        QCOMPARE(d.outputFolder(), QString("/data/results"));
        answer.clear(); // cancelled: nothing changes
        d.findChild<QToolButton *>("toolButtonOutputFolder")->click();
        QCOMPARE(d.outputFolder(), QString("/data/results"));
        // The chooser starts in the home folder while the line is empty, and afterwards in the
        // folder already chosen.
        QCOMPARE(starts, (QStringList{QDir::homePath(), "/data/results"}));
        QCOMPARE(parentSeen, &d);
    }

    // A link the desktop cannot open says so in the dialog.
    void links_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("a browser") << true;
        QTest::newRow("no browser") << false;
    }
    // Runs once with an opener that succeeds and once with one that fails. The opener must be
    // asked in both cases; only its answer decides whether the message appears.
    void links()
    {
        QFETCH(bool, opens);
        SettingsDialog d;
        d.show();
        QList<QUrl> asked;
        d.setLinkOpener([&](const QUrl &u) {
            asked << u;
            return opens;
        });
        auto *message = d.findChild<QLabel *>("labelMessage");
        QVERIFY(!message->isVisible());
        // Emits linkActivated directly, so no mouse click has to hit the link text. The address
        // comes from the test, not from the text of the label.
        for (const char *name : {"label_HomeLink", "label_7"})
            QMetaObject::invokeMethod(d.findChild<QLabel *>(name), "linkActivated",
                                      Q_ARG(QString, name == QByteArray("label_7") ? "https://velmorant.example/manual"
                                                                                   : "https://velmorant.example/"));
        QCOMPARE(asked, (QList<QUrl>{QUrl("https://velmorant.example/"), QUrl("https://velmorant.example/manual")}));
        QCOMPARE(message->isVisible(), !opens);
        if (!opens)
            QCOMPARE(message->text(), QString("<font color='red'>Can't open the link (no web browser found)</font>"));
    }

    // The result tells the two ways out apart: the button accepts the dialog, Escape rejects it.
    void closing_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<int>("result");
        QTest::newRow("Close") << true << int(QDialog::Accepted);
        QTest::newRow("Escape") << false << int(QDialog::Rejected);
    }
    void closing()
    {
        QFETCH(bool, closeButton);
        SettingsDialog d;
        // exec does not return until the dialog closes, so the closing action is queued first and
        // runs once exec handles events.
        QTimer::singleShot(0, &d, [&d, closeButton] {
            if (closeButton)
                d.findChild<QPushButton *>("pushButtonClose")->click();
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        QTEST(d.exec(), "result");
    }

    // The toolkit's About box opens over the dialog, which stays open.
    void aboutQt()
    {
        SettingsDialog d;
        d.show();
        QString title;
        QWidget *parent = nullptr;
        // Set before the click, because click returns only after the box is closed. The timer
        // fires inside the box's event loop, notes title and parent while the box is up, then
        // closes it.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            parent = box->parentWidget();
            box->accept();
        });
        d.findChild<QPushButton *>("btnQt")->click();
        QCOMPARE(title, QString("Qt"));
        QCOMPARE(parent, &d);
        QVERIFY(d.isVisible());
    }
};

// The dialog needs a full QApplication, not just QCoreApplication. Name and version are set before
// any dialog is built.
int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName("vorun-converter");
    QCoreApplication::setApplicationVersion("1.0.1");
    QApplication app(argc, argv);
    TestSettingsDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsdialog.moc"
