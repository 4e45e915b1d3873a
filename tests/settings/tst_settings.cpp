// The settings file (location, group "Main", the fifteen keys and their
// conversions both ways) and the lookup of translation files.

#include "settings/languages.h"
#include "settings/persistence.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// Runs readMainGroup and writeMainGroup against real ini files and compares either the fields of
// an Attributes or the text left in the file. Data slots hand text rows to a test of the same
// name; most hand-edited rows pass through readEdited, which writes a file and reads it back,
// while the round trips write with one QSettings and read with a second. All tests share one
// temporary folder, but the first-start and location tests work on the path that Settings derives
// from the home folder and the application name. Translation lookup is tried in a small bin and
// share tree that is filled step by step.
const QStringList kKeys = {"path", "outputFolder", "outputFormat", "xlsx", "addCellNames", "addHeader", "convertLength",
                           "maxSheets", "separator", "sheetSize", "startSec", "relativeTime", "timeFormat", "timeZone",
                           "decimalComma", "digits", "utf8", "channels", "labels", "language", "averageSeconds",
                           "averageMinMax"};

// The folder that holds the .qm files the build made (beside the program).
QString builtTranslations() { return QStringLiteral(VORUN_QM_DIR); }

// QVERIFY returns from the function it stands in, so this helper has to be void, and a failed open
// ends only the helper: the test is marked as failed but its caller goes on.
void writeIni(const QString &path, const QByteArray &text)
{
    // open() does not create missing folders, so the parent is made first; mkpath also succeeds
    // when the folder is already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data only fills the table for
// the slot named before the suffix, which then runs once per row, with init and cleanup around
// each row.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files of earlier tests and rows stay in it until the
    // whole run is over.
    QTemporaryDir tmp_;
    // Only builds the path; nothing is created. Without an argument it names s.ini, the one file
    // that cleanup removes.
    QString ini(const QString &name = QStringLiteral("s.ini")) const { return tmp_.filePath(name); }

    // Reads group "Main" of a file holding text; group tells the settings'
    // group afterwards. A file of its own per row: the toolkit caches a file
    // it has read and may miss a rewrite of the same size within a second.
    void readEdited(const QByteArray &text, Attributes &a, int &language, QString *group = nullptr)
    {
        // Row 17 of digitsKey, for example, gives "digitsKey 17.ini". Row names therefore end up
        // in file names: they must be unique within a test and must not hold a slash.
        const QString path = tmp_.filePath(QStringLiteral("%1 %2.ini")
                                               .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                                    QString::fromLatin1(QTest::currentDataTag())));
        writeIni(path, text);
        QSettings s(path, QSettings::IniFormat);
        vorun::readMainGroup(s, a, language);
        // Taken after readMainGroup returns, so it shows whether the function closed the group it
        // had opened.
        if (group)
            *group = s.group();
    }

private slots:
    // filePath has no folder to point into when the temporary folder could not be made, so each
    // test stops here in that case.
    void init() { QVERIFY(tmp_.isValid()); }
    // Runs after failed rows too, so a row that uses s.ini does not meet the keys of the row
    // before it.
    void cleanup() { QFile::remove(ini()); }

    void locationUnderHome()
    {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        QCOMPARE(Settings::localDataPath("x.txt"), QDir(home).absoluteFilePath("Velmorant/vorun-converter/x.txt"));
        // The name is read on every call.
        QCoreApplication::setApplicationName("other-name");
        QCOMPARE(Settings::localDataPath("a"), QDir(home).absoluteFilePath("Velmorant/other-name/a"));
        // Put back because later tests in the same process build their paths from the name,
        // firstStartThenExit among them.
        QCoreApplication::setApplicationName("vorun-converter");

        Settings s;
        QCOMPARE(s.format(), QSettings::IniFormat);
        QCOMPARE(s.fileName(), QDir(home).absoluteFilePath("Velmorant/vorun-converter/vorun-converter.ini"));
    }

    // First start: nothing there, nothing read; at exit the folder and the
    // file appear with all fifteen keys of "Main".
    void firstStartThenExit()
    {
        // "x" stands for any file name; only the folder part of the path is used.
        const QString folder = QFileInfo(Settings::localDataPath("x")).absolutePath();
        // A folder left by an earlier run would make the check that reading creates nothing fail,
        // and could supply values in place of the defaults.
        QDir(folder).removeRecursively();
        Attributes a;
        int language = 0;
        {
            // The inner block ends the life of the settings object before the disk is looked at,
            // so anything it would write on destruction would already be there.
            Settings s;
            vorun::readMainGroup(s, a, language);
        }
        QVERIFY(!QFileInfo::exists(folder));
        const Attributes defaults;
        QCOMPARE(a.path, defaults.path);
        QCOMPARE(a.separator, ',');
        QCOMPARE(a.convertLength, qint64(-1));
        QCOMPARE(language, 0);
        {
            // QSettings may hold changes back until it is destroyed; the end of this block puts
            // them into the file before it is opened again below.
            Settings s;
            vorun::writeMainGroup(s, a, language);
        }
        QVERIFY(QFileInfo::exists(Settings::localDataPath("vorun-converter.ini")));
        // A plain QSettings on the explicit path shows what is in the file without relying on how
        // Settings finds it.
        QSettings back(Settings::localDataPath("vorun-converter.ini"), QSettings::IniFormat);
        QCOMPARE(back.childGroups(), QStringList{"Main"});
        back.beginGroup("Main");
        QStringList keys = back.childKeys();
        QStringList expected = kKeys;
        // childKeys does not return the order of kKeys, and string lists compare item by item, so
        // both are sorted. The order within kKeys is thus free, but a key added to or dropped from
        // the written group must be changed there too.
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(back.value("convertLength").toString(), QString("-1"));
        // A missing key would also read as an empty string; that the key is really stored is shown
        // by the comparison of the key lists above.
        QCOMPARE(back.value("outputFolder").toString(), QString());
        QCOMPARE(back.value("separator").toString(), QString(","));
        QCOMPARE(back.value("relativeTime").toString(), QString("true"));
        QCOMPARE(back.value("timeFormat").toString(), QString("0"));
        QCOMPARE(back.value("timeZone").toString(), QString("UTC"));
    }

    // The numbers differ from the defaults that other tests state, such as 100 for sheetSize, 10
    // for maxSheets and 4 for digits. A key lost on either side leaves b at its default and fails
    // the comparison.
    void roundTrip()
    {
        Attributes a;
        a.path = QString::fromUtf8("/data/измерения 2");
        a.outputFolder = QString::fromUtf8("/mnt/результаты");
        a.format = OutputFormat::Xlsx;
        a.addCellNames = true;
        a.addHeader = true;
        a.convertLength = 10000000;
        a.maxSheets = 7;
        a.separator = ';';
        a.sheetSize = 3600;
        a.startSec = 9999999;
        a.setTimeFormat(TimeFormat::DateTime);
        a.timeZone = QStringLiteral("Europe/Kyiv");
        a.decimalComma = true;
        a.averageSeconds = 0.0035;
        a.averageMinMax = true;
        a.digits = kExactDigits;
        a.utf8 = true;
        {
            // The writer is destroyed at the end of the block, so the reader below finds a
            // complete file.
            QSettings s(ini(), QSettings::IniFormat);
            vorun::writeMainGroup(s, a, 2);
        }
        Attributes b;
        int language = 0;
        QSettings s(ini(), QSettings::IniFormat);
        vorun::readMainGroup(s, b, language);
        QCOMPARE(b.path, a.path);
        QCOMPARE(b.outputFolder, a.outputFolder);
        QCOMPARE(b.format, OutputFormat::Xlsx);
        QCOMPARE(b.addCellNames, true);
        QCOMPARE(b.addHeader, true);
        QCOMPARE(b.convertLength, a.convertLength);
        QCOMPARE(b.maxSheets, 7);
        QCOMPARE(b.separator, ';');
        QCOMPARE(b.sheetSize, 3600);
        QCOMPARE(b.startSec, a.startSec);
                QCOMPARE(b.averageSeconds, 0.0035);
        QCOMPARE(b.averageMinMax, true);
        QCOMPARE(int(b.timeFormat()), int(TimeFormat::DateTime));
        QCOMPARE(b.timeZone, a.timeZone);
        QCOMPARE(b.decimalComma, true);
        QCOMPARE(int(b.digits), int(kExactDigits));
        QCOMPARE(b.utf8, true);
        QCOMPARE(s.value("Main/digits").toString(), QString("exact"));
        QCOMPARE(language, 2);
        // What an older copy finds: relative time off, as for absolute time.
        QCOMPARE(s.value("Main/relativeTime").toBool(), false);
    }

    // The separator byte through the file and back: the byte 0 (an empty
    // field), a byte from the upper half of Latin-1 and a space.
    void separatorRoundTrip_data()
    {
        QTest::addColumn<char>("separator");
        QTest::newRow("byte 0") << char(0);
        // Where char is signed this value is negative (-89), which is what makes the row useful: a
        // conversion that extends the sign would give another character.
        QTest::newRow("section sign") << char(0xA7);
        QTest::newRow("tab") << '\t';
        QTest::newRow("semicolon") << ';';
    }
    void separatorRoundTrip()
    {
        QFETCH(char, separator);
        Attributes a;
        a.separator = separator;
        {
            QSettings s(ini(), QSettings::IniFormat);
            vorun::writeMainGroup(s, a, 0);
        }
        {
            QSettings s(ini(), QSettings::IniFormat);
            const QString stored = s.value("Main/separator").toString();
            // Byte 0 must be stored as a text of one character, not as an empty text.
            QCOMPARE(stored.size(), 1);
            // The step through uchar keeps the upper half of Latin-1 positive: 0xA7 becomes
            // 0x00A7, while a signed char widened directly would become 0xFFA7.
            QCOMPARE(stored.at(0).unicode(), ushort(uchar(separator)));
        }
        Attributes b;
        // No row uses x, so an equal result below can only have come from the file.
        b.separator = 'x';
        int language = 0;
        QSettings s(ini(), QSettings::IniFormat);
        vorun::readMainGroup(s, b, language);
        QCOMPARE(b.separator, separator);
    }

    // Hand-edited files: missing keys keep their fields, other groups are
    // ignored, values convert as the toolkit converts them.
    void editedFiles_data()
    {
        // QTEST fetches a column by name and needs its type to be that of the tested value, hence
        // qint32, char and qint64 here. A row that leaves a key out expects the default: no XLSX,
        // 100, a comma, -1, relative time, language 0 and an empty path.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<qint32>("sheetSize");
        QTest::addColumn<char>("separator");
        QTest::addColumn<qint64>("convertLength");
        QTest::addColumn<bool>("relativeTime");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("path");

        QTest::newRow("no Main group") << QByteArray("[Other]\nxlsx=true\nlanguage=2\n[General]\nsheetSize=5\n")
                                       << false << 100 << ',' << qint64(-1) << true << 0 << QString();
        // Group names count with their case, so [main] is a different group and its xlsx=true has
        // no effect.
        QTest::newRow("main in other case") << QByteArray("[main]\nxlsx=true\n")
                                            << false << 100 << ',' << qint64(-1) << true << 0 << QString();
        QTest::newRow("some keys") << QByteArray("[Main]\nxlsx=true\nsheetSize=60\n")
                                   << true << 60 << ',' << qint64(-1) << true << 0 << QString();
        // A key that is present but unreadable gives 0 and not the default: sheetSize becomes 0
        // instead of 100, and convertLength 0 instead of -1, since 1e3 is not read as a whole
        // number.
        QTest::newRow("not numbers") << QByteArray("[Main]\nsheetSize=abc\nconvertLength=1e3\nlanguage=x\n")
                                     << false << 0 << ',' << qint64(0) << true << 0 << QString();
        // Text converts to bool as in QVariant: empty, 0 and false in any case are false,
        // everything else is true. So yes turns XLSX on and FALSE turns relative time off.
        QTest::newRow("booleans") << QByteArray("[Main]\nxlsx=yes\nrelativeTime=FALSE\n")
                                  << true << 100 << ',' << qint64(-1) << false << 0 << QString();
        // An empty value is not a missing key: it converts to false, where a missing relativeTime
        // would leave relative time on.
        QTest::newRow("empty boolean") << QByteArray("[Main]\nrelativeTime=\n")
                                       << false << 100 << ',' << qint64(-1) << false << 0 << QString();
        // Only the first character counts, so |x gives the bar.
        QTest::newRow("long separator") << QByteArray("[Main]\nseparator=|x\n")
                                        << false << 100 << '|' << qint64(-1) << true << 0 << QString();
        // \x20ac is the ini escape for the character U+20AC, which has no Latin-1 byte and is
        // therefore read as a question mark.
        QTest::newRow("separator outside Latin-1") << QByteArray("[Main]\nseparator=\\x20ac\n")
                                                   << false << 100 << '?' << qint64(-1) << true << 0 << QString();
        // An empty value means byte 0, while a missing key would leave the comma.
        QTest::newRow("empty separator") << QByteArray("[Main]\nseparator=\n")
                                         << false << 100 << char(0) << qint64(-1) << true << 0 << QString();
        QTest::newRow("language 1") << QByteArray("[Main]\nlanguage=1\npath=/tmp/rec\n")
                                    << false << 100 << ',' << qint64(-1) << true << 1 << QString("/tmp/rec");
        // Valid indices are 0 to 2; this row and the next one lie outside on either side and fall
        // back to 0.
        QTest::newRow("language 7") << QByteArray("[Main]\nlanguage=7\n")
                                    << false << 100 << ',' << qint64(-1) << true << 0 << QString();
        QTest::newRow("language -1") << QByteArray("[Main]\nlanguage=-1\n")
                                     << false << 100 << ',' << qint64(-1) << true << 0 << QString();
    }
    void editedFiles()
    {
        QFETCH(QByteArray, text);
        Attributes a;
        int language = 0;
        QString group;
        readEdited(text, a, language, &group);
        QTEST(a.format == OutputFormat::Xlsx, "xlsx");
        QTEST(a.sheetSize, "sheetSize");
        QTEST(a.separator, "separator");
        QTEST(a.convertLength, "convertLength");
        QTEST(a.timeFormat() == TimeFormat::Relative, "relativeTime");
        QTEST(language, "language");
        QTEST(a.path, "path");
        // No row sets maxSheets or startSec, so these two must keep their defaults whatever else
        // the file holds.
        QCOMPARE(a.maxSheets, 10);
        QCOMPARE(a.startSec, qint64(0));
        QCOMPARE(group, QString()); // the group was left again
    }

    // averageSeconds by hand: seconds no face accepts keep the default.
    void averageKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("minMax");
        QTest::newRow("missing") << QByteArray("[Main]\nxlsx=true\n") << 0.0 << false;
        QTest::newRow("1 ms with min-max") << QByteArray("[Main]\naverageSeconds=0.001\naverageMinMax=true\n") << 0.001 << true;
        // The unit makes the whole text unreadable as a number; the leading 1 is not taken on its
        // own.
        QTest::newRow("not a number") << QByteArray("[Main]\naverageSeconds=1ms\n") << 0.0 << false;
        QTest::newRow("negative") << QByteArray("[Main]\naverageSeconds=-1\n") << 0.0 << false;
        // Qt converts nan to a double without an error, so a check for failed conversion alone
        // would let this row through. The same holds for 1e300 below, which is an ordinary finite
        // double.
        QTest::newRow("NaN") << QByteArray("[Main]\naverageSeconds=nan\n") << 0.0 << false;
        QTest::newRow("beyond any range") << QByteArray("[Main]\naverageSeconds=1e300\n") << 0.0 << false;
    }
    void averageKeys()
    {
        QFETCH(QByteArray, text);
        Attributes a;
        int language = 0;
        readEdited(text, a, language);
        QTEST(a.averageSeconds, "seconds");
        QTEST(a.averageMinMax, "minMax");
    }

    // digits by hand: a count the writer takes or exact, any case; anything
    // else keeps the four decimals.
    void digitsKey_data()
    {
        // The rows sit on both edges of the accepted range: 0 and 17 are taken, -1 and 18 are not
        // and leave the default of 4.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("digits");
        QTest::newRow("missing") << QByteArray("[Main]\nxlsx=true\n") << 4;
        QTest::newRow("0") << QByteArray("[Main]\ndigits=0\n") << 0;
        QTest::newRow("17") << QByteArray("[Main]\ndigits=17\n") << 17;
        QTest::newRow("Exact") << QByteArray("[Main]\ndigits=Exact\n") << int(kExactDigits);
        QTest::newRow("18") << QByteArray("[Main]\ndigits=18\n") << 4;
        QTest::newRow("-1") << QByteArray("[Main]\ndigits=-1\n") << 4;
        QTest::newRow("words") << QByteArray("[Main]\ndigits=all\n") << 4;
    }
    void digitsKey()
    {
        QFETCH(QByteArray, text);
        Attributes a;
        int language = 0;
        readEdited(text, a, language);
        // The cast matches the int column, as QTEST needs both types to be the same.
        QTEST(int(a.digits), "digits");
    }

    // The chosen channels and their labels through the file and back: one
    // item of a list and several, labels that hold the file's own marks.
    void channelsRoundTrip_data()
    {
        // A bit mask with bit n for channel n: 0x04 is channel 2 alone, and 0x85 (1000 0101) is
        // channels 0, 2 and 7.
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("labels"); // channel, label, ...
        QTest::newRow("one of each") << 0x04 << QStringList{"2", "Vcell, \"mV\""};
        // Channel 5 has a label although it is not in the mask, so labels must survive for
        // channels that are not chosen.
        QTest::newRow("several") << 0x85 << QStringList{"0", "Iwe", "2", "a=b; c", "5", QString::fromUtf8("Ток №2")};
        QTest::newRow("every channel, no label") << 0xFF << QStringList{};
    }
    void channelsRoundTrip()
    {
        QFETCH(int, channels);
        QFETCH(QStringList, labels);
        Attributes a;
        a.chosenChannels = quint8(channels);
        // The list is read in pairs, and i + 1 in the condition keeps labels.at(i + 1) within the
        // list should a row have an odd number of items.
        for (int i = 0; i + 1 < labels.size(); i += 2)
            a.labels.insert(labels.at(i).toInt(), labels.at(i + 1));
        // A file per row, named after the row alone. cleanup does not remove it, so row names must
        // stay unique here and fit for a file name.
        const QString path = ini(QStringLiteral("%1.ini").arg(QString::fromLatin1(QTest::currentDataTag())));
        {
            QSettings s(path, QSettings::IniFormat);
            vorun::writeMainGroup(s, a, 0);
        }
        Attributes b;
        // Both fields start with values that no row expects, so they must be replaced and not
        // added to. In the row without labels, the entry for channel 7 has to vanish, which shows
        // that a stored empty list clears the map.
        b.chosenChannels = 0x01;
        b.labels = {{7, "before"}};
        int language = 0;
        QSettings s(path, QSettings::IniFormat);
        vorun::readMainGroup(s, b, language);
        QCOMPARE(int(b.chosenChannels), channels);
        QCOMPARE(b.labels, a.labels);
    }

    // channels and labels by hand: numbers as --channels takes them, each
    // label as --label takes it. A value refused keeps the choice as it
    // was (every channel); a label item refused is left out alone.
    void channelsKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("labels");
        QTest::newRow("missing") << QByteArray("[Main]\nxlsx=true\n") << 0xFF << "";
        // An unquoted comma makes QSettings return a list of two items; bits 0 and 2 give 0x05.
        QTest::newRow("a list") << QByteArray("[Main]\nchannels=0, 2\n") << 0x05 << "";
        // In quotes the same kind of value arrives as a single string, which must be split as
        // well: bits 1 and 7 give 0x82.
        QTest::newRow("one text") << QByteArray("[Main]\nchannels=\"1,7\"\n") << 0x82 << "";
        // Channels run from 0 to 7. One number outside refuses the whole value, so the result is
        // 0xFF and not 0x01.
        QTest::newRow("number 8") << QByteArray("[Main]\nchannels=0, 8\n") << 0xFF << "";
        QTest::newRow("a word") << QByteArray("[Main]\nchannels=all\n") << 0xFF << "";
        QTest::newRow("empty") << QByteArray("[Main]\nchannels=\n") << 0xFF << "";
        // Five items, two kept: 9 is no channel, nolabel has no equals sign and 2= has no text,
        // while the last item loses the spaces around its label and becomes 3=Iwe.
        QTest::newRow("labels, some bad") << QByteArray("[Main]\nlabels=1=Vcell, 9=x, nolabel, 2=, 3= Iwe \n") << 0xFF
                                          << "1=Vcell;3=Iwe";
        // The quotes keep the comma inside the label; unquoted, the value would arrive as two
        // items.
        QTest::newRow("a label with a comma") << QByteArray("[Main]\nlabels=\"0=a, b\"\n") << 0xFF << "0=a, b";
    }
    void channelsKeys()
    {
        QFETCH(QByteArray, text);
        Attributes a;
        int language = 0;
        readEdited(text, a, language);
        QTEST(int(a.chosenChannels), "channels");
        QStringList labels;
        // Flattens the map to text such as 1=Vcell;3=Iwe. The expected strings rely on the entries
        // coming in ascending order of channel.
        for (auto l = a.labels.constBegin(); l != a.labels.constEnd(); ++l)
            labels << QString::number(l.key()) + QLatin1Char('=') + l.value();
        QTEST(labels.join(QLatin1Char(';')), "labels");
    }

    void outputFormat_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("format");
        QTest::newRow("older file, xlsx") << QByteArray("[Main]\nxlsx=true\n") << "xlsx";
        QTest::newRow("older file, csv") << QByteArray("[Main]\nxlsx=false\n") << "csv";
        QTest::newRow("mat") << QByteArray("[Main]\noutputFormat=mat\nxlsx=false\n") << "mat";
        QTest::newRow("the new key wins") << QByteArray("[Main]\noutputFormat=h5\nxlsx=true\n") << "h5";
        // Neither the space nor the capital letter matters; the value is written back as h5.
        QTest::newRow("edited by hand") << QByteArray("[Main]\noutputFormat= H5\n") << "h5";
        // An outputFormat that is not known counts as missing, so the choice falls to xlsx, and to
        // CSV when that is missing too, as in the next row.
        QTest::newRow("unknown: xlsx decides") << QByteArray("[Main]\noutputFormat=pdf\nxlsx=true\n") << "xlsx";
        QTest::newRow("unknown, no xlsx") << QByteArray("[Main]\noutputFormat=pdf\n") << "csv";
    }
    // The format is one of four under outputFormat; a file of an older
    // copy has only xlsx, which is still written (true for XLSX alone).
    void outputFormat()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, format);
        writeIni(ini(), text);
        Attributes a;
        int language = 0;
        {
            // Reads and writes through one object, as a program does between start and exit;
            // leaving the block stores the result before back opens the file.
            QSettings s(ini(), QSettings::IniFormat);
            vorun::readMainGroup(s, a, language);
            QCOMPARE(QString::fromLatin1(formatKey(a.format)), format);
            vorun::writeMainGroup(s, a, language);
        }
        QSettings back(ini(), QSettings::IniFormat);
        // The file is normalised by the write: a row with only xlsx=true gains outputFormat=xlsx,
        // and pdf is replaced by the format that was really used.
        QCOMPARE(back.value("Main/outputFormat").toString(), format);
        // For h5 with xlsx=true in the input this expects false afterwards, so the old key follows
        // the format and does not keep its former value.
        QCOMPARE(back.value("Main/xlsx").toString(), format == QLatin1String("xlsx") ? QString("true") : QString("false"));
    }

    // The time format from files of every age: only relativeTime (older
    // copies), only timeFormat, both, and both after an older copy changed
    // relativeTime alone.
    void timeFormats_data()
    {
        // 0 is relative, 1 absolute, 2 date and time. When both keys are there, relativeTime
        // decides between relative and not, and timeFormat only refines the second case: true with
        // 2 gives 0, false with 2 gives 2, and false with 0 or an unknown 7 gives 1.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("format");
        QTest::newRow("older file, relative") << QByteArray("[Main]\nrelativeTime=true\n") << 0;
        QTest::newRow("older file, absolute") << QByteArray("[Main]\nrelativeTime=false\n") << 1;
        QTest::newRow("date and time") << QByteArray("[Main]\nrelativeTime=false\ntimeFormat=2\n") << 2;
        QTest::newRow("timeFormat alone") << QByteArray("[Main]\ntimeFormat=2\n") << 2;
        QTest::newRow("timeFormat alone, absolute") << QByteArray("[Main]\ntimeFormat=1\n") << 1;
        QTest::newRow("older copy chose relative since") << QByteArray("[Main]\nrelativeTime=true\ntimeFormat=2\n") << 0;
        QTest::newRow("older copy chose absolute since") << QByteArray("[Main]\nrelativeTime=false\ntimeFormat=0\n") << 1;
        QTest::newRow("unknown timeFormat") << QByteArray("[Main]\nrelativeTime=false\ntimeFormat=7\n") << 1;
        // With no relativeTime to fall back on, an unreadable timeFormat ends as relative.
        QTest::newRow("timeFormat not a number") << QByteArray("[Main]\ntimeFormat=iso\n") << 0;
    }
    void timeFormats()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, format);
        Attributes a;
        int language = 0;
        readEdited(text, a, language);
        QCOMPARE(int(a.timeFormat()), format);
    }

    // Checks the two helpers without a file: an empty text is byte 0, a character above U+00FF
    // becomes a question mark, and 0xB5 keeps its code both ways. Byte 0 turns into a text of one
    // character, so it stays distinct from an empty text.
    void separatorConversions()
    {
        QCOMPARE(vorun::separatorByte(QString()), char(0));
        QCOMPARE(vorun::separatorByte(QString(QChar(0x0416))), '?');
        QCOMPARE(vorun::separatorByte(QString(QChar(0x00B5))), char(0xB5));
        QCOMPARE(vorun::separatorText(char(0xB5)), QString(QChar(0x00B5)));
        QCOMPARE(vorun::separatorText(char(0)).size(), 1);
    }

    // The name list, languageCodes and the language number stored in the file share one index.
    // Reordering one table alone would pair names with wrong codes, and reordering both would
    // change what existing files select.
    void languageTables()
    {
        QCOMPARE(vorun::languageNameList(),
                 (QStringList{"English", QString::fromUtf8("Русский"), QString::fromUtf8("Українська")}));
        QCOMPARE(QString(languageCodes[0]), QString("en"));
        QCOMPARE(QString(languageCodes[1]), QString("ru"));
        QCOMPARE(QString(languageCodes[2]), QString("uk"));
        QCOMPARE(vorun::validLanguageIndex(2), 2);
        QCOMPARE(vorun::validLanguageIndex(3), 0);
        QCOMPARE(vorun::validLanguageIndex(-5), 0);
    }

    // The executable's folder first, then ../share/vorun-converter/translations.
    void translationLookup()
    {
        // The steps below build on each other: files are added to this tree one at a time and t is
        // used throughout, so their order matters.
        QTemporaryDir root;
        const QString bin = root.filePath("bin");
        const QString share = root.filePath("share/vorun-converter/translations");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(share));
        // Fixes both the order of the search and the form of the second path, which must come out
        // without a ".." in it.
        QCOMPARE(vorun::translationFolders(bin), (QStringList{bin, share}));

        const QString ru = builtTranslations() + "/vorun-converter_ru.qm";
        const QString uk = builtTranslations() + "/vorun-converter_uk.qm";
        // The copies further down need this file, so its absence is reported here together with
        // the path that was tried.
        QVERIFY2(QFileInfo::exists(ru), qPrintable(ru));
        QTranslator t;
        // Both folders exist but are empty at this point.
        QVERIFY(!vorun::loadProgramTranslation(t, "ru", bin));
        QVERIFY(t.isEmpty());

        // Installed layout: only under share.
        QVERIFY(QFile::copy(ru, share + "/vorun-converter_ru.qm"));
        QVERIFY(vorun::loadProgramTranslation(t, "ru", bin));
        QCOMPARE(t.translate("SettingsDialog", "Close"), QString::fromUtf8("Закрыть"));

        // Beside the executable wins: a Ukrainian file under the Russian
        // name shows which one was taken.
        QVERIFY(QFile::copy(uk, bin + "/vorun-converter_ru.qm"));
        // The copy under share is still there, so both folders now offer a file of this name and
        // only the order of the search decides.
        QVERIFY(vorun::loadProgramTranslation(t, "ru", bin));
        QCOMPARE(t.translate("SettingsDialog", "Close"), QString::fromUtf8("Закрити"));

        // English has no file: the translator is emptied.
        QVERIFY(!vorun::loadProgramTranslation(t, "en", bin));
        QVERIFY(t.isEmpty());

        // Something that is not a translation file counts as none.
        QFile junk(bin + "/vorun-converter_uk.qm");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a translation");
        // Closing flushes the bytes to disk, so the loader meets a file with wrong content and not
        // an empty one.
        junk.close();
        QVERIFY(!vorun::loadProgramTranslation(t, "uk", bin));
        QVERIFY(t.isEmpty());
    }

    // Depends on Qt's own Russian and Ukrainian translations being installed where the tests run.
    // The final English call must also drop the Ukrainian texts that were loaded just before it.
    void toolkitTranslation()
    {
        QTranslator t;
        QVERIFY(vorun::loadToolkitTranslation(t, "ru"));
        QCOMPARE(t.translate("QFileDialog", "Open"), QString::fromUtf8("Открыть"));
        QVERIFY(vorun::loadToolkitTranslation(t, "uk"));
        // translate returns an empty string for a text it does not have, so a result that is not
        // empty shows that the Ukrainian file was loaded.
        QVERIFY(!t.translate("QFileDialog", "Open").isEmpty());
        QVERIFY(!vorun::loadToolkitTranslation(t, "en"));
        QVERIFY(t.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Without this the application name would be that of the test executable, and the paths
    // expected in locationUnderHome would not match. The setter is static and may be called before
    // the application object exists.
    QCoreApplication::setApplicationName("vorun-converter");
    QCoreApplication app(argc, argv);
    TestSettings test;
    // Returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
