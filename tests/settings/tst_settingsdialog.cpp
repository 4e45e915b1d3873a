// The settings and About dialog: its form, the language list and signal,
// the version and copyright lines, and how it closes.

#include "settings/languages.h"
#include "settings/settingsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        SettingsDialog d;
        QCOMPARE(d.objectName(), QString("SettingsDialog"));
        QCOMPARE(d.size(), QSize(380, 340));
        QCOMPARE(d.windowTitle(), QString("Settings"));
        QCOMPARE(d.findChild<QLabel *>("label")->text(), QString("Language"));
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->text(), QString("Velmorant ULK Converter"));
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->font().family(), QString("Times New Roman"));
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->font().pointSize(), 10);
        QCOMPARE(d.findChild<QLabel *>("label_Version")->text(), QString("Version"));
        QCOMPARE(d.findChild<QLabel *>("label_Home")->text(), QString("Home Page"));
        QCOMPARE(d.findChild<QLabel *>("label_Help")->text(), QString("Help"));
        QCOMPARE(d.findChild<QPushButton *>("pushButtonClose")->text(), QString("Close"));
        QVERIFY(d.findChild<QPushButton *>("btnQt")->text().isEmpty());

        auto *home = d.findChild<QLabel *>("label_HomeLink");
        QVERIFY(home->openExternalLinks());
        QVERIFY(home->text().contains("href=\"https://velmorant.example/\""));
        auto *manual = d.findChild<QLabel *>("label_7");
        QVERIFY(manual->openExternalLinks());
        QVERIFY(manual->text().contains(">User Manual<"));

        // The images come from the resources at their sizes.
        QCOMPARE(d.findChild<QLabel *>("labelIcon")->size(), QSize(64, 64));
        QCOMPARE(d.findChild<QLabel *>("labelIcon")->pixmap(Qt::ReturnByValue).size(), QSize(64, 64));
        auto *logo = d.findChild<QLabel *>("label_logo");
        QCOMPARE(logo->size(), QSize(100, 20));
        QVERIFY(logo->hasScaledContents());
        QCOMPARE(logo->pixmap(Qt::ReturnByValue).size(), QSize(100, 19));
        auto *qt = d.findChild<QPushButton *>("btnQt");
        QCOMPARE(qt->iconSize(), QSize(40, 48));
        QVERIFY(!qt->icon().isNull());
        QCOMPARE(QPixmap(":/res/settings.png").size(), QSize(32, 32));
        QCOMPARE(QPixmap(":/res/qt-logo.png").size(), QSize(40, 48));
    }

    void versionLine()
    {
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
        QSignalSpy early(&d, &SettingsDialog::languageChanged);
        d.setLanguages(vorun::languageNameList(), 2);
        auto *combo = d.findChild<QComboBox *>("comboBoxLanguages");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(combo->currentText(), QString::fromUtf8("Українська"));
        QCOMPARE(early.count(), 2); // entry 0 on the first insert, then 2

        QList<int> seen;
        connect(&d, &SettingsDialog::languageChanged, this, [&seen](int i) { seen << i; });
        combo->setCurrentIndex(2);
        QVERIFY(seen.isEmpty());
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
        auto *version = d.findChild<QLabel *>("label_VersionNumber");
        auto *copyright = d.findChild<QLabel *>("label_Copyright");
        QTranslator t;
        QVERIFY(t.load("vorun-converter_ru", QStringLiteral(VORUN_QM_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&t));
        QCoreApplication::processEvents(); // the toolkit posts the change to each window
        QCOMPARE(d.windowTitle(), QString::fromUtf8("Настройки"));
        QCOMPARE(d.findChild<QPushButton *>("pushButtonClose")->text(), QString::fromUtf8("Закрыть"));
        QCOMPARE(d.findChild<QLabel *>("labelFullName")->text(), QString("Velmorant ULK Converter"));
        QCOMPARE(version->text(), SettingsDialog::versionLine());
        QCOMPARE(copyright->text(), SettingsDialog::copyrightLine());
        QVERIFY(QCoreApplication::removeTranslator(&t));
        QCoreApplication::processEvents();
        QCOMPARE(d.windowTitle(), QString("Settings"));
        QCOMPARE(version->text(), SettingsDialog::versionLine());
        QCOMPARE(copyright->text(), SettingsDialog::copyrightLine());
    }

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

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName("vorun-converter");
    QCoreApplication::setApplicationVersion("1.0.1");
    QApplication app(argc, argv);
    TestSettingsDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsdialog.moc"
