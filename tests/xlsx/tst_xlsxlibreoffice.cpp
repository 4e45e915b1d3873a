// LibreOffice opens our workbooks: each one goes through a headless
// conversion to CSV (every sheet), and the rows it sees are the rows
// written.

#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"
#include "recording/pass.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "export/timefield.h"
#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// One CSV line into fields ("" doubles a quote inside a quoted field).
QStringList csvFields(const QString &line)
{
    // A quote inside a field only switches the state, so quotes never reach the text unless
    // doubled: 1,"a""b",c gives the fields 1, a"b and c. An empty line gives one empty field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // This test has to come before the one for a single quote; otherwise the first quote
            // of a pair would close the field. The extra step of i skips the second quote.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; a line that ends in a comma gets an
    // empty last field.
    fields << field;
    return fields;
}

// A file that cannot be opened gives no rows, which the callers' row counts catch. Lines are split
// before quotes are looked at, so cells read this way must not hold line breaks.
QVector<QStringList> readCsv(const QString &path)
{
    QVector<QStringList> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &l : lines)
        rows << csvFields(l);
    return rows;
}

// LibreOffice prints 15 significant digits.
bool near(const QString &text, double v)
{
    // Rounding to 15 digits moves a value by at most 5e-15 of its size, and the tolerance is twice
    // that. For v = 0 the tolerance is zero too, so the text must parse to exactly 0; text that is
    // no number fails.
    bool ok = false;
    const double got = text.toDouble(&ok);
    return ok && std::fabs(got - v) <= 1e-14 * std::fabs(v);
}

} // namespace

class TestXlsxLibreOffice : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void roundTrip()
    {
        // 1: a recording over three sheets with the names row, relative time.
        RecordingBuilder b;
        // Version, sample period and start time are repeated in the options below and must stay
        // the same in both places.
        b.version(2).channels(3, 0x07).samplePeriod(1000).startTime(36000000);
        QVector<QVector<double>> records;
        for (int i = 0; i < 250; ++i) {
            // 250 records from 0 to 24.9 s. The columns differ widely in size, up to about 1000 in
            // one and down to 1e-7 in another, so lost digits show in any of them.
            records << QVector<double>{i / 10.0, std::sin(i) * 1e3, 1.0 / (i + 1), -i * 1e-7};
            b.record(records.last()[0], {records.last()[1], records.last()[2], records.last()[3]});
        }
        const QString recording = dir.filePath(QStringLiteral("lo.vorun"));
        QVERIFY(b.writeTo(recording));
        Attributes options;
        options.format = OutputFormat::Xlsx;
        options.sheetSize = 10;
        options.addCellNames = true;
        options.version = 2;
        options.samplePeriod = 1000;
        options.startTime = 36000000;
        // Save runs only after the pass succeeded, and a failure of either gives false. Book, sink
        // and pass state are new for every call, so nothing carries over between workbooks.
        auto convert = [&](const Attributes &a, const QString &out) {
            SimpleXlsx::CWorkbook book;
            vorun::XlsxSink sink(book, a);
            vorun::PassContext state;
            QFile in(recording);
            return vorun::runPass(in, a, sink, nullptr, state).ok && book.Save(QFile::encodeName(out).toStdString());
        };
        QVERIFY(convert(options, dir.filePath(QStringLiteral("relative.xlsx"))));
        // 2: absolute time, text cells.
        Attributes absolute = options;
        absolute.setTimeFormat(TimeFormat::Absolute);
        // 100 s covers the whole 24.9 s, so this workbook has a single sheet: the names row and
        // 250 records.
        absolute.sheetSize = 100;
        QVERIFY(convert(absolute, dir.filePath(QStringLiteral("absolute.xlsx"))));
        // 3: what the layer must escape or cannot hold.
        {
            SimpleXlsx::CWorkbook book;
            SimpleXlsx::CWorksheet *s = book.CreateSheet(L"odd");
            s->BeginRow(0);
            // CE BC is the UTF-8 form of U+03BC. XML 1.0 has no way to hold the character 01, and
            // U+FFFD is expected in its place below.
            s->AddCell("a&b<c>\"d\" \xCE\xBC\x01", 0);
            s->AddCell(" lead", 0);
            s->AddCell(std::numeric_limits<double>::quiet_NaN(), 0);
            s->AddCell(std::numeric_limits<double>::infinity(), 0);
            s->AddCell(1.7976931348623157e308, 0);
            s->AddCell(-1.5e-300, 0);
            s->EndRow();
            QVERIFY(book.Save(QFile::encodeName(dir.filePath(QStringLiteral("odd.xlsx"))).toStdString()));
        }

        const QString out = dir.filePath(QStringLiteral("csv"));
        QProcess lo;
        lo.setProcessChannelMode(QProcess::MergedChannels);
        lo.start(QStringLiteral(VORUN_SOFFICE),
                 {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                  QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                  // UTF-8, all sheets, full precision
                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                  QStringLiteral("--outdir"), out, dir.filePath(QStringLiteral("relative.xlsx")),
                  dir.filePath(QStringLiteral("absolute.xlsx")), dir.filePath(QStringLiteral("odd.xlsx"))});
        // The wait also fails when the program could not be started at all. The limit is 400 s for
        // all three workbooks.
        QVERIFY2(lo.waitForFinished(400000), "LibreOffice did not finish");
        const QString log = QString::fromLocal8Bit(lo.readAll());
        QVERIFY2(lo.exitStatus() == QProcess::NormalExit && lo.exitCode() == 0, qPrintable(log));

        // The whole list is compared, so a missing sheet and an unexpected one both fail. The
        // names are workbook, then sheet title.
        QStringList files = QDir(out).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{"absolute-0s-100s.csv", "odd-odd.csv", "relative-0s-10s.csv",
                                     "relative-10s-20s.csv", "relative-20s-30s.csv"}));

        // Counts records across the three files and also tells which file is being read: it is 0,
        // 102 and 202 at their starts.
        int next = 0;
        for (const char *name : {"relative-0s-10s.csv", "relative-10s-20s.csv", "relative-20s-30s.csv"}) {
            QVector<QStringList> rows = readCsv(QDir(out).filePath(QString::fromLatin1(name)));
            // Only the first sheet has the names row. It is taken off so that the rows left match
            // the records one to one.
            if (next == 0) {
                QCOMPARE(rows.value(0), (QStringList{"Time, sec", QStringLiteral("#0, %1A").arg(QChar(0x03BC)), "#1, V", "#2, V"}));
                rows.removeFirst();
            }
            // A sheet keeps the first record past its end: 0 to 10.1 s is 102 rows, 10.2 to 20.1 s
            // is 100, and 20.2 to 24.9 s is 48.
            QCOMPARE(rows.size(), next == 0 ? 102 : next == 102 ? 100 : 48);
            for (const QStringList &row : rows) {
                QCOMPARE(row.size(), 4);
                for (int k = 0; k < 4; ++k)
                    QVERIFY2(near(row[k], records[next][k]), qPrintable(row.join(',')));
                ++next;
            }
        }
        QCOMPARE(next, records.size());

        // The names row comes first, so record i is in row i + 1. Only the time column is compared
        // here; relative.xlsx covers the values.
        const QVector<QStringList> abs = readCsv(QDir(out).filePath(QStringLiteral("absolute-0s-100s.csv")));
        QCOMPARE(abs.size(), 1 + records.size());
        const QDateTime base = QDateTime::fromMSecsSinceEpoch(36000000, Qt::UTC);
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(abs[i + 1].value(0), vorun::addTimeField(records[i][0], base, 1000));

        const QVector<QStringList> odd = readCsv(QDir(out).filePath(QStringLiteral("odd-odd.csv")));
        QCOMPARE(odd.size(), 1);
        QCOMPARE(odd[0].mid(0, 4), (QStringList{QStringLiteral("a&b<c>\"d\" %1%2").arg(QChar(0x03BC)).arg(QChar(0xFFFD)),
                                                " lead", "#NUM!", "#NUM!"}));
        QVERIFY2(near(odd[0].value(4), 1.7976931348623157e308) || odd[0].value(4) == QLatin1String("1.79769313486232E+308"),
                 qPrintable(odd[0].value(4)));
        QVERIFY2(near(odd[0].value(5), -1.5e-300), qPrintable(odd[0].value(5)));
    }
};

QTEST_GUILESS_MAIN(TestXlsxLibreOffice)
#include "tst_xlsxlibreoffice.moc"
