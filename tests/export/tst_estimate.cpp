// The output estimate against what the writers really produce, and its
// text in English and Russian.

#include "export/averagesink.h"
#include "export/convert.h"
#include "export/csvsink.h"
#include "export/estimate.h"
#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"
#include "recording/attributes.h"
#include "recording/pass.h"
#include "tests/support/recordingbuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace vorun;

// Writes small synthetic recordings into a temporary directory, asks estimateOutput what a
// conversion would produce, then runs the real writers and compares rows, sheets and bytes.
// Workbooks are only counted in memory, while CSV, MAT and HDF5 outputs are written and measured.
// The later tests fill an OutputEstimate by hand, or pass a bare size, to check the wording in
// several languages. Data rows of one test reuse the same file names, so each row overwrites the
// recording of the one before.
class TestEstimate : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Sheets the XLSX writer really starts (nothing is saved).
    static qint64 writtenSheets(const QString &path, const Attributes &a, quint32 rowLimit = 0)
    {
        SimpleXlsx::CWorkbook book;
        book.setThreads(0);
        // 0 leaves the workbook's own limit in place, matching the 0 that the tests hand to
        // estimateOutput.
        if (rowLimit)
            book.setRowLimit(rowLimit);
        XlsxSink sink(book, a);
        QFile in(path);
        PassContext ctx;
        // A failed pass returns -1, which no expected sheet count equals, so the caller's
        // comparison fails instead of judging a half-filled workbook.
        if (!runPass(in, a, sink, nullptr, ctx).ok)
            return -1;
        return qint64(book.sheetCount());
    }

private Q_SLOTS:
    void csv_data()
    {
        QTest::addColumn<qint64>("records");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<bool>("header");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<double>("tolerance"); // relative; 0 when every record is sampled
        QTest::newRow("small, exact") << qint64(3000) << 1 << 0 << false << true << qint64(0) << qint64(-1) << 0.0;
        QTest::newRow("small, date and time") << qint64(3000) << 10 << 2 << true << true << qint64(0) << qint64(-1) << 0.0;
        QTest::newRow("sampled") << qint64(400000) << 1 << 0 << false << false << qint64(0) << qint64(-1) << 0.01;
        // 400,000 records of 100 us last 40 s, so a start at 10 s lies well inside the recording
        // and the range is a real part of it.
        QTest::newRow("sampled, range") << qint64(400000) << 1 << 1 << true << true << qint64(10) << qint64(15) << 0.01;
    }
    void csv()
    {
        QFETCH(qint64, records);
        QFETCH(int, period);
        QFETCH(int, format);
        QFETCH(bool, comma);
        QFETCH(bool, header);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(double, tolerance);
        const QString path = dir.filePath(QStringLiteral("csv.vorun"));
        QVERIFY(writeSyntheticRecording(path, records, 3, 0x07, qint16(period), 1700000000000));
        Attributes a;
        a.setTimeFormat(TimeFormat(format));
        a.decimalComma = comma;
        a.addHeader = header;
        a.startSec = start;
        a.convertLength = length;
        // Taken before the version, sample period and start time are set below, so the estimate
        // can't lean on them and has to get them from the recording.
        const OutputEstimate e = estimateOutput(path, a);
        QVERIFY(e.valid && !e.xlsx && !e.incomplete());

        // The estimate reads the header itself; the conversion needs it filled in.
        a.version = 2;
        // Must repeat the period and the start time given to writeSyntheticRecording above;
        // otherwise the written stamps, and with them the file size, would no longer match what
        // was estimated.
        a.samplePeriod = qint16(period);
        a.startTime = 1700000000000;
        const QString out = dir.filePath(QStringLiteral("csv.csv"));
        const ConvertResult r = convertRecording(path, out, a, nullptr);
        QVERIFY(r.ok);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        qint64 lines = 0;
        // Counts every line of the file, any header included, so e.rows has to include it as well.
        while (!f.atEnd()) {
            f.readLine();
            ++lines;
        }
        // The row count must be exact in every case, sampled or not; the tolerance loosens only
        // the byte size.
        QCOMPARE(e.rows, lines);
        if (tolerance == 0.0)
            QCOMPARE(e.bytes, f.size());
        else
            QVERIFY2(qAbs(double(e.bytes) / double(f.size()) - 1.0) < tolerance,
                     qPrintable(QStringLiteral("%1 estimated, %2 written").arg(e.bytes).arg(f.size())));
    }

    void xlsx_data()
    {
        QTest::addColumn<qint64>("records");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("sheetSize");
        QTest::addColumn<int>("maxSheets");
        // The sheets the data needs, before maxSheets cuts them. The test derives the written
        // count from it with qMin.
        QTest::addColumn<qint64>("sheets");
        // Seconds per averaged row, 0 for none. In the averaged case 4.9 ms covers 7 records, so
        // 20,001 records make about 2,857 rows. A sheet of 5 s gets about 1,020 of them, just over
        // the limit of 1000, so the first two time sheets take two sheets each and the last one
        // fits in one: five.
        QTest::addColumn<double>("average");
        QTest::addColumn<int>("rowLimit"); // 0: the format's
        QTest::newRow("one sheet") << qint64(5001) << 1 << 100 << 10 << qint64(1) << 0.0 << 0;
        // The last of the 30,001 records is stamped exactly 3 s. A row on a boundary still belongs
        // to the sheet before it, so the result is 3 sheets and not 4.
        QTest::newRow("a sheet per second") << qint64(30001) << 1 << 1 << 10 << qint64(3) << 0.0 << 0;
        QTest::newRow("more sheets than allowed") << qint64(30001) << 1 << 1 << 2 << qint64(3) << 0.0 << 0;
        // 1,100,001 rows in 110 s: the row limit splits the one time sheet.
        QTest::newRow("row limit") << qint64(1100001) << 1 << 200 << 10 << qint64(2) << 0.0 << 0;
        // 300 s in sheets of 110 s, 1,100,001 rows each where a sheet holds
        // 1,048,576 (scaled down: 3001 rows at 0.1 s, sheets of 1000): the
        // first two sheets of the boundaries need two sheets each.
        QTest::newRow("continuations") << qint64(3001) << 1000 << 110 << 10 << qint64(5) << 0.0 << 1000;
        // Needs the same five sheets as the case above: 1101 rows in two, 1100 in two, 800 in one.
        // Only 3 are allowed, so the estimate must still say 5 while the writer stops at 3.
        QTest::newRow("continuations past the limit") << qint64(3001) << 1000 << 110 << 3 << qint64(5) << 0.0 << 1000;
        // 400 s outlasts the 300 s recording, so only the row limit splits it: 3001 rows at up to
        // 1000 a sheet take 4.
        QTest::newRow("continuations, one sheet of boundaries") << qint64(3001) << 1000 << 400 << 10 << qint64(4) << 0.0 << 1000;
        // Rows of 7 records at 700 us: a row every 4.9 ms.
        QTest::newRow("continuations of averaged rows") << qint64(20001) << 7 << 5 << 10 << qint64(5) << 4.9e-3 << 1000;
        // Each row past a boundary starts a sheet, the last one too.
        QTest::newRow("rows slower than sheets") << qint64(12) << 32767 << 1 << 20 << qint64(12) << 0.0 << 0;
        // Records come 3.2767 s apart and a sheet covers 1 s, so each sheet gets a single row. The
        // limit of 5 rows is never reached and must not add sheets.
        QTest::newRow("rows slower than sheets, continuations") << qint64(12) << 32767 << 1 << 20 << qint64(12) << 0.0 << 5;
    }
    void xlsx()
    {
        QFETCH(qint64, records);
        QFETCH(int, period);
        QFETCH(int, sheetSize);
        QFETCH(int, maxSheets);
        QFETCH(qint64, sheets);
        QFETCH(double, average);
        QFETCH(int, rowLimit);
        const QString path = dir.filePath(QStringLiteral("x.vorun"));
        QVERIFY(writeSyntheticRecording(path, records, 1, 0x01, qint16(period), 0));
        Attributes a;
        a.format = OutputFormat::Xlsx;
        a.sheetSize = sheetSize;
        a.maxSheets = maxSheets;
        a.addCellNames = true;
        a.averageSeconds = average;
        const OutputEstimate e = estimateOutput(path, a, quint32(rowLimit));
        QVERIFY(e.valid && e.xlsx);
        // The count is one more than the averaged rows, with addCellNames on.
        QCOMPARE(e.rows, AveragingSink::rowsOf(records, average, qint16(period)) + 1);
        QCOMPARE(e.sheets, sheets);
        // Needing exactly maxSheets is still complete; only a need beyond it is reported as
        // incomplete.
        QCOMPARE(e.incomplete(), sheets > maxSheets);
        // What the writer makes, with the averaging stage in front of it
        // when asked for.
        a.samplePeriod = qint16(period);
        // writtenSheets feeds the records straight to the XLSX sink, so the averaged case builds
        // its own chain: runPass to rows, rows to sink, sink to book. Each stage is declared after
        // the one it feeds. The row limit is set without a check for 0 because the averaged case
        // in the table passes 1000.
        if (average > 0) {
            SimpleXlsx::CWorkbook book;
            book.setThreads(0);
            book.setRowLimit(quint32(rowLimit));
            XlsxSink sink(book, a);
            AveragingSink rows(sink, average, false);
            QFile in(path);
            PassContext ctx;
            QVERIFY(runPass(in, a, rows, nullptr, ctx).ok);
            // The writer stops at maxSheets while the estimate keeps the full need, so the smaller
            // of the two is what the book must hold.
            QCOMPARE(qint64(book.sheetCount()), qMin<qint64>(sheets, maxSheets));
        } else {
            QCOMPARE(writtenSheets(path, a, quint32(rowLimit)), qMin<qint64>(sheets, maxSheets));
        }
    }

    // Stamps that start long after the range's first boundaries: each row
    // ends a sheet of its own until the boundaries catch up, as the writer
    // does it.
    void lateStamps()
    {
        RecordingBuilder b;
        // A period of 1000 is 0.1 s, so 3001 records span 300 s.
        b.channels(0, 0).samplePeriod(1000).ramp(3001, 50.0);
        const QString path = dir.filePath(QStringLiteral("late.vorun"));
        QVERIFY(b.writeTo(path));
        Attributes a;
        a.format = OutputFormat::Xlsx;
        a.sheetSize = 10;
        // Far above the need, so the writer isn't cut short and its count can be compared with
        // e.sheets directly.
        a.maxSheets = 10000;
        const OutputEstimate e = estimateOutput(path, a, 50);
        const qint64 written = writtenSheets(path, a, 50);
        QCOMPARE(e.sheets, written);
        // 3001 rows at no more than 50 a sheet need at least 61 sheets. This keeps the comparison
        // above from passing on two equal but far too small counts.
        QVERIFY(written > 60);
    }

    void columns_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("average");
        // With means over 0.0021 s, 21 records of 100 us go into a row: 300,000 / 21 is 14,285.7,
        // and the unfinished last group counts as a row, which gives 14,286.
        QTest::addColumn<qint64>("rows");
        // Chunks of 4,096 rows: the last one is padded.
        QTest::newRow("mat") << "mat" << false << "\u2248 300000 rows, \u2248 9.72 MB" << 0.0 << qint64(300000);
        // Five chunks of 65,536 rows a column: the last one is padded.
        QTest::newRow("h5") << "h5" << false << "\u2248 300000 rows, \u2248 10.5 MB" << 0.0 << qint64(300000);
        // 300,000 rows of four 8-byte columns are 9.60 MB. The padding of the last chunk, which
        // brings the uncompressed case to 10.5 MB, is left out here.
        QTest::newRow("h5, compressed") << "h5" << true << "\u2248 300000 rows, \u2248 9.60 MB before compression"
                                        << 0.0 << qint64(300000);
        // Four chunks of 4,096 rows in each of ten columns, the last one
        // mostly padding.
        QTest::newRow("mat, means with extremes") << "mat" << false << "\u2248 14286 rows, \u2248 1.35 MB" << 0.0021
                                                  << qint64(14286);
        // 14,286 rows of ten 8-byte columns are 1.14 MB, and the expected size lies just above
        // that. Columns this short are therefore not counted as full chunks of 65,536 rows, which
        // would take 5.24 MB.
        QTest::newRow("h5, means with extremes") << "h5" << false << "\u2248 14286 rows, \u2248 1.18 MB" << 0.0021
                                                 << qint64(14286);
    }
    // MAT and HDF5 hold the doubles as stored: rows and size follow, to 2%.
    // Compressed columns are said as the size before compression.
    void columns()
    {
        QFETCH(QString, format);
        QFETCH(bool, compress);
        QFETCH(QString, text);
        QFETCH(double, average);
        QFETCH(qint64, rows);
        const QString path = dir.filePath(QStringLiteral("c.vorun"));
        QVERIFY(writeSyntheticRecording(path, 300000, 3, 0x07, 1, 0));
        Attributes a;
        // The format key doubles as the file suffix of the output further down.
        QVERIFY(formatOfKey(format, &a.format));
        a.compress = compress;
        a.averageSeconds = average;
        a.averageMinMax = average > 0;
        const OutputEstimate e = estimateOutput(path, a);
        QVERIFY(e.valid && e.columns && !e.xlsx && !e.incomplete());
        QCOMPARE(e.rows, rows);
        // The C locale writes numbers without group separators, hence "300000" in the expected
        // texts.
        QCOMPARE(estimateText(e, QLocale::c()), text);
        const QString out = dir.filePath(QStringLiteral("c.") + format);
        QVERIFY(convertRecording(path, out, a, nullptr).ok);
        const qint64 written = QFileInfo(out).size();
        const double ratio = double(e.bytes) / double(written);
        const QString sizes = QStringLiteral("%1 estimated, %2 written").arg(e.bytes).arg(written);
        // How far the data shrinks isn't predicted, so a compressed file only has to come out
        // smaller than the estimate. Uncompressed, the two must agree within 2% either way.
        if (compress)
            QVERIFY2(e.beforeCompression && written < e.bytes, qPrintable(sizes));
        else
            QVERIFY2(!e.beforeCompression && ratio > 0.98 && ratio < 1.02, qPrintable(sizes));
    }

    // Tells three outcomes apart: a file that doesn't exist gives an estimate that isn't valid,
    // while a start past the end and an empty range give valid ones, flagged pastEnd or empty and
    // both incomplete. Ten records last 1 ms, so a start at 100 s is far beyond them.
    void nothingToWrite()
    {
        Attributes a;
        QVERIFY(!estimateOutput(dir.filePath(QStringLiteral("none.vorun")), a).valid);
        const QString path = dir.filePath(QStringLiteral("short.vorun"));
        QVERIFY(writeSyntheticRecording(path, 10, 1, 0x01, 1, 0));
        a.startSec = 100;
        const OutputEstimate e = estimateOutput(path, a);
        QVERIFY(e.valid && e.pastEnd && e.incomplete());
        // The writers refuse a range without records; the estimate says so.
        a.startSec = 0;
        a.convertLength = 0;
        const OutputEstimate none = estimateOutput(path, a);
        QVERIFY(none.valid && none.empty && none.incomplete());
        QCOMPARE(estimateText(none, QLocale::c()), QStringLiteral("The range holds no records"));
    }

    // The counts are chosen for their plural forms. Russian uses the singular after 3,000,001 and
    // after 21, and another form after 3,000,005; Ukrainian has a form of its own for 22; English
    // needs only 1 against the rest. With one sheet allowed, the text says "only the first"
    // without a number.
    void text_data()
    {
        QTest::addColumn<bool>("xlsx");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("sheets");
        QTest::addColumn<qint64>("maxSheets");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("workbook, cut") << true << qint64(3000001) << qint64(0) << qint64(30) << qint64(10) << "en"
                                       << "≈ 3,000,001 rows in 30 sheets; only the first 10 will be written";
        QTest::newRow("workbook, one sheet") << true << qint64(1) << qint64(0) << qint64(1) << qint64(10) << "en"
                                             << "≈ 1 row in 1 sheet";
        QTest::newRow("workbook, one allowed") << true << qint64(21) << qint64(0) << qint64(2) << qint64(1) << "en"
                                               << "≈ 21 rows in 2 sheets; only the first will be written";
        QTest::newRow("CSV") << false << qint64(3000001) << qint64(104123456) << qint64(0) << qint64(0) << "en"
                             << "≈ 3,000,001 lines, ≈ 104 MB";
        QTest::newRow("CSV, small") << false << qint64(2) << qint64(999) << qint64(0) << qint64(0) << "en"
                                    << "≈ 2 lines, ≈ 999 B";
        QTest::newRow("CSV, Russian") << false << qint64(3000001) << qint64(1234567890) << qint64(0) << qint64(0) << "ru"
                                      << "≈ 3\u00A0000\u00A0001 строка, ≈ 1,23 ГБ";
        QTest::newRow("workbook, Russian") << true << qint64(3000005) << qint64(0) << qint64(21) << qint64(3) << "ru"
                                           << "≈ 3\u00A0000\u00A0005 строк на 21 листе; будут записаны только первые 3";
        QTest::newRow("workbook, Ukrainian") << true << qint64(22) << qint64(0) << qint64(2) << qint64(10) << "uk"
                                             << "≈ 22 рядки на 2 аркушах";
    }
    void text()
    {
        QFETCH(bool, xlsx);
        QFETCH(qint64, rows);
        QFETCH(qint64, bytes);
        QFETCH(qint64, sheets);
        QFETCH(qint64, maxSheets);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // Filled by hand, so no recording is needed and counts in the millions cost nothing.
        OutputEstimate e;
        e.valid = true;
        e.xlsx = xlsx;
        e.rows = rows;
        e.bytes = bytes;
        e.sheets = sheets;
        e.maxSheets = maxSheets;
        QTranslator translator;
        // English runs without a translator, so its singular and plural have to come out right
        // from the program's own texts.
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral("vorun-converter_") + language, QStringLiteral(VORUN_QM_DIR)));
            QCoreApplication::installTranslator(&translator);
        }
        // The locale is passed explicitly, so the machine's own settings don't affect the
        // separators: "3,000,001" for the United States, no-break spaces and a decimal comma for
        // Russian.
        const QLocale locale(language == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(language));
        const QString got = estimateText(e, locale);
        // Removed before the comparison, because QCOMPARE leaves the function on a mismatch. For
        // English nothing was installed and the call has no effect.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(got, expected);
    }

    // Units go up in steps of 1000 and sizes keep three significant digits, so the number of
    // decimals shrinks as the number grows: 1.23 kB, 12.3 MB.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bytes") << qint64(0) << "0 B";
        QTest::newRow("just below a kB") << qint64(999) << "999 B";
        // 999.6 kB would round to 1000 kB, so the unit has to be chosen after rounding, not
        // before.
        QTest::newRow("rounds up to the next unit") << qint64(999600) << "1.00 MB";
        QTest::newRow("two decimals") << qint64(1234) << "1.23 kB";
        QTest::newRow("one decimal") << qint64(12345678) << "12.3 MB";
        // There is no unit above TB here, so the number itself grows and gets a group separator.
        QTest::newRow("terabytes") << qint64(5000000000000000) << "5,000 TB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(sizeText(bytes, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
    }
};

// Creates a QCoreApplication, which installing translators needs, but no GUI.
QTEST_GUILESS_MAIN(TestEstimate)
#include "tst_estimate.moc"
