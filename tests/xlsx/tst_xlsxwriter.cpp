// The XLSX writer: sheets, titles, names row, stop rules and every cell of
// the recording, read back by openpyxl; then the same through
// vorun-convert and through the window's SwapFile::convert.

#include "export/convert.h"
#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"
#include "recording/format.h"
#include "recording/pass.h"
#include "app/swapfile.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "export/timefield.h"
#include "tests/support/recordingbuilder.h"
#include "tests/xlsx/xlsxtestutil.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using Records = QVector<QVector<double>>; // time stamp, then the values
// QTest columns and QFETCH carry values as QVariant, which needs these declarations for the types
// used as columns.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Attributes)

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const qint64 k10am = 36000000; // 1970-01-01 10:00:00 UTC

// Keeps the bytes of a recording and the records expected from it in step: whatever add() gives
// the builder it also stores in records, which compareRows later reads.
struct Recording {
    RecordingBuilder builder;
    Records records;
    int channels;
    // Inside the body channels is the parameter, not the field of the same name. The mask tells
    // which channels are present, one bit for each: 0x07 is channels 0 to 2, 0x05 is channels 0
    // and 2.
    Recording(qint8 channels, quint8 mask, qint16 period, qint64 start = k10am)
        : channels(channels)
    {
        builder.version(2).channels(channels, mask).samplePeriod(period).startTime(start);
    }
    // value() gives 0 for an index past the end, so the builder gets three values whatever the
    // length of r, while records keeps r as it was passed. The time stamp has to be there, since
    // at(0) does not allow an empty vector. Returning the object lets calls be chained.
    Recording &add(const QVector<double> &r)
    {
        records << r;
        // The builder takes an initializer list; records hold at most 3 values.
        const double v1 = r.value(1), v2 = r.value(2), v3 = r.value(3);
        builder.record(r.at(0), {v1, v2, v3});
        return *this;
    }
    // n records at tenths of a second from the first, values from i.
    Recording &tenths(int n)
    {
        // All three values are computed and the record is then cut to the time stamp and one value
        // per channel. With two channels, record 4 is 0.4, -5.25, 2. The values include negative
        // ones and ones with no short decimal form, so a cell written with too few digits does not
        // compare equal.
        for (int i = 0; i < n; ++i)
            add(QVector<double>{i / 10.0, i * 0.5 - 7.25, std::sqrt(double(i)), -1.0 / (i + 3)}.mid(0, 1 + channels));
        return *this;
    }
};

// Sheet size and startSec are in seconds. Version and start time match what the Recording
// constructor sets, and the period passed here has to be the one the recording was made with.
Attributes optionsFor(qint16 period, qint32 sheetSize, qint32 maxSheets, bool names, qint64 startSec = 0,
                      bool relative = true)
{
    Attributes a;
    a.format = OutputFormat::Xlsx;
    a.sheetSize = sheetSize;
    a.maxSheets = maxSheets;
    a.addCellNames = names;
    a.startSec = startSec;
    a.setTimeFormat(relative ? TimeFormat::Relative : TimeFormat::Absolute);
    a.version = 2;
    a.samplePeriod = period;
    a.startTime = k10am;
    return a;
}

// 17 significant digits tell any two doubles apart, so a failure message shows even a difference
// in the last bit. Cells of another type print as the type letter and the text, such as s:0s-1s.
QString describe(const ReadCell &c)
{
    return c.type == 'n' ? QString::number(c.number, 'g', 17) : QStringLiteral("%1:%2").arg(QChar(c.type)).arg(c.text);
}

// The cell holds v exactly, or #NUM! when v is not finite.
bool holds(const ReadCell &c, double v)
{
    // NaN and both infinities come back as the same error cell, so which of them was written
    // cannot be told. Finite values are compared with ==, without a tolerance, and there -0.0
    // equals 0.0.
    if (!std::isfinite(v))
        return c.type == 'e' && c.text == QLatin1String("#NUM!");
    return c.type == 'n' && c.number == v;
}

} // namespace

// Slots ending in _data fill the table for the test of the same name, which then runs once per
// row. The tests write their recordings to one temporary folder, deleted with the object, and
// convert them by one of four roads: runPass with an XlsxSink, convertRecording, the vorun-convert
// process, or SwapFile::convert. Where cells matter, readBack and compareRows check the result.
class TestXlsxWriter : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // QVERIFY returns without a value and so cannot be used in a function that returns a path. A
    // fixture that cannot be written ends the whole run instead.
    QString fixture(const Recording &r, const QString &name)
    {
        const QString path = dir.filePath(name);
        if (!r.builder.writeTo(path))
            qFatal("cannot write fixture");
        return path;
    }

    // Every row of the workbook against the records from `first` on; the
    // names row (when asked for) heads the first sheet only.
    static void compareRows(const Readback &book, const Records &records, int first, const QVector<int> &rowsPerSheet,
                            const Attributes &options, int values)
    {
        // A failed check returns from this function only: the test is marked as failed, but its
        // caller carries on with the next line.
        QCOMPARE(book.sheets.size(), rowsPerSheet.size());
        // Not reset between sheets, so the sheets must hold the records in order, with none lost
        // or repeated where one sheet ends and the next begins. Records after the last sheet are
        // not looked at, which the rows with a sheet limit rely on.
        int next = first;
        for (int s = 0; s < book.sheets.size(); ++s) {
            const ReadSheet &sheet = book.sheets[s];
            int row = 0;
            if (s == 0 && options.addCellNames) {
                QVERIFY(!sheet.isEmpty());
                QStringList names;
                for (const ReadCell &c : sheet[0])
                    names << c.text;
                // Here k stands for the channel number, so this fits recordings whose channels run
                // from 0 without gaps. Channel 0 is in microamperes, the others in volts.
                // windowConversion has a gap and checks its names itself.
                QStringList expected{QStringLiteral("Time, sec")};
                for (int k = 0; k < values; ++k)
                    expected << (k == 0 ? QStringLiteral("#0, %1A").arg(QChar(0x03BC)) : QStringLiteral("#%1, V").arg(k));
                QCOMPARE(names, expected);
                row = 1;
            }
            // The expected counts leave out the names row, although it does use up a row of the
            // row limit.
            QCOMPARE(sheet.size() - row, rowsPerSheet[s]);
            for (; row < sheet.size(); ++row, ++next) {
                const QVector<double> &rec = records.at(next);
                const ReadRow &cells = sheet[row];
                QCOMPARE(cells.size(), 1 + values);
                if (options.timeFormat() == TimeFormat::Relative) {
                    QVERIFY2(holds(cells[0], rec[0]), qPrintable(describe(cells[0])));
                } else {
                    // Absolute time is a text cell. The expected text comes from the same
                    // addTimeField the export uses, so this checks the record, base time and
                    // period given to it, not the format itself.
                    const QDateTime base = QDateTime::fromMSecsSinceEpoch(options.startTime, Qt::UTC);
                    QCOMPARE(cells[0].type, 's');
                    QCOMPARE(cells[0].text, vorun::addTimeField(rec[0], base, options.samplePeriod));
                }
                for (int k = 1; k <= values; ++k)
                    QVERIFY2(holds(cells[k], rec[k]), qPrintable(QStringLiteral("sheet %1 row %2 cell %3: %4")
                                                                     .arg(s).arg(row).arg(k).arg(describe(cells[k]))));
            }
        }
    }

private Q_SLOTS:
    void workbooks_data()
    {
        // The values of every row below follow the order of these columns. firstRecord is the
        // index of the first record expected in the workbook, and rows has one count per sheet,
        // without the names row.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Records>("records");
        QTest::addColumn<Attributes>("options");
        QTest::addColumn<int>("rowLimit");
        QTest::addColumn<int>("firstRecord");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QVector<int>>("rows");

        const int noLimit = int(SimpleXlsx::kMaxRows);
        {
            Recording r(3, 0x07, 1000);
            r.tenths(31);
            QTest::newRow("one sheet, names row") << r.builder.bytes() << r.records << optionsFor(1000, 100, 10, true)
                                                  << noLimit << 0 << QStringList{"0s-100s"} << QVector<int>{31};
            QTest::newRow("absolute time") << r.builder.bytes() << r.records << optionsFor(1000, 100, 10, true, 0, false)
                                           << noLimit << 0 << QStringList{"0s-100s"} << QVector<int>{31};
        }
        {
            // Sheets of 100 s from second 30: each ends with the first record past its end.
            Recording r(3, 0x07, 1000);
            // Records 0 to 250.0 s. Starting at second 30 skips 300 of them. The first sheet then
            // holds 30.0 to 130.1 s, 1002 rows; the second 130.2 to 230.1 s, 1000 rows; the third
            // the remaining 199, up to 250.0 s.
            r.tenths(2501);
            QTest::newRow("time boundaries") << r.builder.bytes() << r.records << optionsFor(1000, 100, 10, true, 30)
                                             << noLimit << 300 << QStringList{"30s-130s", "130s-230s", "230s-330s"}
                                             << QVector<int>{1002, 1000, 199};
            // The same range cut short by the sheet limit: the sheets that remain have the same
            // rows as above, and the rest is left out.
            QTest::newRow("maxSheets 1") << r.builder.bytes() << r.records << optionsFor(1000, 100, 1, false, 30)
                                         << noLimit << 300 << QStringList{"30s-130s"} << QVector<int>{1002};
            QTest::newRow("maxSheets 2") << r.builder.bytes() << r.records << optionsFor(1000, 100, 2, false, 30)
                                         << noLimit << 300 << QStringList{"30s-130s", "130s-230s"} << QVector<int>{1002, 1000};
        }
        {
            // Records of a time stamp alone: compareRows then expects one cell in each row and a
            // names row with nothing but the time.
            Recording r(0, 0x00, 1000);
            r.add({0.0}).add({0.1}).add({0.2});
            QTest::newRow("no channels") << r.builder.bytes() << r.records << optionsFor(1000, 100, 10, true)
                                         << noLimit << 0 << QStringList{"0s-100s"} << QVector<int>{3};
        }
        {
            // Jumps of more than a sheet: titles from the same second repeat.
            Recording r(1, 0x01, 1000);
            // 5.1 is the first record past second 1, so it closes the first sheet as its second
            // row. 5.2 and 5.3 are still past the boundary when they are written, so each closes a
            // sheet as its only row. The sheet opened after 5.3 gets no record and stays empty.
            r.add({0.0, 1}).add({5.1, 2}).add({5.2, 3}).add({5.3, 4});
            QTest::newRow("repeated titles") << r.builder.bytes() << r.records << optionsFor(1000, 1, 10, false)
                                             << noLimit << 0 << QStringList{"0s-1s", "5s-6s", "5s-6s (2)", "5s-6s (3)"}
                                             << QVector<int>{2, 1, 1, 0};
        }
        {
            // Values no cell can hold; a NaN time stamp starts no sheet.
            Recording r(3, 0x07, 1000);
            // The NaN time stamp is written as an error cell in the current sheet. 1.5 is past
            // second 1 and closes that sheet as its fourth row, which leaves the next one empty.
            // The third record has a negative zero, a value below the normal range of a double and
            // the largest double, and all must come back equal.
            r.add({0.0, kNaN, kInf, -kInf}).add({kNaN, 1, 2, 3}).add({0.5, -0.0, 1e-310, 1.7976931348623157e308}).add({1.5, 1, 1, 1});
            QTest::newRow("NaN and infinities") << r.builder.bytes() << r.records << optionsFor(1000, 1, 10, false)
                                                << noLimit << 0 << QStringList{"0s-1s", "1s-2s"} << QVector<int>{4, 0};
        }
        {
            // A full sheet hands the next row to a new sheet titled from its
            // second; the names row counts.
            Recording r(2, 0x03, 1000);
            // With a limit of 5 the names row leaves room for 4 records in the first sheet; then
            // come 5 and 3. All three sheets start within second 0, so the titles differ only by
            // their number.
            r.tenths(12);
            QTest::newRow("row limit") << r.builder.bytes() << r.records << optionsFor(1000, 100, 10, true) << 5 << 0
                                       << QStringList{"0s-100s", "0s-100s (2)", "0s-100s (3)"} << QVector<int>{4, 5, 3};
            // Sheets started by the row limit count towards maxSheets as well: after 4 + 5 records
            // the last 3 are left out.
            QTest::newRow("row limit, maxSheets") << r.builder.bytes() << r.records << optionsFor(1000, 100, 2, true) << 5 << 0
                                                  << QStringList{"0s-100s", "0s-100s (2)"} << QVector<int>{4, 5};
        }
        {
            // Sheets started by the row limit do not move the time boundaries.
            Recording r(1, 0x01, 1000);
            // The limit fills two sheets with 0.0 to 0.4 and 0.5 to 0.9 s. The third starts at
            // 1.0, and 1.1, the first record past second 1, closes it after two rows even though
            // the row limit had started it. 1.2 to 1.5 s make the last sheet.
            r.tenths(16);
            QTest::newRow("row limit and time") << r.builder.bytes() << r.records << optionsFor(1000, 1, 10, false) << 5 << 0
                                                << QStringList{"0s-1s", "0s-1s (2)", "1s-2s", "1s-2s (2)"}
                                                << QVector<int>{5, 5, 2, 4};
        }
        {
            // A sheet the row limit starts names the seconds it holds: from
            // its first row's to the time boundary of the sheet it continues.
            Recording r(1, 0x01, 1000);
            // The sheets hold 0.0 to 1.4, 1.5 to 2.1, 2.2 to 3.6 and 3.7 to 3.9 s. The second
            // continues a sheet that ends at 2 s, so it is titled 1s-2s and not 1s-3s; the fourth
            // ends at 4 s in the same way.
            r.tenths(40);
            QTest::newRow("continuations end at the boundary") << r.builder.bytes() << r.records << optionsFor(1000, 2, 10, false)
                                                            << 15 << 0 << QStringList{"0s-2s", "1s-2s", "2s-4s", "3s-4s"}
                                                            << QVector<int>{15, 7, 15, 3};
        }
    }
    void workbooks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Records, records);
        QFETCH(Attributes, options);
        QFETCH(int, rowLimit);
        QFETCH(int, firstRecord);
        QFETCH(QStringList, titles);
        QFETCH(QVector<int>, rows);

        // Every row of the table uses the same two file names, so the recording is truncated and
        // written anew each time.
        const QString recording = dir.filePath(QStringLiteral("w.vorun"));
        QFile f(recording);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        const QString out = dir.filePath(QStringLiteral("w.xlsx"));
        {
            SimpleXlsx::CWorkbook book;
            // The limit has to be set before the pass writes rows. Small limits let a dozen
            // records reach code that otherwise needs a full sheet of kMaxRows.
            book.setRowLimit(quint32(rowLimit));
            vorun::XlsxSink sink(book, options);
            vorun::PassContext state;
            QFile in(recording);
            const vorun::PassResult p = vorun::runPass(in, options, sink, nullptr, state);
            // This must hold for the rows with a sheet limit too: ending at maxSheets is not a
            // failure of the pass.
            QVERIFY(p.ok);
            QVERIFY(book.Save(QFile::encodeName(out).toStdString()));
        }
        const Readback book = readBack(out);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.titles, titles);
        // The first element of a record is the time stamp, the rest are values. All records of one
        // recording have the same length, so the first one tells.
        const int values = records.isEmpty() ? 1 : records.first().size() - 1;
        compareRows(book, records, firstRecord, rows, options, values);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("result");
        QTest::newRow("plain") << "0s-100s" << QStringList{} << "0s-100s";
        // Each of the seven characters is replaced by one underscore, so the length stays the
        // same. The doubled backslash is a single one in the string.
        QTest::newRow("forbidden") << "a*b/c:d?e[f\\g]h" << QStringList{} << "a_b_c_d_e_f_g_h";
        QTest::newRow("cut") << QString(40, 'x') << QStringList{} << QString(31, 'x');
        // 30 letters and two characters outside the basic plane are 32 code points but 34 UTF-16
        // units. Cutting at 31 code points keeps the first of the two whole; cutting by
        // QString::size() would split it.
        QTest::newRow("code points") << QString(30, 'x') + QString::fromUcs4(U"\U0001F600\U0001F600")
                                     << QStringList{} << QString(30, 'x') + QString::fromUcs4(U"\U0001F600");
        QTest::newRow("taken") << "5s-6s" << QStringList{"5s-6s"} << "5s-6s (2)";
        QTest::newRow("taken twice") << "5s-6s" << QStringList{"5s-6s", "5s-6s (2)"} << "5s-6s (3)";
        // Titles that differ only in case count as the same. The new title keeps the case it was
        // asked for.
        QTest::newRow("any case") << "Data" << QStringList{"dATA"} << "Data (2)";
        // The number has to fit within the 31 as well: " (2)" takes 4 characters, so 27 of the
        // title are left.
        QTest::newRow("taken, long") << QString(31, 'y') << QStringList{QString(31, 'Y')} << QString(27, 'y') + " (2)";
        // From 10 on the number takes 5 characters and the title is cut to 26. The shorter cut
        // applies only once 2 to 9 are all taken.
        QTest::newRow("ten and more") << QString(31, 'z')
                                      << QStringList{QString(31, 'z'), QString(27, 'z') + " (2)", QString(27, 'z') + " (3)",
                                                     QString(27, 'z') + " (4)", QString(27, 'z') + " (5)",
                                                     QString(27, 'z') + " (6)", QString(27, 'z') + " (7)",
                                                     QString(27, 'z') + " (8)", QString(27, 'z') + " (9)"}
                                      << QString(26, 'z') + " (10)";
    }
    void titles()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, used);
        QFETCH(QString, result);
        // distinctTitle looks titles up in folded form, so the set has to hold them folded; a
        // title put in as it is could be missed.
        QSet<QString> folded;
        for (const QString &u : used)
            folded.insert(u.toCaseFolded());
        // Cleaning comes first, so that the comparison with the used titles is made on the text
        // that would end up in the workbook.
        const QString clean = vorun::XlsxSink::distinctTitle(vorun::XlsxSink::cleanTitle(title), folded);
        QCOMPARE(clean, result);
        QVERIFY(clean.toUcs4().size() <= 31);
    }

    // Many sheets asking for one title, with the search resumed where it
    // stopped: the same titles as a search from 2 every time, numbers taken
    // by other titles skipped, the cut of long titles kept.
    void repeatedTitleSearch_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("short") << "0s-100s";
        QTest::newRow("31 code points") << QString(31, QLatin1Char('t'));
    }
    void repeatedTitleSearch()
    {
        QFETCH(QString, title);
        // One set serves the resumed search and the other the search from 2. Both get the same
        // titles in every round, so a difference between a and b can come only from the resumed
        // number.
        QSet<QString> resumed, fromStart;
        // A number already taken by a title of its own.
        const QString taken = vorun::XlsxSink::distinctTitle(title, {title.toCaseFolded()}).replace(QLatin1String("(2)"), QLatin1String("(7)"));
        // For the short title this is "0s-100s (7)". For the long one it is 27 characters and "
        // (7)", the very form the search would produce, so number 7 has to be skipped in both
        // cases.
        resumed.insert(taken.toCaseFolded());
        fromStart.insert(taken.toCaseFolded());
        // distinctTitle moves this on through the pointer, so it must live across the rounds. The
        // first round returns the plain title, as nothing has taken it yet; the other 299 use the
        // numbers 2 to 301 without 7. The long title is thereby cut to 27, 26 and 25 characters in
        // turn.
        qint64 next = 2;
        for (int i = 0; i < 300; ++i) {
            const QString a = vorun::XlsxSink::distinctTitle(title, resumed, &next);
            const QString b = vorun::XlsxSink::distinctTitle(title, fromStart);
            QCOMPARE(a, b);
            QVERIFY(!resumed.contains(a.toCaseFolded()));
            QVERIFY(a.toUcs4().size() <= 31);
            resumed.insert(a.toCaseFolded());
            fromStart.insert(b.toCaseFolded());
        }
        QVERIFY(resumed.contains(QString(taken).toCaseFolded()));
        // 300 titles from the loop and the one taken beforehand. A repeated title would make the
        // set smaller.
        QCOMPARE(resumed.size(), 301);
    }

    // Titles far from zero are formed in 64 bits.
    void largeSecondTitles()
    {
        // 5000000000 does not fit in 32 bits, signed or unsigned.
        QCOMPARE(vorun::XlsxSink::sheetTitle(5000000000LL, 5000000100LL), QStringLiteral("5000000000s-5000000100s"));
        Recording r(1, 0x01, 1000);
        // The first 4.0e9 is past the end of sheet 0 and closes it; the second closes the sheet
        // after that. This makes three sheets, the last without rows, and the last two ask for the
        // same title.
        r.add({0.0, 1}).add({4.0e9, 2}).add({4.0e9, 3});
        SimpleXlsx::CWorkbook book;
        const Attributes options = optionsFor(1000, 100, 10, false);
        vorun::XlsxSink sink(book, options);
        vorun::PassContext state;
        QFile in(fixture(r, QStringLiteral("far.vorun")));
        QVERIFY(vorun::runPass(in, options, sink, nullptr, state).ok);
        QCOMPARE(book.sheetCount(), std::size_t(3));
        QCOMPARE(QString::fromStdWString(book.sheet(1)->title()), QStringLiteral("4000000000s-4000000100s"));
        QCOMPARE(QString::fromStdWString(book.sheet(2)->title()), QStringLiteral("4000000000s-4000000100s (2)"));
    }

    // No place for the sheet data: code 3 before any row.
    void noTemporaryFolder()
    {
        Recording r(1, 0x01, 1000);
        r.tenths(5);
        SimpleXlsx::CWorkbook book;
        // The folder named here is never created, so the sheet data has nowhere to go. It is set
        // before the sink is made and the pass starts.
        book.setTempFolder(QFile::encodeName(dir.filePath(QStringLiteral("missing"))).toStdString());
        const Attributes options = optionsFor(1000, 100, 10, false);
        vorun::XlsxSink sink(book, options);
        vorun::PassContext state;
        QFile in(fixture(r, QStringLiteral("stream.vorun")));
        const vorun::PassResult p = vorun::runPass(in, options, sink, nullptr, state);
        QVERIFY(!p.ok);
        QCOMPARE(p.code, int(vorun::CantCreateOutputFile));
    }

    // The core reports a conversion that the sheet limit ended before its
    // range did, and only such a one.
    void sheetLimit_data()
    {
        // A length of -1 stands for the whole recording. stoppedAt and rangeEnd are compared only
        // where reached is true, so the zeros in the other rows are fillers.
        QTest::addColumn<int>("maxSheets");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<double>("stoppedAt");
        QTest::addColumn<double>("rangeEnd");
        // 10 Hz, 0 .. 3.4 s, a sheet per second.
        QTest::newRow("stops at 2 s of 3.4 s") << 2 << -1LL << true << 2.0 << 3.4;
        // The range may also end through the length asked for: rangeEnd is then 3.0 and not the
        // 3.4 s of the last record.
        QTest::newRow("stops at 2 s of a 3 s range") << 2 << 3LL << true << 2.0 << 3.0;
        // Two sheets of 1 s are used up here as well, but the range ends at 2 s with them, so
        // nothing was left out and the limit is not reported.
        QTest::newRow("range within the sheets") << 2 << 2LL << false << 0.0 << 0.0;
        QTest::newRow("sheets for all") << 4 << -1LL << false << 0.0 << 0.0;
    }
    void sheetLimit()
    {
        QFETCH(int, maxSheets);
        QFETCH(qint64, length);
        QFETCH(bool, reached);
        QFETCH(double, stoppedAt);
        QFETCH(double, rangeEnd);
        Recording r(1, 0x01, 1000);
        r.tenths(35);
        const QString recording = fixture(r, QStringLiteral("limit.vorun"));
        Attributes options = optionsFor(1000, 1, maxSheets, false);
        options.convertLength = length;
        const vorun::ConvertResult result = vorun::convertRecording(recording, dir.filePath(QStringLiteral("limit.xlsx")), options, nullptr);
        QVERIFY(result.ok);
        QCOMPARE(result.sheetLimitReached, reached);
        if (reached) {
            QCOMPARE(result.sheets, qint64(maxSheets));
            // This is the time boundary of the last sheet, 2.0, and not the time stamp of its last
            // row, 2.1.
            QCOMPARE(result.stoppedAt, stoppedAt);
            QCOMPARE(result.rangeEnd, rangeEnd);
        }
    }

    void commandLine()
    {
        Recording r(3, 0x07, 1000);
        r.tenths(35);
        const QString recording = fixture(r, QStringLiteral("cli.vorun"));
        // A folder apart from the one with the recording, so that the listing at the end shows
        // just what the program left behind.
        QTemporaryDir out;
        QProcess p;
        // These arguments ask for the same conversion as the options given to compareRows below;
        // change both together.
        p.start(QStringLiteral(VORUN_CONVERT), {"--format", "xlsx", "--sheet-size", "1", "--max-sheets", "2", "--cell-names",
                                                 "--output-dir", out.path(), recording});
        QVERIFY(p.waitForFinished(60000));
        // Stopping at the sheet limit is still a success: the exit code is 0 and the message goes
        // to stderr, while stdout has nothing but the path of the file written.
        QCOMPARE(p.exitCode(), 0);
        // What the limit left out is said, on stderr.
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
                 recording + QStringLiteral(": stopped after 2 sheets at 2 s of 3.4 s; raise --max-sheets\n"));
        const QString target = out.filePath(QStringLiteral("cli.xlsx"));
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(), target);
        const Readback book = readBack(target);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.titles, (QStringList{"0s-1s", "1s-2s"}));
        // The first sheet holds 0.0 to 1.1 s, 12 records below the names row, and the second 1.2
        // to 2.1 s, 10 records.
        compareRows(book, r.records, 0, {12, 10}, optionsFor(1000, 1, 2, true), 3);
        // Hidden files are listed too, so a temporary file left next to the result would fail the
        // test.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("cli.xlsx")});

    }

    // The window's road: SwapFile::convert under its dialog, through the
    // conversion call vorun-convert makes.
    void windowConversion()
    {
        // Mask 0x05 leaves a gap: two values per record, belonging to channels 0 and 2. The second
        // column must therefore be named #2 and not #1.
        Recording r(2, 0x05, 1000);
        r.tenths(25);
        QString recording = fixture(r, QStringLiteral("gui.vorun"));
        Attributes options = optionsFor(1000, 1, 10, true, 0, false);
        const QString target = dir.filePath(QStringLiteral("gui.xlsx"));
        {
            SwapFile file;
            file.progressLabel = QStringLiteral("Converting...");
            // The spy has to be attached before convert runs, or errors sent during the conversion
            // would go uncounted.
            QSignalSpy errors(&file, &SwapFile::swapFileError);
            QVERIFY(file.convert(recording, target, options));
            QVERIFY(!file.canceled);
            QCOMPARE(errors.size(), 0);
            QCOMPARE(file.channelList, (QList<int>{0, 2}));
        }
        // Not const, because the names row is taken out of it below.
        Readback book = readBack(target);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.titles, (QStringList{"0s-1s", "1s-2s", "2s-3s"}));
        QStringList names;
        for (const ReadCell &c : book.sheets[0][0])
            names << c.text;
        QCOMPARE(names, (QStringList{"Time, sec", QStringLiteral("#0, %1A").arg(QChar(0x03BC)), "#2, V"}));
        // The names were checked above, against the real channel numbers. With the row gone and
        // addCellNames off, compareRows starts at the first record and does not expect #1.
        book.sheets[0].removeFirst();
        options.addCellNames = false;
        // 25 records at tenths of a second: 0.0 to 1.1, 1.2 to 2.1 and 2.2 to 2.4 s.
        compareRows(book, r.records, 0, {12, 10, 3}, options, 2);
    }
};

// windowConversion runs under a dialog, so this test needs the full application object;
// QTEST_GUILESS_MAIN would not do.
QTEST_MAIN(TestXlsxWriter)
#include "tst_xlsxwriter.moc"
