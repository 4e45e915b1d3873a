// The window's form, the recording summary, the option controls and
// fillAttributes, drops and the status click.

#include "appfixture.h"
#include "app/previewwindow.h"
#include "widgets/lengthvalidator.h"
#include "widgets/tint.h"

#include <QComboBox>
#include <QMimeData>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>

namespace {

// The contrast ratio of two colours, 1 to 21, from their relative luminance.
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is made linear first: values up to 0.03928 are divided by 12.92, larger ones go
    // through the 2.4 power. The three weights add up to 1, so black has luminance 0 and white 1.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, two equal colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the table
// of the test it is named after. init() and cleanup() run around every table row, not just around
// every test, so a row can rely on nothing an earlier row left behind.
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
    void statusClick_data();
    void statusClick();
    void languageChangeKeepsTitle();
    void typedRecordingMovesFolder();
    void keyboard_data();
    void keyboard();
    void tabOrder();
    void longStatusKeepsWindowSize_data();
    void longStatusKeepsWindowSize();
    void valuesWrittenAsZeroSaid_data();
    void valuesWrittenAsZeroSaid();
    void timeFormatChoiceAndZone();
    void estimateFollowsOptions();
    void datesAndDecimalCommaConvert();
    void digitsAndUtf8Convert_data();
    void digitsAndUtf8Convert();
    void recordingChangesOnDisk_data();
    void recordingChangesOnDisk();
    void startAndPreviewLookFirst();
    void separatorField_data();
    void separatorField();
    void channelsRow_data();
    void channelsRow();
    void channelChoiceKept();
    void labelField_data();
    void labelField();
    void firstStartDecimalMark();
    void firstStartLanguage();
    void relativeOutputFolder();

private:
    // Made by init() and deleted by cleanup(), so a test must not use it, or path(), outside its
    // own run. It is a pointer because each row needs a new folder, and a QTemporaryDir removes
    // its folder when it is destroyed.
    QTemporaryDir *dir = nullptr;
    QString path(const QString &name) const { return dir->filePath(name); }
};

// The settings are dropped before a test makes its first window. Tests that compare defaults need
// this: digitsAndUtf8Convert expects "4" digits at the start of each row, although the row before
// it stored another choice.
void TestMainWindow::init()
{
    forgetSettings();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

// Pending deletions are carried out while the folder still exists, and then deleting the
// QTemporaryDir removes the folder with all that the test wrote into it.
void TestMainWindow::cleanup()
{
    flushDeferredDeletes();
    delete dir;
    dir = nullptr;
}

// With no stored settings and no recording named, the window shows its defaults. A change of a
// default or a new row in the form has to be matched here.
void TestMainWindow::stateAfterConstruction()
{
    MainWindow w;
    // Taller than the first form by the averaging lines, the row of the MAT
    // and HDF5 formats, the third time format, the time zone and the
    // estimate, the CSV's UTF-8 and digits rows, the two lines of the
    // Channels row, with the room the status line grows into kept.
    QCOMPARE(w.size(), QSize(379, 843));
    QCOMPARE(w.windowTitle(), QStringLiteral("VORUN converter v.1.0.1"));
    // CSV is the format at the start, so the CSV options are enabled and the workbook options are
    // not. The workbook options still hold their values, 100 and 10, while disabled.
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
    // Start waits for a recording whose summary could be read; the batch button needs no name in
    // the file field and is enabled from the start.
    QVERIFY(!child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QVERIFY(child<QPushButton>(w, "pushButtonBatch")->isEnabled());
    // The summary: enabled, so that it reads at normal contrast and can be
    // selected and copied, but not edited.
    auto *summary = child<QTextEdit>(w, "textEditInfo");
    QVERIFY(summary->isEnabled());
    QVERIFY(summary->isReadOnly());
    // The flags are compared as a whole, so a flag added to these two, such as one for editing or
    // links, fails as well.
    QCOMPARE(summary->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // 4.5 is the smallest contrast the WCAG accepts at level AA for text of normal size. The
    // message prints the ratio that was measured.
    QVERIFY2(contrast(summary->palette().color(QPalette::Text), summary->palette().color(QPalette::Base)) >= 4.5,
             qPrintable(QString::number(contrast(summary->palette().color(QPalette::Text),
                                                 summary->palette().color(QPalette::Base)))));
    QVERIFY(child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
    QVERIFY(child<QLineEdit>(w, "lineEditName")->text().isEmpty());
    QVERIFY(statusOf(w).isEmpty());
    QCOMPARE(w.errorCode, 0);
    // The attributes already hold -1, to the end of the recording, before fillAttributes() has
    // been called.
    QCOMPARE(w.attributes.convertLength, qint64(-1));

    // The cast gives null if the field has any other validator, and the next check stops the test
    // before the pointer is used.
    const auto *length = qobject_cast<const LengthValidator *>(child<QLineEdit>(w, "lineEditLength")->validator());
    QVERIFY(length);
    QCOMPARE(length->bottom(), -1);
    QCOMPARE(length->top(), 10000000);
    const QValidator *separator = child<QLineEdit>(w, "lineEditSeparator")->validator();
    QVERIFY(separator);
    // validate() takes the text and the cursor position by non-const reference, so both have to be
    // variables; a temporary string would not compile.
    int pos = 0;
    // Refused are letters, what a number is written with (digits, point, signs), the quote, the
    // colon, control characters and more than one character. A backslash is taken with a t after
    // it and nothing more, so "\x" and "\tt" fail too.
    for (const char *bad : {"a", "Z", "7", ";;", ".", "+", "-", "\"", ":", "\x01", "\x7f", "\\x", "\\tt"}) {
        QString s = QString::fromLatin1(bad);
        QVERIFY2(separator->validate(s, pos) == QValidator::Invalid, bad);
    }
    // The separator ends up as a single byte in the attributes. The euro sign, U+20AC, has no
    // place in Latin-1, while the section sign accepted below is the byte 0xA7.
    QString euro(QChar(0x20AC));
    QCOMPARE(separator->validate(euro, pos), QValidator::Invalid);
    // "\\t" here is two characters, a backslash and a t, the way a user types a tab; "\t" is the
    // tab character itself. Both are accepted.
    for (const char *good : {";", "\t", " ", "\xa7", "\\t", "|"}) {
        QString s = QString::fromLatin1(good);
        QVERIFY2(separator->validate(s, pos) == QValidator::Acceptable, good);
    }
    // A lone backslash may still become "\t". Were it Invalid, the field would refuse the
    // keystroke and the tab could not be typed; Intermediate lets it stand without accepting it as
    // a separator.
    QString backslash = QStringLiteral("\\");
    QCOMPARE(separator->validate(backslash, pos), QValidator::Intermediate);
}

// The column startTime is what is written into the header, and the expected text shows whether the
// window used it: the line appears for version 2 with a value other than 0.
void TestMainWindow::summary_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<qint64>("startTime");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QVector<double>>("stamps");
    // 2022-02-11 12:00:00 UTC
    const qint64 start = 1644580800000;
    // Two records are enough, because the duration is the time stamp of the last one: 12.5 s here.
    const QVector<double> plain{0.0, 12.5};
    // The sample rate is 10 kHz divided by the period: 1 gives 10.000 kHz, 2 gives 5.000 and 3
    // gives 3.333.
    QTest::newRow("version 0") << 0 << qint64(0) << 1 << 3
        << "File format version: 0\nDuration: 12.5 sec\nChannels: 3\nSample rate: 10.000 kHz\n" << false << plain;
    QTest::newRow("version 1 ignores offset 504") << 1 << start << 2 << 2
        << "File format version: 1\nDuration: 12.5 sec\nChannels: 2\nSample rate: 5.000 kHz\n" << false << plain;
    QTest::newRow("version 2 with start") << 2 << start << 1 << 3
        << "File format version: 2\nStart time: Fri Feb 11 12:00:00 2022 GMT\nDuration: 12.5 sec\nChannels: 3\nSample rate: 10.000 kHz\n"
        << true << plain;
    // A version 2 header with a start time of 0 counts as having none: the line is left out and
    // Absolute stays disabled.
    QTest::newRow("version 2 without start") << 2 << qint64(0) << 3 << 1
        << "File format version: 2\nDuration: 12.5 sec\nChannels: 1\nSample rate: 3.333 kHz\n" << false << plain;
    // Time stamps that end a conversion early are warned of, as --info does.
    QTest::newRow("last stamp 0") << 0 << qint64(0) << 1 << 3
        << "File format version: 0\nDuration: 0 sec\nChannels: 3\nSample rate: 10.000 kHz\n"
           "the last record's time stamp is 0 s: a conversion stops after the first records\n"
        << false << QVector<double>{0.0, 0.0001, 0.0002, 0.0};
    // Records are counted from 1 in the message: the stamps are 0, 20, 0.0002 and 12.5, and the
    // third is the first one smaller than its predecessor. The duration is still 12.5 s, so the
    // stamp of 20 s lies past it.
    QTest::newRow("stamps going back") << 0 << qint64(0) << 1 << 3
        << "File format version: 0\nDuration: 12.5 sec\nChannels: 3\nSample rate: 10.000 kHz\n"
           "the time stamps do not increase at record 3: a conversion stops at the first record whose time stamp "
           "lies past the duration\n"
        << false << QVector<double>{0.0, 20.0, 0.0002, 12.5};
}

void TestMainWindow::summary()
{
    QFETCH(int, version);
    QFETCH(qint64, startTime);
    QFETCH(int, period);
    QFETCH(int, channels);
    QFETCH(QString, expected);
    QFETCH(bool, absolute);
    QFETCH(QVector<double>, stamps);
    RecordingBuilder b;
    // The mask has its lowest bits set, one for each channel: 3 channels give (1 << 3) - 1 = 7,
    // that is channels 0, 1 and 2.
    b.version(version).channels(qint8(channels), quint8((1 << channels) - 1)).samplePeriod(qint16(period));
    // The start time field is written whatever the version says.
    QByteArray field(8, '\0');
    // The call writes the eight bytes of a qint64 straight into the buffer, so the array must be
    // at least that long.
    qToLittleEndian(startTime, field.data());
    b.headerBytes(504, field);
    for (const double t : stamps)
        b.record(t);
    QVERIFY(b.writeTo(path("rec.vorun")));

    MainWindow w;
    // Changing the text is all it takes to read the recording. The summary is there when setText()
    // returns, so no event loop has to run before the comparisons.
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    QCOMPARE(child<QTextEdit>(w, "textEditInfo")->toPlainText(), expected);
    QCOMPARE(child<QRadioButton>(w, "radioButtonTimeAbsolute")->isEnabled(), absolute);
    QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
    QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
    QCOMPARE(w.attributes.version, version);
    // For a version below 2 the value at offset 504 must not reach the attributes, even though the
    // file holds one.
    QCOMPARE(w.attributes.startTime, version >= 2 ? startTime : qint64(0));
    // The attributes keep whole seconds with the fraction dropped: 12.5 becomes 12, while the
    // summary's text shows 12.5.
    QCOMPARE(w.attributes.duration, qint64(stamps.last()));
}

// A name that cannot be read takes back what the last good recording gave the window: its summary
// and the choice of absolute time.
void TestMainWindow::unreadableNameEmptiesSummary()
{
    QVERIFY(RecordingBuilder().ramp(3).writeTo(path("good.vorun")));
    QVERIFY(RecordingBuilder().version(3).ramp(3).writeTo(path("bad.vorun")));
    MainWindow w;
    auto *name = child<QLineEdit>(w, "lineEditName");
    name->setText(path("good.vorun"));
    // Absolute is checked by hand so that the return to Relative in the loop is a real change on
    // the first round and not the state the window began in.
    child<QRadioButton>(w, "radioButtonTimeAbsolute")->setChecked(true);
    QVERIFY(!child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
    // Three ways to fail: a version that is refused, a file that is not there, and a good name
    // with one more character, as it stands for a moment while a user types.
    for (const QString &other : {path("bad.vorun"), path("missing.vorun"), path("good.vorun") + QLatin1Char('x')}) {
        name->setText(other);
        QVERIFY(child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
        QVERIFY(!child<QRadioButton>(w, "radioButtonTimeAbsolute")->isEnabled());
        QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
        // Start keeps the state a valid summary gave it.
        QVERIFY(child<QPushButton>(w, "pushButtonStart")->isEnabled());
        // An unreadable name is no error while it is being typed, so the status line stays empty.
        // on_start() is what reports it.
        QVERIFY(statusOf(w).isEmpty());
    }
}

// The Start field is bounded by the recording's duration in whole seconds: the last stamp, 12.7,
// gives the bound 12. A value already in the field is cut down to the bound when a recording is
// named.
void TestMainWindow::startFieldRangeAndClamp()
{
    QVERIFY(RecordingBuilder().record(0.0).record(12.7).writeTo(path("r.vorun")));
    MainWindow w;
    auto *start = child<QLineEdit>(w, "lineEditStart");
    auto *name = child<QLineEdit>(w, "lineEditName");
    start->setText(QStringLiteral("12"));
    name->setText(path("r.vorun"));
    QCOMPARE(start->text(), QStringLiteral("12"));
    // The name is emptied because a QLineEdit emits no textChanged when it is given the text it
    // already holds. Without this the second setText() of the same path would not read the
    // recording again.
    name->clear();
    // setText() does not ask the validator, so 13 can be put into the field and the cut to 12 be
    // seen.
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
        // The check is that the text is not Acceptable, so Invalid and Intermediate both pass.
        QVERIFY2(v->validate(s, pos) != QValidator::Acceptable, outside);
    }
    // A number above the end cannot be typed at all.
    start->clear();
    // The keys pass through the validator one at a time: "1" is in the range, while "15" is above
    // 12 and is refused, so the 1 stays alone.
    QTest::keyClicks(start, QStringLiteral("15"));
    QCOMPARE(start->text(), QStringLiteral("1"));
}

void TestMainWindow::formatOptions()
{
    MainWindow w;
    const QStringList csvOptions{"lineEditSeparator", "checkBoxAddHeader", "labelSeparator"};
    const QStringList xlsxOptions{"labelMaxSheets", "labelSheetSize", "checkBoxCellNames", "spinBoxMaxSheets", "spinBoxSheetSize"};
    // The lists mix labels, fields, boxes and buttons, so the lookup asks for the common base
    // QWidget.
    auto enabled = [&](const QString &name) { return w.findChild<QWidget *>(name)->isEnabled(); };
    // MAT and HDF5 take none of the text formats' options, nor a time format.
    const QMap<QString, QString> buttons{
        {"csv", "radioButtonCsv"}, {"xlsx", "radioButtonXlsx"}, {"mat", "radioButtonMat"}, {"h5", "radioButtonH5"}};
    // The order reaches each text format from the other one and from a format without options: CSV
    // from XLSX and from HDF5, XLSX from CSV and from MAT. Options that were switched off but not
    // on again would show here.
    for (const char *format : {"xlsx", "csv", "mat", "xlsx", "h5", "csv"}) {
        child<QRadioButton>(w, qPrintable(buttons.value(QString::fromLatin1(format))))->setChecked(true);
        const bool csv = qstrcmp(format, "csv") == 0, xlsx = qstrcmp(format, "xlsx") == 0;
        for (const QString &n : csvOptions)
            QVERIFY2(enabled(n) == csv, qPrintable(n));
        for (const QString &n : xlsxOptions)
            QVERIFY2(enabled(n) == xlsx, qPrintable(n));
        QCOMPARE(enabled("groupBoxTimeValue"), csv || xlsx);
        // The format is read from the radio buttons, so information about no recording at all is
        // enough for fillAttributes().
        SwapFileInfo none;
        w.fillAttributes(none);
        // Both keys are compared as QString, so a failure prints the two texts instead of
        // pointers.
        QCOMPARE(QString::fromLatin1(formatKey(w.attributes.format)), QString::fromLatin1(format));
    }
}

// The first three columns are typed into the fields, the last three are what fillAttributes() has
// to make of them. The separator is expected as an int, so that a byte above 127 is given as a
// positive number.
void TestMainWindow::fillAttributesControls_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("separatorByte");
    QTest::addColumn<qint64>("startSec");
    QTest::addColumn<qint64>("convertLength");
    QTest::newRow("semicolon") << ";" << "5" << "30" << int(';') << qint64(5) << qint64(30);
    QTest::newRow("space") << " " << "0" << "-1" << int(' ') << qint64(0) << qint64(-1);
    // Two typed characters become one tab byte. A length of 0 stays 0 and is not mistaken for -1,
    // which means to the end.
    QTest::newRow("tab typed as \\t") << "\\t" << "1" << "0" << int('\t') << qint64(1) << qint64(0);
    // An empty separator gives the byte 0. An empty start means 0, but an empty length means -1
    // and not 0, which would convert no time at all.
    QTest::newRow("empty: start 0, to the end") << "" << "" << "" << 0 << qint64(0) << qint64(-1);
    // The validators allow a negative length, so a minus may be left standing alone in the field.
    // It counts as an empty field.
    QTest::newRow("bare minus") << "," << "-" << "-" << int(',') << qint64(0) << qint64(-1);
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
    // With XLSX chosen the separator field and the header box are disabled, yet their values must
    // still reach the attributes: fillAttributes() reads the controls whether or not they are
    // enabled.
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    child<QCheckBox>(w, "checkBoxCellNames")->setChecked(true);
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
    child<QSpinBox>(w, "spinBoxSheetSize")->setValue(7);
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(3);
    SwapFileInfo none;
    w.fillAttributes(none);
    // A char may be signed, and the section sign would then compare as -89. The cast to uchar
    // gives 0xA7, 167.
    QCOMPARE(int(uchar(w.attributes.separator)), separatorByte);
    QCOMPARE(w.attributes.startSec, startSec);
    QCOMPARE(w.attributes.convertLength, convertLength);
    QCOMPARE(w.attributes.format, OutputFormat::Xlsx);
    QVERIFY(w.attributes.addCellNames);
    QVERIFY(w.attributes.addHeader);
    QCOMPARE(w.attributes.timeFormat(), TimeFormat::Relative);
    QCOMPARE(w.attributes.sheetSize, 7);
    QCOMPARE(w.attributes.maxSheets, 3);
    // An empty range field shows its value again.
    QCOMPARE(child<QLineEdit>(w, "lineEditStart")->text(), QString::number(startSec));
    QCOMPARE(child<QLineEdit>(w, "lineEditLength")->text(), QString::number(convertLength));
}

// The fields that come from the recording are checked here by calling fillAttributes() with
// information made by hand, so no file is needed. The folder in attributes.path is not its
// business and has to survive.
void TestMainWindow::fillAttributesSummary()
{
    MainWindow w;
    w.attributes.path = QStringLiteral("/keep");
    SwapFileInfo info;
    info.valid = true;
    info.version = 1;
    info.channels = 2;
    // Bits 0 and 2 are set: two channels, numbers 0 and 2.
    info.channelMask = 0x05;
    info.samplePeriod = 4;
    info.duration = -3.9;
    // fillAttributes() copies the start time without looking at the version, as this version 1
    // shows. That a version 1 header yields no start time is settled earlier, when the file is
    // read.
    info.startTime = 123;
    w.fillAttributes(info);
    QCOMPARE(w.attributes.version, 1);
    QCOMPARE(int(w.attributes.channels), 2);
    QCOMPARE(int(w.attributes.channelMask), 5);
    QCOMPARE(int(w.attributes.samplePeriod), 4);
    QCOMPARE(w.attributes.duration, qint64(-3)); // toward zero
    QCOMPARE(w.attributes.startTime, qint64(123));
    QCOMPARE(w.attributes.path, QStringLiteral("/keep"));

    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast;
    // the result is 0.
    info.duration = qQNaN();
    w.fillAttributes(info);
    QCOMPARE(w.attributes.duration, qint64(0));

    // info still holds version 1, mask 5 and a start time of 123. None of them may come through:
    // once valid is false, the fixed values below take their place.
    info.valid = false; // the values of a summary nothing was read into
    w.fillAttributes(info);
    QCOMPARE(w.attributes.version, 2);
    QCOMPARE(int(w.attributes.channels), 3);
    QCOMPARE(int(w.attributes.channelMask), 1);
    QCOMPARE(int(w.attributes.samplePeriod), 1);
    QCOMPARE(w.attributes.duration, qint64(0));
    QCOMPARE(w.attributes.startTime, qint64(0));
}

// The chooser opens in the folder of attributes.path. The file it returns goes into the name
// field, its folder becomes the new attributes.path, and the summary is read.
void TestMainWindow::chooserSetsFolderAndSummary()
{
    QVERIFY(dir->isValid());
    QDir(dir->path()).mkdir(QStringLiteral("sub"));
    QVERIFY(writeRamp(path("sub/a.vorun"), 5));
    MainWindow w;
    w.attributes.path = dir->path();
    QStringList asked;
    QWidget *parentSeen = nullptr;
    // This function stands in for the file dialog, which would block the test. It records what it
    // was asked and returns at once.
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
    // The name field already holds this path, so setting it again emits no textChanged. The click
    // itself has to see to it that the recording is read.
    child<QToolButton>(w, "toolButton")->click();
    QVERIFY(!child<QTextEdit>(w, "textEditInfo")->toPlainText().isEmpty());
}

void TestMainWindow::chooserCancelChangesNothing()
{
    MainWindow w;
    w.attributes.path = QStringLiteral("/somewhere");
    child<QLineEdit>(w, "lineEditName")->setText(QStringLiteral("typed"));
    // An empty string is what a cancelled file dialog returns. Neither the folder nor the typed
    // name may be replaced by it.
    w.setFileChooser([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    child<QToolButton>(w, "toolButton")->click();
    QCOMPARE(w.attributes.path, QStringLiteral("/somewhere"));
    QCOMPARE(child<QLineEdit>(w, "lineEditName")->text(), QStringLiteral("typed"));
}

// An empty target stands for the window itself. File names are taken relative to the test's
// folder, so "." is that folder.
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
    // Both files exist and can be read, so the row with two files is refused for their number and
    // not because one is missing.
    QVERIFY(writeRamp(path("rec.vorun"), 5));
    QVERIFY(writeRamp(path("other.vorun"), 5));
    MainWindow w;
    w.attributes.path = QStringLiteral("/before");
    auto *name = child<QLineEdit>(w, "lineEditName");
    name->setText(QStringLiteral("typed"));

    QList<QUrl> list;
    for (const QString &u : urls)
        list << (u.startsWith("http") ? QUrl(u) : QUrl::fromLocalFile(path(u)));
    // The events keep a pointer to this object and do not own it, so it has to live until both
    // have been sent.
    QMimeData mime;
    mime.setUrls(list);
    QWidget *receiver = &w;
    if (!target.isEmpty())
        receiver = w.findChild<QWidget *>(target);
    // A scroll area gets its mouse and drag events through its viewport. Sent to the text edit
    // itself, the events would not take the way a real drop takes.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(receiver))
        receiver = area->viewport();
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent dropped(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even when the enter event was refused, which a real drag would not do. So
    // the drop handler has to turn such data away by itself too.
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

// Start is tried with a name that does not exist. The run must end with the message, leave the
// button as it was and write nothing.
void TestMainWindow::missingNameOnStart()
{
    QVERIFY(writeRamp(path("rec.vorun"), 5));
    MainWindow w;
    auto *start = child<QPushButton>(w, "pushButtonStart");
    for (bool startEnabled : {false, true}) {
        start->setEnabled(startEnabled);
        child<QLineEdit>(w, "lineEditName")->setText(path("nothing.vorun"));
        // The slot is called directly, because a disabled button would not react to a click. Both
        // states of the button are tried, so it cannot be left switched on or off by the failed
        // run.
        w.on_start();
        QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Wrong file name.</font>"));
        QCOMPARE(start->isEnabled(), startEnabled);
    }
    // The recording made at the top is still the one file in the folder, so no empty output was
    // left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"rec.vorun"});
}

void TestMainWindow::statusClick_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("a file manager") << true;
    QTest::newRow("no file manager") << false;
}

// The status line is rich text and the name holds &, < and >. Unescaped, "<1>" would be taken for
// a tag, so the label needs the escaped path, while the tooltip is expected to be the path as it
// is.
void TestMainWindow::statusClick()
{
    QFETCH(bool, opens);
    QVERIFY(writeRamp(path("R&D <1>.vorun"), 5));
    MainWindow w;
    QList<QUrl> urls;
    w.setFolderOpener([&](const QUrl &u) {
        urls << u;
        return opens;
    });
    auto *label = child<QLabel>(w, "labelStatus");
    auto *name = child<QLineEdit>(w, "lineEditName");
    // Nothing to open before a conversion, nor after a failure.
    QTest::mouseRelease(label, Qt::LeftButton);
    name->setText(path("missing.vorun"));
    w.on_start();
    QTest::mouseRelease(label, Qt::LeftButton);
    QVERIFY(urls.isEmpty());

    name->setText(path("R&D <1>.vorun"));
    w.on_start();
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("R&D <1>.csv").toHtmlEscaped()));
    QCOMPARE(label->toolTip(), path("R&D <1>.csv"));
    QTest::mouseRelease(label, Qt::LeftButton);
    // The folder that holds the output is opened, not the output file.
    QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(dir->path())});
    if (opens) {
        QVERIFY(statusOf(w).startsWith("<font color='green'>"));
    } else {
        // When the opener returns false the message takes the place of the green path and names
        // the folder in a second line, so the user can find it without a file manager.
        QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>Can't open the folder (no file manager found)</font>"
                                             "<br><font color='red'>%1</font>")
                                  .arg(dir->path().toHtmlEscaped()));
        // The status is now a failure, and a click on it does not try the opener again: the list
        // still holds the one URL.
        QTest::mouseRelease(label, Qt::LeftButton);
        QCOMPARE(urls.size(), 1);
    }
}

// A language change makes the form set its texts anew, which would wipe what the window wrote into
// the title, the status and the summary.
void TestMainWindow::languageChangeKeepsTitle()
{
    QVERIFY(writeRamp(path("rec.vorun"), 5));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    const QString summary = child<QTextEdit>(w, "textEditInfo")->toPlainText();
    w.on_start();
    const QString status = statusOf(w);
    // The event is sent without loading another translation. The language stays the same, so the
    // texts can be compared with the ones saved before it.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&w, &change);
    QCOMPARE(w.windowTitle(), QStringLiteral("VORUN converter v.1.0.1"));
    // Drawn again, not cleared by the form's texts.
    QCOMPARE(statusOf(w), status);
    QCOMPARE(child<QTextEdit>(w, "textEditInfo")->toPlainText(), summary);
}

// A path typed into the field moves the folder as choosing a file does, but not before it names a
// recording that can be read.
void TestMainWindow::typedRecordingMovesFolder()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeRamp(path("sub/a.vorun"), 5));
    MainWindow w;
    w.attributes.path = QStringLiteral("/before");
    auto *name = child<QLineEdit>(w, "lineEditName");
    // The folder "sub" exists and the file does not, so an existing folder alone is not enough to
    // move attributes.path.
    name->setText(path("sub/missing.vorun"));
    QCOMPARE(w.attributes.path, QStringLiteral("/before"));
    name->setText(path("sub/a.vorun"));
    QCOMPARE(w.attributes.path, path("sub"));
    QString start;
    // The chooser notes the folder it would open in and then cancels, so the click changes nothing
    // else.
    w.setFileChooser([&](QWidget *, const QString &, const QString &folder, const QString &) {
        start = folder;
        return QString();
    });
    child<QToolButton>(w, "toolButton")->click();
    QCOMPARE(start, path("sub"));
}

void TestMainWindow::keyboard_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("file name") << "lineEditName";
    QTest::newRow("start") << "lineEditStart";
    QTest::newRow("duration") << "lineEditLength";
}

// Ctrl+O and Return have to work from each of the fields, wherever the focus is.
void TestMainWindow::keyboard()
{
    QFETCH(QString, field);
    QVERIFY(writeRamp(path("rec.vorun"), 5));
    MainWindow w;
    w.show();
    // Shortcuts and the keyboard focus need an active window, so the test waits for it before it
    // sends keys.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    auto *edit = w.findChild<QLineEdit *>(field);
    edit->setFocus();
    int asked = 0;
    w.setFileChooser([&](QWidget *, const QString &, const QString &, const QString &) {
        ++asked;
        return QString();
    });
    QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
    // Exactly one call: a shortcut handled both by the field and by the window would open the
    // chooser twice.
    QCOMPARE(asked, 1);

    if (field == QLatin1String("lineEditLength"))
        edit->clear(); // empty still starts: to the end
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(statusOf(w), QStringLiteral("<font color='green'>%1</font>").arg(path("rec.csv")));
    QVERIFY(QFile(path("rec.csv")).size() > 0);
    // The run filled the emptied field with the value it used.
    if (field == QLatin1String("lineEditLength"))
        QCOMPARE(edit->text(), QStringLiteral("-1"));
}

// The test walks through the window with Tab and writes down the name of each widget that had the
// focus.
void TestMainWindow::tabOrder()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // No recording is named, so Start is enabled by hand; a disabled button would be missing from
    // the order.
    child<QPushButton>(w, "pushButtonStart")->setEnabled(true);
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    child<QLineEdit>(w, "lineEditName")->setFocus();
    QStringList order;
    // The expected round has 13 names, 16 of the Channels row and 3 buttons, 32 in all. 40 steps
    // go past its end, so the return to the first widget can be checked. The number has to stay
    // above the length of the list.
    for (int i = 0; i < 40; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The checked button of each exclusive group takes the focus; the CSV
    // options are off while XLSX is chosen. Without a recording the
    // Channels row has every number, each box before its label.
    QStringList expected{"lineEditName", "toolButton", "toolButtonSettings", "textEditInfo", "radioButtonXlsx",
                         "spinBoxSheetSize", "spinBoxMaxSheets", "checkBoxCellNames", "radioButtonTimeRelative",
                         "lineEditStart", "lineEditLength", "checkBoxAverage", "pushButtonFitSheet"};
    for (int c = 0; c < 8; ++c)
        expected << QStringLiteral("checkBoxChannel%1").arg(c) << QStringLiteral("lineEditLabel%1").arg(c);
    expected << "pushButtonBatch" << "pushButtonStart" << "pushButtonClose";
    QCOMPARE(order.mid(0, expected.size()), expected);
    // The next step after the last button must be the name field again. An extra widget at the end
    // of the round would show up here.
    QCOMPARE(order.at(expected.size()), expected.first());
}

// The length is that of the whole path of the output file, which the status line has to show
// without widening the window.
void TestMainWindow::longStatusKeepsWindowSize_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("150 characters") << 150;
    QTest::newRow("232 characters") << 232;
}

// Four decimals write 40 pA as 0.0000: the status says so above the path,
// in the number of the count.
void TestMainWindow::valuesWrittenAsZeroSaid_data()
{
    QTest::addColumn<double>("second");
    QTest::addColumn<QString>("note");
    // 4e-5 and -2e-5 both round to zero at four decimals, so a small negative value counts as
    // well. With 0.5 as the second value just the first is lost, and the sentence turns to the
    // singular.
    QTest::newRow("two") << -2e-5 << "2 non-zero values were written as 0.0000; Digits: All (exact) keeps them";
    QTest::newRow("one") << 0.5 << "1 non-zero value was written as 0.0000; Digits: All (exact) keeps it";
}

void TestMainWindow::valuesWrittenAsZeroSaid()
{
    QFETCH(double, second);
    QFETCH(QString, note);
    const QString recording = path("small.vorun");
    // One channel, number 0, with three records. The third value, 1.5, is written as it should be
    // and must not be counted.
    QVERIFY(RecordingBuilder().channels(1, 0x01).record(0.0, {4e-5}).record(0.0001, {second}).record(0.0002, {1.5})
                .writeTo(recording));
    MainWindow w;
    child<QRadioButton>(w, "radioButtonCsv")->setChecked(true);
    child<QLineEdit>(w, "lineEditName")->setText(recording);
    w.on_start();
    QCoreApplication::processEvents();
    QVERIFY2(statusOf(w).contains(note), qPrintable(statusOf(w)));
    // The run still counts as a success: the note stands beside the green path.
    QVERIFY(statusOf(w).contains("color='green'"));
}

void TestMainWindow::longStatusKeepsWindowSize()
{
    QFETCH(int, length);
    QString folder = dir->path();
    // Folders of up to 40 characters until the output's path has `length`.
    while (folder.size() < length - 8) {
        const int rest = length - 8 - folder.size() - 1;
        // A rest of 45 or less becomes the last name whole, a longer one gives up 40 characters,
        // which leaves at least 5 for the next name. From 20 characters to 142: 40 d's make 61, 40
        // more make 102, and the last 39 make 142.
        folder += QLatin1Char('/') + QString(rest > 45 ? 40 : rest, QLatin1Char('d'));
    }
    QVERIFY(QDir().mkpath(folder));
    const QString recording = folder + QLatin1String("/rec.vorun");
    QVERIFY(writeRamp(recording, 5));
    const QString output = folder + QLatin1String("/rec.csv");
    // The test of the window means nothing if the path was built with the wrong length, so this is
    // checked first.
    QCOMPARE(output.size(), length);

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.size();
    child<QLineEdit>(w, "lineEditName")->setText(recording);
    w.on_start();
    QCoreApplication::processEvents();
    auto *status = child<QLabel>(w, "labelStatus");
    QCOMPARE(w.size(), size);
    // The window's smallest width must not grow with the text either, or the next layout would
    // widen it.
    QVERIFY(w.minimumSizeHint().width() <= size.width());
    QCOMPARE(status->toolTip(), output);
    // U+2026 is the ellipsis that marks the place where the path was shortened. The file name at
    // the end stays, and the tooltip has the path in full.
    QVERIFY2(status->text().contains(QChar(0x2026)), qPrintable(status->text()));
    QVERIFY(status->text().endsWith("/rec.csv</font>"));
    // The markup is taken off before measuring, because the tags take no room on the screen. What
    // is left has to fit into the label.
    QVERIFY(QFontMetrics(status->font()).horizontalAdvance(QTextDocumentFragment::fromHtml(status->text()).toPlainText())
            <= status->contentsRect().width());
    QVERIFY(status->geometry().right() <= w.centralWidget()->width());

    // A long message wraps instead.
    w.setFolderChooser([&](const QString &) { return dir->path(); });
    // A version 7 recording is refused, and its long name goes into the batch's message. The
    // readable recordings beside it keep the batch from being a failure alone.
    QVERIFY(RecordingBuilder().version(7).ramp(3).writeTo(path("a very long name of a refused recording.vorun")));
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeRamp(path(QStringLiteral("b%1.vorun").arg(i)), 3));
    QVERIFY(writeRamp(path("c.vorun"), 3));
    w.on_batch();
    QCoreApplication::processEvents();
    QCOMPARE(w.size(), size);
    // Its two lines whole: as tall as the text wrapped at its width.
    QVERIFY(status->height() >= status->heightForWidth(status->width()));
    QVERIFY(w.minimumSizeHint().width() <= size.width());

    // Shrinking back to the form's own smallest width is allowed again.
    const int smallest = w.minimumSize().width();
    QVERIFY(smallest < size.width());
    w.resize(smallest, size.height());
    QCoreApplication::processEvents();
    QCOMPARE(w.width(), smallest);
}

// Date and time needs a start time as Absolute does; the zone box goes with
// it; the user's choice outlives a recording without a start time and is
// what the settings keep.
void TestMainWindow::timeFormatChoiceAndZone()
{
    QVERIFY(writeRamp(path("dated.vorun"), 5));
    // A version 1 recording has no start time, so naming it takes the date formats away.
    QVERIFY(RecordingBuilder().version(1).ramp(5).writeTo(path("v1.vorun")));
    {
        MainWindow w;
        auto *name = child<QLineEdit>(w, "lineEditName");
        auto *dated = child<QRadioButton>(w, "radioButtonTimeDateTime");
        auto *zone = child<QComboBox>(w, "comboBoxTimeZone");
        QVERIFY(!dated->isEnabled());
        QVERIFY(!zone->isEnabled());
        name->setText(path("dated.vorun"));
        QVERIFY(dated->isEnabled());
        // click() acts as the user does and emits clicked(), which setChecked() does not. The
        // choice has to count as the user's own to be remembered.
        dated->click();
        QVERIFY(zone->isEnabled());
        zone->setCurrentIndex(zone->findData(QStringLiteral("Europe/Kyiv")));
        name->setText(path("v1.vorun"));
        QVERIFY(!dated->isEnabled());
        // Relative is shown for this recording, but the choice of date and time is not lost: it
        // comes back as soon as a recording with a start time is named.
        QVERIFY(child<QRadioButton>(w, "radioButtonTimeRelative")->isChecked());
        QVERIFY(!zone->isEnabled());
        name->setText(path("dated.vorun"));
        QVERIFY(dated->isChecked());
    }
    // The window of the block above is gone by now, so the file is read as the next start of the
    // program would find it.
    QSettings back(Settings::localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini")), QSettings::IniFormat);
    // The chosen format is stored as the number 2. relativeTime is kept beside it and is false,
    // since the format is not Relative.
    QCOMPARE(back.value("Main/timeFormat").toInt(), 2);
    QCOMPARE(back.value("Main/relativeTime").toBool(), false);
    QCOMPARE(back.value("Main/timeZone").toString(), QStringLiteral("Europe/Kyiv"));
    // The next start: relative until a recording with a start time shows.
    MainWindow next;
    QVERIFY(child<QRadioButton>(next, "radioButtonTimeRelative")->isChecked());
    child<QLineEdit>(next, "lineEditName")->setText(path("dated.vorun"));
    QVERIFY(child<QRadioButton>(next, "radioButtonTimeDateTime")->isChecked());
    QCOMPARE(child<QComboBox>(next, "comboBoxTimeZone")->currentData().toString(), QStringLiteral("Europe/Kyiv"));
}

void TestMainWindow::estimateFollowsOptions()
{
    // The records stand 0.1 ms apart from 0 to 3 s with both ends included, which makes 30,000 +
    // 1.
    QVERIFY(writeRamp(path("rec.vorun"), 30001)); // 3 s at 10 kHz
    MainWindow w;
    w.show();
    auto *estimate = child<QLabel>(w, "labelEstimate");
    QVERIFY(estimate->text().isEmpty());
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    QVERIFY2(estimate->text().startsWith(QStringLiteral("\u2248 30,001 lines, \u2248 ")), qPrintable(estimate->text()));
    // An ordinary estimate has the window's own text colour; a warning has a colour of its own,
    // and it has to go when the cause goes.
    QCOMPARE(tint::textColor(estimate), tint::textColor(&w));
    // The header is one more line: 30,001 becomes 30,002.
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
    QVERIFY(estimate->text().startsWith(QStringLiteral("\u2248 30,002 lines")));
    child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
    child<QSpinBox>(w, "spinBoxSheetSize")->setValue(1);
    // The rows need 3 sheets and 2 are allowed, so the line turns into a warning.
    child<QSpinBox>(w, "spinBoxMaxSheets")->setValue(2);
    QCOMPARE(estimate->text(), QStringLiteral("\u2248 30,001 rows in 3 sheets; only the first 2 will be written"));
    QCOMPARE(tint::textColor(estimate), QColor(0xb0, 0x60, 0x00));
    // Two seconds at 10 kHz are 20,000 records: the one at exactly 2 s lies outside the range.
    // They fit into the 2 allowed sheets, and the warning ends.
    child<QLineEdit>(w, "lineEditLength")->setText(QStringLiteral("2"));
    QCOMPARE(estimate->text(), QStringLiteral("\u2248 20,000 rows in 2 sheets"));
    QCOMPARE(tint::textColor(estimate), tint::textColor(&w));
    // Coloured and back, the line keeps the window's font.
    QCOMPARE(estimate->font(), w.font());
    // The start, 3, is still within the field's bound, but a length of 0 leaves no record to
    // write. That is a warning in the estimate line.
    child<QLineEdit>(w, "lineEditStart")->setText(QStringLiteral("3"));
    child<QLineEdit>(w, "lineEditLength")->setText(QStringLiteral("0"));
    QCOMPARE(estimate->text(), QStringLiteral("The range holds no records"));
    QCOMPARE(tint::textColor(estimate), QColor(0xb0, 0x60, 0x00));
    QCOMPARE(estimate->font(), w.font());
}

// The options reach the writer: dates in the chosen zone and a decimal
// comma; a space separator is refused with dates, before anything is written.
void TestMainWindow::datesAndDecimalCommaConvert()
{
    QVERIFY(writeRamp(path("rec.vorun"), 3));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
    child<QCheckBox>(w, "checkBoxDecimalComma")->setChecked(true);
    child<QRadioButton>(w, "radioButtonTimeDateTime")->click();
    auto *zone = child<QComboBox>(w, "comboBoxTimeZone");
    zone->setCurrentIndex(zone->findData(QStringLiteral("Europe/Kyiv")));
    // A date and its time are written with a space between them, so a space as separator would
    // split one field into two.
    child<QLineEdit>(w, "lineEditSeparator")->setText(QStringLiteral(" "));
    w.on_start();
    QVERIFY2(statusOf(w).contains(QLatin1String("color='red'")), qPrintable(statusOf(w)));
    QVERIFY(!QFile::exists(path("rec.csv")));

    child<QLineEdit>(w, "lineEditSeparator")->setText(QStringLiteral(","));
    w.on_start();
    QFile out(path("rec.csv"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The field holds a comma, but with the decimal comma the file gets semicolons, in the header
    // as well. The literal is broken after \xB5 because the A would otherwise be read as part of
    // the hexadecimal escape.
    QCOMPARE(out.readLine(), QByteArray("Date and time (Europe/Kyiv); #0:\xB5" "A; #1:V; #2:V\n"));
    // The recording starts at 12:00 UTC, which is 14:00 in Kyiv in winter. The next record is 0.1
    // ms later and differs in the last of the four decimals.
    QCOMPARE(out.readLine(), QByteArray("2022-02-11 14:00:00,0000; 0,2500; 0,5000; 0,7500\n"));
    QCOMPARE(out.readLine(), QByteArray("2022-02-11 14:00:00,0001; 0,2510; 0,5010; 0,7510\n"));
}

// The Digits choice and UTF-8 text reach the CSV file, go with CSV alone
// and are what the settings keep.
void TestMainWindow::digitsAndUtf8Convert_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("first");
    // Without UTF-8 the micro sign is the single Latin-1 byte B5. The value 4e-5 has nothing left
    // at four decimals.
    QTest::newRow("default") << "4" << false << QByteArray("Time:sec, #0:\xB5" "A\n") << QByteArray("0.0000, 0.0000\n");
    // With UTF-8 the file begins with the byte order mark EF BB BF and the micro sign takes two
    // bytes, C2 B5. All digits keep 0.00004.
    QTest::newRow("all, utf-8") << "All (exact)" << true << QByteArray("\xEF\xBB\xBFTime:sec, #0:\xC2\xB5" "A\n")
                                << QByteArray("0.0000, 0.00004\n");
    // Digits goes for the channel values alone: the time keeps its four decimals when the values
    // have none.
    QTest::newRow("none") << "0" << false << QByteArray("Time:sec, #0:\xB5" "A\n") << QByteArray("0.0000, 0\n");
}

void TestMainWindow::digitsAndUtf8Convert()
{
    QFETCH(QString, digits);
    QFETCH(bool, utf8);
    QVERIFY(RecordingBuilder().channels(1, 0x01).record(0.0, {4e-5}).record(0.0001, {1.5}).writeTo(path("rec.vorun")));
    {
        MainWindow w;
        auto *box = child<QComboBox>(w, "comboBoxDigits");
        QCOMPARE(box->currentText(), QStringLiteral("4"));
        QCOMPARE(box->count(), 19);
        child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
        child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
        box->setCurrentIndex(box->findText(digits));
        // findText() gives -1 for a text the box lacks, and setting that index would clear the
        // choice. The check finds a misspelt row at once.
        QVERIFY(box->currentIndex() >= 0);
        child<QCheckBox>(w, "checkBoxUtf8")->setChecked(utf8);
        // Going to XLSX and back disables and enables both controls. The run that follows shows
        // that their values came through the change.
        child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
        QVERIFY(!box->isEnabled());
        QVERIFY(!child<QCheckBox>(w, "checkBoxUtf8")->isEnabled());
        child<QRadioButton>(w, "radioButtonCsv")->setChecked(true);
        QVERIFY(box->isEnabled());
        QVERIFY(child<QCheckBox>(w, "checkBoxUtf8")->isEnabled());
        w.on_start();
        QFile out(path("rec.csv"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        // QTEST compares with the column of that name in the current row.
        QTEST(out.readLine(), "header");
        QTEST(out.readLine(), "first");
    }
    // The first window is gone, so a new one can know the choices from the settings alone.
    MainWindow again;
    QCOMPARE(child<QComboBox>(again, "comboBoxDigits")->currentText(), digits);
    QCOMPARE(child<QCheckBox>(again, "checkBoxUtf8")->isChecked(), utf8);
}

namespace {
// 100 Hz from t = 0: `seconds` s of records.
bool writeSlow(const QString &file, int seconds, qint16 period = 100)
{
    // The period counts in tenths of a millisecond: 2 s at a period of 100 are 2 * 10000 / 100 + 1
    // = 201 records. The 1 added is the record at the very end, which makes the last stamp equal
    // to `seconds`.
    return RecordingBuilder().startTime(1644580800000).samplePeriod(period).ramp(seconds * 10000 / period + 1).writeTo(file);
}
} // namespace

// The window follows the chosen recording on disk as it changes, without a
// click: the summary, the Start bound, the preview (which says it is out of
// date and is read again on the next click); a recording that can no longer
// be read says why in red where its summary was.
void TestMainWindow::recordingChangesOnDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("summary"); // a line the summary then holds
    QTest::addColumn<bool>("readable");
    QTest::newRow("grows to 6 s") << "grow" << "Duration: 6 sec" << true;
    // The period goes from 100 to 2 while the duration stays 2 s, so the rate is what tells the
    // new file from the old.
    QTest::newRow("rewritten at 5 kHz") << "rate" << "Sample rate: 5.000 kHz" << true;
    QTest::newRow("replaced by a rename") << "rename" << "Duration: 4 sec" << true;
    QTest::newRow("deleted") << "delete" << "The recording is no longer there: it was deleted, moved or renamed" << false;
    QTest::newRow("cut below a header") << "cut" << "The recording can no longer be read: " << false;
}

void TestMainWindow::recordingChangesOnDisk()
{
    QFETCH(QString, change);
    QFETCH(QString, summary);
    QFETCH(bool, readable);
    const QString rec = path("rec.vorun");
    QVERIFY(writeSlow(rec, 2));
    MainWindow w;
    auto *info = child<QTextEdit>(w, "textEditInfo");
    auto *previewButton = child<QToolButton>(w, "toolButtonPreview");
    child<QLineEdit>(w, "lineEditName")->setText(rec);
    QVERIFY(info->toPlainText().contains("Duration: 2 sec"));
    previewButton->click();
    auto *preview = w.findChild<PreviewWindow *>();
    QVERIFY(preview);
    // 2 s at 100 Hz, both ends included. The count is compared again at the end to see that the
    // preview was read anew.
    QCOMPARE(preview->overview().recordCount(), 201);

    if (change == "grow") {
        QVERIFY(writeSlow(rec, 6));
    } else if (change == "rate") {
        QVERIFY(writeSlow(rec, 2, 2));
    } else if (change == "rename") {
        QVERIFY(writeSlow(path("new.vorun"), 4));
        // The C function puts the new file in the place of the old one; QFile::rename() refuses
        // when the target exists. The path then names another file than the one the window first
        // read.
        QVERIFY(::rename(qPrintable(path("new.vorun")), qPrintable(rec)) == 0);
    } else if (change == "delete") {
        QVERIFY(QFile::remove(rec));
    } else {
        // 300 bytes end before offset 504, where the header keeps its start time, so no whole
        // header is left.
        QVERIFY(QFile::resize(rec, 300));
    }
    // The news of a change arrives through the event loop, so the check is repeated while events
    // are handled, until the text appears or the time runs out.
    QTRY_VERIFY2(info->toPlainText().contains(summary), qPrintable(info->toPlainText()));
    QCOMPARE(previewButton->isEnabled(), readable);
    if (!readable) {
        // toPlainText() drops colours, so the red is looked for in the HTML.
        QVERIFY(info->toHtml().contains("#ff0000"));
        QCOMPARE(statusOf(w), QString()); // said where the summary was, not as a run's failure
        return;
    }
    // The open preview still shows the old records. It has to say so, and its range must not be
    // taken over, as it may not fit the new recording.
    QVERIFY(preview->isStale());
    QVERIFY(!preview->findChild<QPushButton *>("pushButtonUseRange")->isEnabled());
    // The bound of the Start field follows the recording from 2 to 6 s.
    if (change == "grow")
        QCOMPARE(qobject_cast<const LengthValidator *>(child<QLineEdit>(w, "lineEditStart")->validator())->top(), 6);
    previewButton->click();
    // The preview is looked up again instead of trusting the pointer from before the click.
    preview = w.findChild<PreviewWindow *>();
    QVERIFY(preview && !preview->isStale());
    // 6 s at 100 Hz give 601 records, 2 s at 5 kHz give 10001 and 4 s at 100 Hz give 401. The rows
    // that cannot be read have returned before this.
    QCOMPARE(preview->overview().recordCount(), change == "grow" ? 601 : change == "rate" ? 10001 : 401);
}

// Start and Preview look at the recording before they use it, whether or
// not the watcher's news has come.
void TestMainWindow::startAndPreviewLookFirst()
{
    const QString rec = path("rec.vorun");
    QVERIFY(writeSlow(rec, 2));
    MainWindow w;
    auto *info = child<QTextEdit>(w, "textEditInfo");
    child<QLineEdit>(w, "lineEditName")->setText(rec);
    // No event loop runs between this write and the click, so a notice of the change has not been
    // handled yet. The new duration can come from nothing but a look at the file during the click.
    QVERIFY(writeSlow(rec, 6));
    child<QToolButton>(w, "toolButtonPreview")->click();
    QVERIFY(info->toPlainText().contains("Duration: 6 sec"));
    QCOMPARE(w.findChild<PreviewWindow *>()->overview().recordCount(), 601);
    QVERIFY(writeSlow(rec, 8));
    w.on_start();
    QVERIFY(info->toPlainText().contains("Duration: 8 sec"));
    QFile csv(path("rec.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // 8 s at 100 Hz make 801 records, a line for each, with no header line. So the conversion too
    // used the new file and not the summary read before.
    QCOMPARE(csv.readAll().count('\n'), 801);
}

// The separator field refuses what the writer would not take, in red and in
// the estimate line before Start; beside it, the separator the decimal comma
// makes of a comma. The field and the setting keep what the user typed.
void TestMainWindow::separatorField_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<bool>("dates");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("problem"); // "" when the run goes ahead
    const QString empty = QStringLiteral("Type the separator of the fields (\\t for a tab)");
    const QString space = QStringLiteral("A space cannot separate the fields of dates and times: choose another separator");
    QTest::newRow("comma") << "," << false << false << "" << "";
    // A comma cannot both separate the fields and stand in the numbers, so a semicolon is written
    // and the hint says so. The other separators of the table stay as they are and need no hint.
    QTest::newRow("comma, decimal comma") << "," << true << false << "writes ;" << "";
    QTest::newRow("semicolon, decimal comma") << ";" << true << false << "" << "";
    QTest::newRow("empty") << "" << false << false << "" << empty;
    QTest::newRow("empty, decimal comma") << "" << true << false << "" << empty;
    QTest::newRow("tab, decimal comma") << "\\t" << true << false << "" << "";
    QTest::newRow("space with dates") << " " << false << true << "" << space;
    // A relative time holds no space, so the same separator is accepted here.
    QTest::newRow("space, relative time") << " " << false << false << "" << "";
}

void TestMainWindow::separatorField()
{
    QFETCH(QString, separator);
    QFETCH(bool, decimalComma);
    QFETCH(bool, dates);
    QFETCH(QString, hint);
    QFETCH(QString, problem);
    QVERIFY(writeRamp(path("rec.vorun"), 3));
    {
        MainWindow w;
        auto *field = child<QLineEdit>(w, "lineEditSeparator");
        auto *estimate = child<QLabel>(w, "labelEstimate");
        child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
        child<QCheckBox>(w, "checkBoxDecimalComma")->setChecked(decimalComma);
        if (dates)
            child<QRadioButton>(w, "radioButtonTimeDateTime")->click();
        field->setText(separator);
        QCOMPARE(child<QLabel>(w, "labelSeparatorWritten")->text(), hint);
        // The field is marked as refused when it is empty. A space with dates is a valid text for
        // the field itself; that conflict is told by the estimate line and by Start.
        QCOMPARE(tint::isRefused(field), separator.isEmpty());
        if (problem.isEmpty()) {
            QVERIFY2(estimate->text().startsWith(QStringLiteral("\u2248")), qPrintable(estimate->text()));
        } else {
            QCOMPARE(estimate->text(), problem);
            QCOMPARE(tint::textColor(estimate), QColor(Qt::red));
        }
        w.on_start();
        // A refused run has to stop before the output is opened, so the file must not exist. The
        // status then gives the same sentence as the estimate line did.
        QCOMPARE(QFile::exists(path("rec.csv")), problem.isEmpty());
        if (!problem.isEmpty())
            QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>%1</font>").arg(problem.toHtmlEscaped()));
        // Another format has no separator to refuse.
        child<QRadioButton>(w, "radioButtonXlsx")->setChecked(true);
        QVERIFY(!tint::isRefused(field));
        // Marking the field and taking the mark off must leave it with the window's font.
        QCOMPARE(field->font(), w.font());
        QVERIFY(child<QLabel>(w, "labelSeparatorWritten")->text().isEmpty());
        QVERIFY(estimate->text().startsWith(QStringLiteral("\u2248")));
        child<QRadioButton>(w, "radioButtonCsv")->setChecked(true);
        // The field keeps what the user typed, even where the hint said that another separator
        // would be written.
        QCOMPARE(field->text(), separator);
    }
    if (!separator.isEmpty()) {
        QSettings back(Settings::localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini")), QSettings::IniFormat);
        // A tab typed as "\t" is stored as the tab character itself. The comma is stored as a
        // comma also when the decimal comma makes a semicolon of it.
        QCOMPARE(back.value("Main/separator").toString(), separator == "\\t" ? QStringLiteral("\t") : separator);
    }
}

namespace {

// The channel numbers of the Channels row, in its order.
QList<int> shownChannels(MainWindow &w)
{
    QList<int> shown;
    // findChild() gives null for a number that has no box in the row, and that number is left out.
    for (int c = 0; c < 8; ++c)
        if (w.findChild<QCheckBox *>(QStringLiteral("checkBoxChannel%1").arg(c)))
            shown << c;
    return shown;
}

QCheckBox *channelBox(MainWindow &w, int c)
{
    // The byte array is a temporary that lives until the whole expression ends, so the pointer to
    // its text is good for the length of the call but must not be kept.
    return child<QCheckBox>(w, QStringLiteral("checkBoxChannel%1").arg(c).toLatin1().constData());
}

QLineEdit *labelEdit(MainWindow &w, int c)
{
    return child<QLineEdit>(w, QStringLiteral("lineEditLabel%1").arg(c).toLatin1().constData());
}

} // namespace

// The row holds the channels of the recording the file field names; of a
// folder, those its recordings hold between them; every number where the
// window cannot know.
void TestMainWindow::channelsRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("shown");
    const QList<int> every{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("nothing named") << "" << every;
    QTest::newRow("recording of 0 and 2") << "two/r1.vorun" << QList<int>{0, 2};
    // The masks are joined: 0x05 is channels 0 and 2, 0x12 is channels 1 and 4. The third
    // recording in the folder has a refused version and adds nothing.
    QTest::newRow("folder") << "mixed" << QList<int>{0, 1, 2, 4};
    QTest::newRow("folder without a readable recording") << "bad" << every;
    QTest::newRow("unreadable recording") << "bad/r1.vorun" << every;
}

void TestMainWindow::channelsRow()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, shown);
    for (const char *folder : {"two", "mixed", "bad"})
        QVERIFY(QDir(dir->path()).mkdir(QLatin1String(folder)));
    QVERIFY(RecordingBuilder().channels(2, 0x05).ramp(3).writeTo(path("two/r1.vorun")));
    QVERIFY(RecordingBuilder().channels(2, 0x05).ramp(3).writeTo(path("mixed/r1.vorun")));
    QVERIFY(RecordingBuilder().channels(2, 0x12).ramp(3).writeTo(path("mixed/r2.vorun")));
    QVERIFY(RecordingBuilder().version(7).ramp(3).writeTo(path("mixed/r3.vorun")));
    QVERIFY(RecordingBuilder().version(7).ramp(3).writeTo(path("bad/r1.vorun")));
    MainWindow w;
    // From a recording of three channels to the one named.
    child<QLineEdit>(w, "lineEditName")->setText(path("two/r1.vorun"));
    // The row was narrowed to channels 0 and 2 just before. The rows of the table that expect
    // every number thus show that the boxes come back, also when the name is emptied or cannot be
    // read.
    child<QLineEdit>(w, "lineEditName")->setText(name.isEmpty() ? QString() : path(name));
    QCOMPARE(shownChannels(w), shown);
    for (const int c : shown) {
        // With no stored choice each shown channel is chosen, and an empty label field shows the
        // name the channel has without one, such as #2.
        QVERIFY(channelBox(w, c)->isChecked());
        QCOMPARE(channelBox(w, c)->text(), QString::number(c));
        QCOMPARE(labelEdit(w, c)->placeholderText(), QStringLiteral("#%1").arg(c));
    }
}

// The last checked box cannot be unchecked; a channel the shown recording
// lacks keeps the choice and the label it had, through the settings too.
void TestMainWindow::channelChoiceKept()
{
    const QString three = path("three.vorun");
    const QString oneAndFive = path("oneAndFive.vorun");
    QVERIFY(RecordingBuilder().ramp(3).writeTo(three));
    // 0x22 has bits 1 and 5 set. Channel 1 is the one both recordings share.
    QVERIFY(RecordingBuilder().channels(2, 0x22).ramp(3).writeTo(oneAndFive));
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        child<QLineEdit>(w, "lineEditName")->setText(three);
        QCoreApplication::processEvents(); // the new row shown and laid out
        QTest::mouseClick(channelBox(w, 0), Qt::LeftButton);
        QTest::mouseClick(channelBox(w, 1), Qt::LeftButton);
        QVERIFY(!channelBox(w, 1)->isChecked());
        QVERIFY(!labelEdit(w, 1)->isEnabled());
        // With 0 and 1 unchecked, 2 is the last one left and its box is locked. The click that
        // follows hits a disabled box and changes nothing.
        QVERIFY(!channelBox(w, 2)->isEnabled());
        QTest::mouseClick(channelBox(w, 2), Qt::LeftButton);
        QVERIFY(channelBox(w, 2)->isChecked());
        QTest::keyClicks(labelEdit(w, 2), "Vcell");
        // A recording of 1 and 5: 1 as chosen before, 5 untouched (chosen).
        child<QLineEdit>(w, "lineEditName")->setText(oneAndFive);
        QCoreApplication::processEvents();
        QCOMPARE(shownChannels(w), (QList<int>{1, 5}));
        QVERIFY(!channelBox(w, 1)->isChecked());
        QVERIFY(channelBox(w, 5)->isChecked());
        // Channel 2 is still chosen but is not in this recording, so it does not count: of the
        // boxes shown, 5 is the last one checked and is locked.
        QVERIFY(!channelBox(w, 5)->isEnabled());
        // Checking 1 makes two checked boxes, which frees 5. After that 5 can be unchecked, as 1
        // is left.
        QTest::mouseClick(channelBox(w, 1), Qt::LeftButton);
        QVERIFY(channelBox(w, 5)->isEnabled());
        QTest::mouseClick(channelBox(w, 5), Qt::LeftButton);
        QTest::keyClicks(labelEdit(w, 1), "Iwe");
        // The window ends with the first recording shown. Channel 5 is not in its row then, and
        // its choice has to reach the settings all the same.
        child<QLineEdit>(w, "lineEditName")->setText(three);
    }
    MainWindow again;
    child<QLineEdit>(again, "lineEditName")->setText(three);
    QVERIFY(!channelBox(again, 0)->isChecked());
    // Channel 1 was unchecked with the first recording and checked again with the second. The last
    // choice counts for both, since it belongs to the channel number and not to the recording.
    QVERIFY(channelBox(again, 1)->isChecked());
    QCOMPARE(labelEdit(again, 1)->text(), QStringLiteral("Iwe"));
    QCOMPARE(labelEdit(again, 2)->text(), QStringLiteral("Vcell"));
    child<QLineEdit>(again, "lineEditName")->setText(oneAndFive);
    QVERIFY(!channelBox(again, 5)->isChecked());
}

// A label the run plan refuses for the format is red, the plan's reason its
// tooltip and the estimate's text, and Start refuses it; an accepted one
// names its channel in the header. An unchecked channel's label is not
// written and refuses nothing.
void TestMainWindow::labelField_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "Vcell" << "Csv" << false << true << false;
    QTest::newRow("the separator") << "a,b" << "Csv" << false << true << true;
    QTest::newRow("a quote") << "a\"b" << "Csv" << false << true << true;
    // The separator that will be written decides, not the one typed: with a decimal comma the
    // fields are parted by semicolons. So "a;b" is refused and "a,b" in the next row is accepted.
    QTest::newRow("the semicolon of a decimal comma") << "a;b" << "Csv" << true << true << true;
    QTest::newRow("a comma with a decimal comma") << "a,b" << "Csv" << true << true << false;
    // A workbook has cells and no separator, so a comma does no harm in a label.
    QTest::newRow("a comma in a workbook") << "a,b" << "Xlsx" << false << true << false;
    QTest::newRow("the separator, unchecked") << "a,b" << "Csv" << false << false << false;
}

void TestMainWindow::labelField()
{
    QFETCH(QString, label);
    QFETCH(QString, format);
    QFETCH(bool, decimalComma);
    QFETCH(bool, checked);
    QFETCH(bool, refused);
    const QString reason = QStringLiteral("A channel's label cannot hold the field separator, a quote or a line break");
    QVERIFY(writeRamp(path("rec.vorun"), 3));
    MainWindow w;
    child<QLineEdit>(w, "lineEditName")->setText(path("rec.vorun"));
    child<QCheckBox>(w, "checkBoxAddHeader")->setChecked(true);
    child<QCheckBox>(w, "checkBoxDecimalComma")->setChecked(decimalComma);
    child<QRadioButton>(w, ("radioButton" + format).toLatin1().constData())->setChecked(true);
    // The label is typed before the box is unchecked, because unchecking disables the label field
    // and the keys would then be lost.
    QTest::keyClicks(labelEdit(w, 1), label);
    channelBox(w, 1)->setChecked(checked);
    auto *estimate = child<QLabel>(w, "labelEstimate");
    QCOMPARE(tint::isRefused(labelEdit(w, 1)), refused);
    QCOMPARE(labelEdit(w, 1)->toolTip(), refused ? reason : QString());
    if (refused)
        QCOMPARE(estimate->text(), reason);
    else
        QVERIFY2(estimate->text().startsWith(QStringLiteral("\u2248")), qPrintable(estimate->text()));
    QCOMPARE(tint::textColor(estimate) == QColor(Qt::red), refused);
    w.on_start();
    const QString output = path("rec." + format.toLower());
    QCOMPARE(QFile::exists(output), !refused);
    if (refused)
        QCOMPARE(statusOf(w), QStringLiteral("<font color='red'>%1</font>").arg(reason.toHtmlEscaped()));
    if (format == QLatin1String("Csv") && !refused) {
        QFile out(output);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString header = QString::fromLatin1(out.readLine());
        // The header writes a channel as its label, a colon and the unit. An unchecked channel has
        // no column, so its label must be missing.
        QCOMPARE(header.contains(label + QLatin1Char(':')), checked);
        // "#1:" appears in neither case: the label replaces it, or the whole column is left out.
        // The other two channels keep their numbers.
        QCOMPARE(header.contains(QLatin1String("#1:")), false);
        QVERIFY2(header.contains(QLatin1String("#0:")) && header.contains(QLatin1String("#2:")), qPrintable(header));
    }
    // MAT names the channel as it is.
    child<QRadioButton>(w, "radioButtonMat")->setChecked(true);
    QVERIFY(!tint::isRefused(labelEdit(w, 1)));
    QCOMPARE(labelEdit(w, 1)->font(), w.font());
}

// The first start takes the decimal comma from the system's numbers, and
// the settings keep what the user left. Run once as the suite runs (C) and
// once in a Russian locale (tst_mainwindow_ru).
void TestMainWindow::firstStartDecimalMark()
{
    const bool comma = QLocale::system().decimalPoint() == QLatin1Char(',');
    // In a Russian or Ukrainian run the system must really give a comma. If the locale were not
    // available, the mark would be a point and the run would repeat the plain one without notice.
    if (qgetenv("LC_ALL").startsWith("ru") || qgetenv("LC_ALL").startsWith("uk"))
        QVERIFY(comma);
    {
        MainWindow w;
        auto *box = child<QCheckBox>(w, "checkBoxDecimalComma");
        QCOMPARE(box->isChecked(), comma);
        // The opposite of the system's mark is stored, so the next window shows whether the
        // setting wins over the system.
        box->setChecked(!comma);
    }
    MainWindow next;
    QCOMPARE(child<QCheckBox>(next, "checkBoxDecimalComma")->isChecked(), !comma);
}

// A relative output folder in the settings file goes where the settings
// dialog says it goes: into the home folder, not the working folder.
void TestMainWindow::relativeOutputFolder()
{
    const QString stored = Settings::localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini"));
    // The window has not run yet in this test, so the folder of the settings file may not exist.
    QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
    // The temporary QSettings writes its changes out when it is destroyed at the end of the
    // statement, before the window reads the file.
    QSettings(stored, QSettings::IniFormat).setValue("Main/outputFolder", "results/run 1");
    MainWindow w;
    QCOMPARE(w.attributes.outputFolder, QDir::homePath() + "/results/run 1");
}

// The first start speaks the system's language where it is Russian or
// Ukrainian, English otherwise; a stored choice wins. Run as the suite runs
// (C) and in Russian and Ukrainian locales (tst_mainwindow_ru, _uk).
void TestMainWindow::firstStartLanguage()
{
    const QByteArray system = qgetenv("LC_ALL");
    // The stored numbers are 1 for Russian, 2 for Ukrainian and 0 for English, the choice for any
    // other locale.
    const int expected = system.startsWith("ru") ? 1 : system.startsWith("uk") ? 2 : 0;
    const QString stored = Settings::localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini"));
    {
        // Making the window and letting it go is enough for the language of the first start to be
        // stored.
        MainWindow w;
    }
    QCOMPARE(QSettings(stored, QSettings::IniFormat).value("Main/language").toInt(), expected);
    // The next number, round the three, always differs from the system's choice: 0 becomes 1, 1
    // becomes 2 and 2 becomes 0. If the second start asked the system again, the comparison at the
    // end would fail.
    QSettings(stored, QSettings::IniFormat).setValue("Main/language", (expected + 1) % 3);
    {
        MainWindow w;
    }
    QCOMPARE(QSettings(stored, QSettings::IniFormat).value("Main/language").toInt(), (expected + 1) % 3);
}

// This makes the main function with the QApplication that widgets need. The .moc file has to be
// included after the class, because a class with Q_OBJECT defined in a .cpp file has its generated
// code there.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
