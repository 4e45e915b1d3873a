// The window's averaging controls: what they put into the options, what the
// settings bring back, "Fit into one sheet", and a run that averages.

#include "appfixture.h"

#include <QDoubleSpinBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Drives a real MainWindow through its named widgets and follows the averaging choice to the
// attributes filled by fillAttributes(), the ini file a closed window leaves for the next one, and
// the text of a converted file. The attributes don't follow the controls by themselves, so
// fillAttributes() is called again after each change before they are read. init() removes the ini
// file before every case and data row, so a window starts with first-start values. The temporary
// folder lives as long as the test object, so a recording written for one data row is still there
// for the next.
class TestAveragePanel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init() { forgetSettings(); }
    void cleanup() { flushDeferredDeletes(); }

    void controlsIntoOptions()
    {
        MainWindow w;
        auto *average = child<QCheckBox>(w, "checkBoxAverage");
        auto *seconds = child<QDoubleSpinBox>(w, "spinBoxAverageSeconds");
        auto *minMax = child<QCheckBox>(w, "checkBoxMinMax");
        // No recording is involved in this case, so a default-constructed info is passed to each
        // fillAttributes() call.
        SwapFileInfo none;
        w.fillAttributes(none);
        QCOMPARE(w.attributes.averageSeconds, 0.0); // off at first start
        QVERIFY(!minMax->isEnabled());
        QVERIFY(!seconds->isEnabled());

        // Ticking the box has to come first: until then the length and min/max controls are
        // disabled, as just checked.
        average->setChecked(true);
        QVERIFY(minMax->isEnabled());
        seconds->setValue(0.25);
        minMax->setChecked(true);
        w.fillAttributes(none);
        QCOMPARE(w.attributes.averageSeconds, 0.25);
        QVERIFY(w.attributes.averageMinMax);
        // The finest step is one record at 10 kHz.
        seconds->setValue(0.00004);
        // One record at 10 kHz lasts 1 / 10000 = 0.0001 s. The 0.00004 asked for is shorter, and
        // the field ends on its lower bound, not on 0.
        QCOMPARE(seconds->value(), 0.0001);

        // The length field still has its last value, yet the option must return to 0.0, because
        // that is how the attributes say averaging is off.
        average->setChecked(false);
        w.fillAttributes(none);
        QCOMPARE(w.attributes.averageSeconds, 0.0);
    }

    // The window's exit writes the keys and the next start shows them,
    // a sheet size above the field's usual top included.
    void longestValueShows()
    {
        // The field's own line edit holds the largest value it accepts.
        MainWindow w;
        // The field gets its real width from the layout, so the window has to be shown before
        // anything is measured.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *seconds = child<QDoubleSpinBox>(w, "spinBoxAverageSeconds");
        seconds->setValue(seconds->maximum());
        auto *edit = seconds->findChild<QLineEdit *>();
        QVERIFY(edit);
        const int textWidth = edit->fontMetrics().horizontalAdvance(edit->text());
        // Four pixels are taken off the usable width before comparing, so a text of 56 px needs at
        // least 60 px. The failure message prints the width before that deduction.
        QVERIFY2(edit->contentsRect().width() - 4 >= textWidth,
                 qPrintable(QStringLiteral("%1 px for %2 px of \"%3\"").arg(edit->contentsRect().width()).arg(textWidth).arg(edit->text())));
    }

    void settingsRoundTrip()
    {
        {
            // The inner scope destroys the window, and its settings must be on disk before the
            // block below opens the ini file.
            MainWindow w;
            child<QCheckBox>(w, "checkBoxAverage")->setChecked(true);
            child<QDoubleSpinBox>(w, "spinBoxAverageSeconds")->setValue(0.0035);
            child<QCheckBox>(w, "checkBoxMinMax")->setChecked(true);
            // A spin box clamps setValue() to its maximum, so the top is raised first or 3600
            // might not be kept.
            child<QSpinBox>(w, "spinBoxSheetSize")->setMaximum(3600);
            child<QSpinBox>(w, "spinBoxSheetSize")->setValue(3600);
        }
        {
            QSettings s(Settings::localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini")),
                        QSettings::IniFormat);
            QCOMPARE(s.value("Main/averageSeconds").toDouble(), 0.0035);
            QCOMPARE(s.value("Main/averageMinMax").toBool(), true);
        }
        // Here nobody raises the sheet size's maximum: 3600 can only show if the window makes room
        // for the stored value itself.
        MainWindow w;
        QVERIFY(child<QCheckBox>(w, "checkBoxAverage")->isChecked());
        QCOMPARE(child<QDoubleSpinBox>(w, "spinBoxAverageSeconds")->value(), 0.0035);
        QVERIFY(child<QCheckBox>(w, "checkBoxMinMax")->isChecked());
        QCOMPARE(child<QSpinBox>(w, "spinBoxSheetSize")->value(), 3600);
    }

    // 120 s at 10 kHz are 1,200,001 records: the whole of it needs two
    // records per row and a sheet of 120 s; 50 s of it fit as they are.
    void fitIntoOneSheet_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("sheetSize");
        QTest::addColumn<double>("seconds");
        // An xlsx sheet has 1,048,576 rows, so 1,200,001 records don't fit one per row. Two per
        // row make 600,001 rows of 2 x 0.0001 = 0.0002 s each.
        QTest::newRow("the whole recording") << "0" << "-1" << 120 << 0.0002;
        QTest::newRow("an empty duration is to the end") << "0" << "" << 120 << 0.0002;
        // About 500,000 rows fit in one sheet, so averaging is expected to be off (0.0) although
        // the test ticks it beforehand.
        QTest::newRow("50 s from 10 s") << "10" << "50" << 50 << 0.0;
    }
    void fitIntoOneSheet()
    {
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(int, sheetSize);
        QFETCH(double, seconds);
        const QString recording = dir.filePath(QStringLiteral("long.vorun"));
        // The file is large and all rows use the same one, so only the first row that runs writes
        // it.
        if (!QFile::exists(recording))
            QVERIFY(writeSyntheticRecording(recording, 1200001, 1, 0x01, 1, 0));
        MainWindow w;
        auto *fit = child<QPushButton>(w, "pushButtonFitSheet");
        QVERIFY(!fit->isEnabled()); // CSV at first start
        child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
        QVERIFY(fit->isEnabled());
        child<QCheckBox>(w, "checkBoxAverage")->setChecked(true); // undone where all fits
        child<QLineEdit>(w, "lineEditName")->setText(recording);
        child<QLineEdit>(w, "lineEditStart")->setText(start);
        child<QLineEdit>(w, "lineEditLength")->setText(length);
        fit->click();
        QCOMPARE(child<QSpinBox>(w, "spinBoxSheetSize")->value(), sheetSize);
        SwapFileInfo none;
        w.fillAttributes(none);
        QCOMPARE(w.attributes.averageSeconds, seconds);
        QCOMPARE(w.attributes.sheetSize, sheetSize);
    }

    // Nothing to fit without a recording: the fields stay as they are.
    void fitWithoutRecording()
    {
        MainWindow w;
        child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
        child<QLineEdit>(w, "lineEditName")->setText(dir.filePath(QStringLiteral("missing.vorun")));
        child<QPushButton>(w, "pushButtonFitSheet")->click();
        // 100 is the sheet size of a first start, which the click must not touch.
        QCOMPARE(child<QSpinBox>(w, "spinBoxSheetSize")->value(), 100);
        QVERIFY(!child<QCheckBox>(w, "checkBoxAverage")->isChecked());
    }

    void runAverages()
    {
        const QString recording = dir.filePath(QStringLiteral("run.vorun"));
        RecordingBuilder b;
        b.channels(1, 0x01);
        // Values 0 to 24 at 0.1 ms make two full groups of ten for 1 ms averages and a last group
        // of five.
        for (int i = 0; i < 25; ++i)
            b.record(i * 1e-4, {double(i)});
        QVERIFY(b.writeTo(recording));
        MainWindow w;
        child<QLineEdit>(w, "lineEditName")->setText(recording);
        child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
        child<QCheckBox>(w, "checkBoxAverage")->setChecked(true);
        child<QDoubleSpinBox>(w, "spinBoxAverageSeconds")->setValue(0.001);
        child<QCheckBox>(w, "checkBoxMinMax")->setChecked(true);
        w.on_start();
        QFile out(dir.filePath(QStringLiteral("run.csv")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // Row one is the mean of 0..9, 45 / 10 = 4.5, and the short last group is still written:
        // (20+21+22+23+24) / 5 = 22. The header literal is split after \xB5 because the A that
        // follows is a hex digit and would be read as part of the escape.
        QCOMPARE(out.readAll(), QByteArray("Time:sec, #0:\xB5" "A, #0:\xB5" "A min, #0:\xB5" "A max\n"
                                           "0.0000, 4.5000, 0.0000, 9.0000\n"
                                           "0.0010, 14.5000, 10.0000, 19.0000\n"
                                           "0.0020, 22.0000, 20.0000, 24.0000\n"));
    }
};

QTEST_MAIN(TestAveragePanel)
#include "tst_averagepanel.moc"
