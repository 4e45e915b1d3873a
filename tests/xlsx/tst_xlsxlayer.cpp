// The SimpleXlsx layer: the exact XML of every part, numbers and text as
// the sheet data holds them, the package's ZIP records, the save callback,
// and saves that fail without leaving anything behind.

#include "export/xlsx/parts.h"
#include "export/xlsx/rowdeflate.h"
#include "export/xlsx/sheetxml.h"
#include "export/xlsx/workbook.h"
#include "export/xlsx/xmltext.h"
#include "system/cpus.h"
#include "tests/xlsx/xlsxtestutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace SimpleXlsx;

namespace {

// The expected parts start with this text, newline included, and they are compared whole, so a
// change of a single byte in the declaration fails the rows that hold a full part.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The string is built from the buffer and what writeNumber returns, so no closing null is counted
// on. The 64 bytes leave ample room: -1.7976931348623157E+308, as long as a shortest round-trip
// double gets, takes 24 characters. Tests of whole sheets also call this, to state the values they
// expect in the same form.
std::string number(double v)
{
    char text[64];
    return std::string(text, detail::writeNumber(text, v));
}

// Columns count from 0 here, so 0 is A. The widest name a sheet can hold, XFD, has three letters
// and fits the buffer with room to spare.
std::string column(std::uint32_t c)
{
    char text[8];
    return std::string(text, detail::writeColumn(text, c));
}

// A cell log as the worksheets write it.
struct Log {
    std::vector<unsigned char> ops;
    void op(detail::Op o) { ops.push_back(o); }
    void value(double v)
    {
        const auto *b = reinterpret_cast<const unsigned char *>(&v);
        ops.insert(ops.end(), b, b + 8);
    }
    void numbers(const std::vector<double> &v)
    {
        for (std::size_t at = 0; at < v.size(); at += 255) {
            const std::size_t k = std::min<std::size_t>(255, v.size() - at);
            op(detail::OpNumbers);
            ops.push_back(static_cast<unsigned char>(k));
            for (std::size_t i = 0; i < k; ++i)
                value(v[at + i]);
        }
    }
};

std::string rendered(const Log &log, detail::RenderState start)
{
    std::string xml;
    char buffer[4096];
    detail::XmlOut out(buffer, sizeof buffer,
                       [](void *ctx, const char *d, std::size_t n) { static_cast<std::string *>(ctx)->append(d, n); },
                       &xml);
    detail::renderRows(log.ops.data(), log.ops.data() + log.ops.size(), start, out);
    out.flush();
    return xml;
}

// Raw deflate data inflated; the piece ends without the final block, so
// one (fixed codes, only the end) is added.
std::string inflated(const detail::ByteBuffer &z, bool *ok)
{
    std::vector<unsigned char> in(z.data(), z.data() + z.size());
    in.push_back(0x03);
    in.push_back(0x00);
    z_stream s{};
    *ok = inflateInit2(&s, -15) == Z_OK;
    std::string out;
    std::vector<char> chunk(1 << 16);
    s.next_in = in.data();
    s.avail_in = uInt(in.size());
    int r = Z_OK;
    while (*ok && r == Z_OK) {
        s.next_out = reinterpret_cast<Bytef *>(chunk.data());
        s.avail_out = uInt(chunk.size());
        r = inflate(&s, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - s.avail_out);
    }
    *ok = *ok && r == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return out;
}

// Builds a whole sheet part around rows and dimension, which go in as they are and so must already
// be escaped. The text has tabSelected set, so it fits the first sheet of a workbook and no later
// one. With cols left empty, no cols element appears at all; otherwise it stands between
// sheetFormatPr and sheetData, the place the format gives it.
QString sheetXmlFor(const QByteArray &rows, const char *dimension, const QByteArray &cols = QByteArray())
{
    return QString::fromUtf8(QByteArray(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                             "\"><dimension ref=\"" + dimension +
                             "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                             "<sheetFormatPr defaultRowHeight=\"15\"/>" + cols + "<sheetData>" + rows +
                             "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                             "header=\"0.3\" footer=\"0.3\"/></worksheet>");
}

// Filled by recordCall, one entry in each vector per call, and shared by several tests. A test
// that reads one of them has to clear it before its save, or it would see the calls of an earlier
// test. There is no lock, which fits calls that come on the saving thread, as callback() checks.
std::vector<double> g_calls;
std::vector<std::thread::id> g_threads;
void recordCall(double f)
{
    g_calls.push_back(f);
    g_threads.push_back(std::this_thread::get_id());
}

// Threads of this process.
int threadCount()
{
    // Linux lists one folder per thread under /proc/self/task, the calling thread included, so a
    // process with a single thread gives 1.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestXlsxLayer : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Save takes the file name as a std::string of bytes, so the name is put into the encoding the
    // file system uses rather than plain UTF-8.
    std::string path(const char *name) { return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString(); }

private Q_SLOTS:
    // First, while the process has no workers yet: workbooks made by a
    // thread pinned to two CPUs start two workers between them, once.
    void workersFollowTheMask()
    {
        // Pid 0 means the calling thread, and a new thread inherits this mask. The CPUs picked
        // below have to come from it.
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        // The test expects exactly two workers, which a machine or container with one usable CPU
        // could not show, so both counts have to reach two.
        if (CPU_COUNT(&all) < 2 || vorun::usableCpus() < 2)
            QSKIP("needs two CPUs");
        cpu_set_t two;
        CPU_ZERO(&two);
        // Takes the first two CPUs present in the mask, whatever their numbers: a mask of 2, 3 and
        // 6 gives 2 and 3. Taking 0 and 1 outright could name CPUs this process may not use.
        for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &two);
                ++n;
            }
        // Counted before the pinned thread exists, which is why the expected growth below has one
        // more than the two workers.
        const int before = threadCount();
        std::vector<int> after;
        // Failures inside the thread just return. That leaves fewer than five entries in after,
        // and the size check reports it once the thread is joined; until then the main thread does
        // not touch after.
        std::thread pinned([&] {
            if (sched_setaffinity(0, sizeof two, &two) != 0)
                return;
            // setThreads is not called, so the workbook picks the number of workers itself. The
            // count is taken after the inner block ends, when the book is destroyed, so threads
            // still there belong to no single workbook.
            for (int k = 0; k < 5; ++k) {
                {
                    CWorkbook book;
                    CWorksheet *sheet = book.CreateSheet(L"S");
                    for (int i = 0; i < 100000; ++i) {
                        sheet->BeginRow(0);
                        sheet->AddCell(double(i), 0);
                        sheet->EndRow();
                    }
                    if (!book.Save(path("pinned.xlsx")))
                        return;
                }
                // The workers stay for the next workbook.
                after.push_back(threadCount());
            }
        });
        pinned.join();
        QCOMPARE(int(after.size()), 5);
        // With one thread before, the pinned thread and two workers make four, a difference of 3.
        QCOMPARE(after.front() - before, 2 + 1); // the pinned thread itself
        // Equal first and last counts over five workbooks show that later ones use the workers
        // already running. Starting new ones for each workbook would push the last count up.
        QCOMPARE(after.back(), after.front());
    }

    void fixedParts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const std::string d = kDecl;
        // The argument is the number of sheets. Each gets its own Override, numbered from 1,
        // between the workbook and the styles; the other entries do not depend on it.
        QTest::newRow("[Content_Types].xml")
            << QString::fromStdString(detail::contentTypesXml(2))
            << QString::fromStdString(
                   d + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                       "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                       "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                       "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                       "</Types>");
        QTest::newRow("_rels/.rels")
            << QString::fromStdString(detail::rootRelsXml())
            << QString::fromStdString(
                   d + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>");
        // The count of sheets stands in two places that have to agree: the i4 value and the size
        // of the TitlesOfParts vector. The size of the HeadingPairs vector is 2 for another
        // reason: it holds one label and one count. The second title checks that names are escaped
        // as element text.
        QTest::newRow("docProps/app.xml")
            << QString::fromStdString(detail::appXml({"0s-100s", "R&D <1>"}))
            << QString::fromStdString(
                   d + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                       "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                       "<Application>VORUN converter</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
                       "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
                       "<vt:variant><vt:i4>2</vt:i4></vt:variant></vt:vector></HeadingPairs>"
                       "<TitlesOfParts><vt:vector size=\"2\" baseType=\"lpstr\"><vt:lpstr>0s-100s</vt:lpstr><vt:lpstr>R&amp;D &lt;1&gt;</vt:lpstr></vt:vector></TitlesOfParts>"
                       "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged></Properties>");
        // Both core.xml rows share this head and the times below, so they differ in the author
        // alone. The time is an argument of coreXml, which keeps the expected text the same on
        // every run.
        const std::string coreHead =
            d + "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
        const std::string coreTimes =
            "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-01-31T12:00:00Z</dcterms:created>"
            "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2026-01-31T12:00:00Z</dcterms:modified></cp:coreProperties>";
        // An empty author does not give empty elements: both the creator and the last modifier
        // read Unknown.
        QTest::newRow("docProps/core.xml, no author")
            << QString::fromStdString(detail::coreXml("", "2026-01-31T12:00:00Z"))
            << QString::fromStdString(coreHead + "<dc:creator>Unknown</dc:creator><cp:lastModifiedBy>Unknown</cp:lastModifiedBy>" + coreTimes);
        QTest::newRow("docProps/core.xml, author")
            << QString::fromStdString(detail::coreXml("Lab & Co", "2026-01-31T12:00:00Z"))
            << QString::fromStdString(coreHead + "<dc:creator>Lab &amp; Co</dc:creator><cp:lastModifiedBy>Lab &amp; Co</cp:lastModifiedBy>" + coreTimes);
        // Sheet names are attribute values here, so the quote has to become &quot;, which element
        // text does not need. Each r:id must match the id the next row expects in the workbook's
        // relationships, or a reader could not find the sheet.
        QTest::newRow("xl/workbook.xml")
            << QString::fromStdString(detail::workbookXml({"0s-100s", "a\"b&c"}))
            << QString::fromStdString(
                   d + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><workbookPr/><bookViews>"
                       "<workbookView xWindow=\"0\" yWindow=\"0\" windowWidth=\"16384\" windowHeight=\"8192\"/></bookViews><sheets>"
                       "<sheet name=\"0s-100s\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"a&quot;b&amp;c\" sheetId=\"2\" r:id=\"rId2\"/>"
                       "</sheets></workbook>");
        // Sheets take rId1 to rIdN in order and the styles take the id after them, rId3 for two
        // sheets. The styles id therefore moves with the number of sheets.
        QTest::newRow("xl/_rels/workbook.xml.rels")
            << QString::fromStdString(detail::workbookRelsXml(2))
            << QString::fromStdString(
                   d + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                       "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                       "</Relationships>");
        // A cell's s attribute is an index into cellXfs: 0 is the plain format and 1 the date and
        // time format, tied to its numFmt by the id 164. Changing the order of the two xf elements
        // would restyle cells already written with s="1".
        QTest::newRow("xl/styles.xml")
            << QString::fromStdString(detail::stylesXml())
            << QString::fromStdString(
                   d + "<styleSheet xmlns=\"" + kMain + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                       "formatCode=\"yyyy-mm-dd hh:mm:ss.000\"/></numFmts><fonts count=\"1\"><font><sz val=\"11\"/><color rgb=\"FF000000\"/>"
                       "<name val=\"Calibri\"/><family val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                       "<fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
                       "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                       "</cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                       "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
                       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/>"
                       "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
        // With 28 columns the last is AB: A to Z are 26, AA is the 27th and AB the 28th. The row
        // is the last one a sheet can have. The flag false drops tabSelected. Head and foot join
        // right at sheetData, so putting them together without rows gives a complete part.
        QTest::newRow("sheet head, second sheet")
            << QString::fromStdString(detail::sheetHead(false, 28, 1048576) + detail::sheetFoot())
            << QString::fromStdString(
                   d + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><dimension ref=\"A1:AB1048576\"/>"
                       "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><sheetData>"
                       "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>");
    }
    void fixedParts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        // The sign of zero is kept. Without it the bit comparison in numbersRoundTrip would fail
        // for this value.
        QTest::newRow("negative zero") << -0.0 << "-0";
        QTest::newRow("integer") << 100.0 << "100";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("negative") << -2.55 << "-2.55";
        // Cutting this to fewer digits would give 0.3, which is a different double.
        QTest::newRow("17 digits") << 0.30000000000000004 << "0.30000000000000004";
        // Exponents have a capital E and no leading zero: E-5, not E-05 as printf would write it.
        QTest::newRow("small") << 1e-5 << "1E-5";
        QTest::newRow("tiny") << 1.2345e-300 << "1.2345E-300";
        QTest::newRow("large") << 1e21 << "1E+21";
        QTest::newRow("max") << std::numeric_limits<double>::max() << "1.7976931348623157E+308";
        // The smallest double is about 4.94E-324, but one digit is enough to read it back, so the
        // shortest text is 5E-324.
        QTest::newRow("denormal") << std::numeric_limits<double>::denorm_min() << "5E-324";
        QTest::newRow("time stamp") << 1.0001 << "1.0001";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(number(value)), text);
    }

    // Every finite double reads back as itself, whatever the locale says,
    // and its text is to_chars' (the shorter of the fixed and the
    // scientific form, fixed on a tie; whole numbers in fixed form exact)
    // with the exponent as spreadsheets write it: for random bit patterns,
    // short decimals at every scale (where the forms are close in length)
    // and whole numbers up to 2^63.
    void numbersRoundTrip()
    {
        auto reference = [](double v) {
            char text[64];
            std::string t(text, std::to_chars(text, text + sizeof text, v).ptr);
            const std::size_t e = t.find('e');
            if (e == std::string::npos)
                return t;
            std::size_t digits = e + 2;
            while (digits + 1 < t.size() && t[digits] == '0')
                t.erase(digits, 1);
            t[e] = 'E';
            return t;
        };
        QRandomGenerator rng(42);
        auto check = [&](double v) {
            if (!std::isfinite(v))
                return true;
            const std::string t = number(v);
            const double back = std::strtod(t.c_str(), nullptr);
            if (std::memcmp(&back, &v, 8) != 0 || t != reference(v)) {
                qWarning("%s, to_chars %s", t.c_str(), reference(v).c_str());
                return false;
            }
            return true;
        };
        for (int i = 0; i < 300000; ++i) {
            const quint64 bits = rng.generate64();
            double v;
            std::memcpy(&v, &bits, 8);
            QVERIFY(check(v));
            const std::string decimal = std::to_string(rng.bounded(1, 1000000)) + "e" +
                                        std::to_string(int(rng.bounded(0, 660)) - 330);
            QVERIFY(check(std::strtod(decimal.c_str(), nullptr)));
            QVERIFY(check(-double(rng.generate64() >> rng.bounded(1, 64))));
            QVERIFY(check(double(rng.bounded(1, 100000)) * std::pow(10.0, int(rng.bounded(0, 24)))));
        }
    }

    // Rows of numbers deflated as they are rendered inflate to the XML
    // renderRows writes, with its CRC and length: copies of markup and of
    // fields of the row before (within and past the tracked columns, the
    // window and the longest copy), error cells, styles, heights, row
    // numbers that gain a digit (in the rows' and the cells' references),
    // the last rows a sheet holds, a piece that starts inside a row (after
    // a names row's chunk, or a row longer than a chunk), blocks after
    // blocks.
    void rowsDeflatedAsRendered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cells");
        QTest::addColumn<uint>("startRow");
        QTest::addColumn<uint>("startCol");
        QTest::newRow("recording") << 0 << 20000 << 4 << 0u << 0u;
        QTest::newRow("rows past 9, 99, 999") << 0 << 1100 << 3 << 0u << 0u;
        QTest::newRow("row numbers gain digits") << 0 << 30 << 3 << 9985u << 0u;
        QTest::newRow("last rows of a sheet") << 0 << 40 << 5 << 1048536u << 0u;
        QTest::newRow("after a names row") << 0 << 300 << 4 << 1u << 0u;
        QTest::newRow("inside a row") << 0 << 50 << 30 << 99u << 700u;
        QTest::newRow("wide rows") << 0 << 40 << 2500 << 7u << 0u; // past the window and ZZ
        QTest::newRow("repeated values") << 1 << 3000 << 20 << 0u << 0u;
        QTest::newRow("errors and styles") << 2 << 3000 << 6 << 100u << 0u;
        QTest::newRow("heights") << 3 << 500 << 2 << 0u << 0u;
        QTest::newRow("no rows") << 0 << 0 << 0 << 0u << 0u;
    }
    void rowsDeflatedAsRendered()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(int, cells);
        QFETCH(uint, startRow);
        QFETCH(uint, startCol);
        QRandomGenerator rng(7);
        Log log;
        if (startCol) // the rest of the row begun last
            log.numbers({0.5, -2.0});
        for (int r = 0; r < rows; ++r) {
            if (startCol)
                log.op(detail::OpRowEnd);
            if (kind == 3) {
                log.op(detail::OpRowHeight);
                log.value(r % 3 ? 12.75 + r : -1.0);
            } else {
                log.op(detail::OpRow);
            }
            std::vector<double> v(static_cast<std::size_t>(cells));
            for (int c = 0; c < cells; ++c) {
                const double x = kind == 1 ? double(rng.bounded(3)) * 0.125 : (rng.generateDouble() - 0.5) * std::pow(10.0, c % 7 - 3);
                v[std::size_t(c)] = c == 0 ? (startRow + r) * 1e-4 : x;
            }
            if (kind == 2) {
                for (int c = 0; c < cells; ++c) {
                    log.op(detail::OpStyledNumber);
                    log.ops.push_back(static_cast<unsigned char>(c % 3 == 0 ? 1 : c % 3 == 1 ? 0 : 200));
                    log.value(c == 4 ? std::nan("") : c == 5 && r % 2 ? -std::numeric_limits<double>::infinity() : v[std::size_t(c)]);
                }
                log.op(detail::OpNumber);
                log.value(r % 5 ? std::nan("") : 1.5);
                log.numbers(std::vector<double>(40, std::nan(""))); // markup longer than one copy
            } else {
                log.numbers(v);
            }
            if (!startCol)
                log.op(detail::OpRowEnd);
        }
        QVERIFY(detail::deflatesAsRendered(log.ops.data(), log.ops.data() + log.ops.size()));
        detail::RenderState start;
        start.row = startRow;
        start.col = startCol;
        const std::string want = rendered(log, start);
        if (startCol) // the cells carry the columns after those before the piece
            QVERIFY(want.find("<c r=\"" + column(startCol) + std::to_string(startRow) + "\"><v>0.5</v></c><c r=\"" +
                              column(startCol + 1) + std::to_string(startRow) + "\"><v>-2</v></c>") == 0);
        if (rows) { // and the last row's last cell its reference
            const std::string last = "<c r=\"" + column(std::uint32_t(cells) - 1 + (kind == 2 ? 41 : 0)) +
                                     std::to_string(startRow + std::uint32_t(rows)) + "\"";
            QVERIFY2(want.find(last, want.rfind("<row r=")) != std::string::npos, last.c_str());
        }
        detail::RowDeflater deflater;
        detail::ByteBuffer z;
        std::uint32_t crc = 0;
        std::uint64_t bytes = 0;
        QVERIFY(deflater.deflate(log.ops.data(), log.ops.data() + log.ops.size(), start, z, crc, bytes));
        bool ok = false;
        const std::string got = inflated(z, &ok);
        QVERIFY(ok);
        QVERIFY(got == want);
        QCOMPARE(bytes, std::uint64_t(want.size()));
        QCOMPARE(crc, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(want.data()), uInt(want.size()))));
        if (kind == 0 && rows >= 20000) // the copies do their part
            QVERIFY(z.size() < want.size() / 3);
        // The same deflater again gives the same bytes: nothing carries over.
        detail::ByteBuffer again;
        QVERIFY(deflater.deflate(log.ops.data(), log.ops.data() + log.ops.size(), start, again, crc, bytes));
        QVERIFY(again.size() == z.size() && std::memcmp(again.data(), z.data(), z.size()) == 0);
    }

    void textIsSearched()
    {
        Log log;
        log.op(detail::OpRow);
        log.op(detail::OpText);
        const std::uint32_t n = 1;
        log.ops.insert(log.ops.end(), reinterpret_cast<const unsigned char *>(&n), reinterpret_cast<const unsigned char *>(&n) + 4);
        log.ops.push_back('x');
        log.op(detail::OpRowEnd);
        QVERIFY(!detail::deflatesAsRendered(log.ops.data(), log.ops.data() + log.ops.size()));
    }

    void escaping_data()
    {
        // The texts are byte arrays because some hold nulls or broken UTF-8, which a QString would
        // already have changed before escaped() saw them.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("attribute");
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("markup") << QByteArray("a&b<c>\"d'") << false << QByteArray("a&amp;b&lt;c&gt;\"d'");
        // An XML parser turns a raw tab in an attribute into a space, so it has to be written as a
        // character reference. In attributes the quote is escaped too, while the row above keeps
        // both kinds of quote as they are.
        QTest::newRow("attribute") << QByteArray("a\"b\tc") << true << QByteArray("a&quot;b&#9;c");
        // Parsers read CR LF as a single LF. The CR survives only as a reference, and the LF can
        // stay raw in element text.
        QTest::newRow("line ends") << QByteArray("a\r\nb") << false << QByteArray("a&#13;\nb");
        // XML 1.0 has no way to write these control characters, so U+FFFD stands in for each. The
        // literal is split after \x01 because a hex escape takes as many hex digits as follow, and
        // the b is one.
        QTest::newRow("controls") << QByteArray("a\x01" "b\x1f" "c", 5) << false << QByteArray("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
        // The length is given because a constructor that looks for the closing null would stop
        // after the a.
        QTest::newRow("nul") << QByteArray("a\0b", 3) << false << QByteArray("a\xEF\xBF\xBD" "b");
        QTest::newRow("valid UTF-8") << QByteArray("\xCE\xBC\xE2\x82\xAC\xF0\x9F\x98\x80") << false
                                     << QByteArray("\xCE\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
        QTest::newRow("bad lead") << QByteArray("x\xFFy") << false << QByteArray("x\xEF\xBF\xBDy");
        // Broken input is replaced byte by byte, not once per sequence: the two bytes left of a
        // three-byte character give two U+FFFD.
        QTest::newRow("cut sequence") << QByteArray("x\xE2\x82") << false << QByteArray("x\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
        // These three bytes would stand for U+D800, a surrogate, which UTF-8 does not allow. Each
        // byte is replaced on its own, as above.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
        // Well-formed UTF-8, yet U+FFFE is not a character XML 1.0 accepts, so its three bytes are
        // replaced like a broken sequence.
        QTest::newRow("U+FFFE") << QByteArray("\xEF\xBF\xBE") << false << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
        // The result is five times as long as the input, 25000 bytes for 5000, so room measured by
        // the input's length would not be enough.
        QTest::newRow("long") << QByteArray(5000, '&') << false << QByteArray(5000, '&').replace("&", "&amp;");
    }
    void escaping()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, attribute);
        QFETCH(QByteArray, xml);
        QCOMPARE(QByteArray::fromStdString(detail::escaped(text.toStdString(), attribute)), xml);
    }

    // The indices are those where a carry happens. There are 26 names of one letter (0 to 25) and
    // 676 of two (26 to 701), so 702 is the first with three. XFD is column 24 * 676 + 6 * 26 + 4
    // = 16384 counted from 1, so the last check holds only while kMaxColumns is 16384.
    void columns()
    {
        QCOMPARE(column(0), std::string("A"));
        QCOMPARE(column(25), std::string("Z"));
        QCOMPARE(column(26), std::string("AA"));
        QCOMPARE(column(701), std::string("ZZ"));
        QCOMPARE(column(702), std::string("AAA"));
        QCOMPARE(column(kMaxColumns - 1), std::string("XFD"));
    }

    // A few rows of every kind, as the sheet part holds them.
    void sheetXml()
    {
        const std::string file = path("rows.xlsx");
        {
            CWorkbook book;
            book.setThreads(0);
            CWorksheet *s = book.CreateSheet(L"Data");
            s->BeginRow(0);
            s->AddCell(1.5, 0);
            s->AddCell("a&b<c>", 0);
            s->AddCell(-0.1, 0);
            s->EndRow();
            s->BeginRow(20.5);
            s->AddCell(std::nan(""), 0);
            s->AddCell(-std::numeric_limits<double>::infinity(), 0);
            s->AddCell(" lead", 0);
            s->AddCell("", 0);
            s->EndRow();
            s->AddCell(1e-5, 0); // a cell outside a row starts one
            s->AddCell(123456789.0, 0);
            s->AddCell(45244.925926, kDateTimeStyle);
            s->AddCell(std::nan(""), kDateTimeStyle);
            s->AddCell(7.0, 99); // no such style: the default
            s->BeginRow(0);
            const double few[] = {2.5, std::nan(""), std::numeric_limits<double>::infinity()};
            s->AddNumbers(few, 3);
            s->AddCell("x", 0); // the row goes on after a run of numbers
            std::vector<double> many(300); // more than one op of the log
            for (std::size_t k = 0; k < many.size(); ++k)
                many[k] = double(k);
            s->AddNumbers(many.data(), std::uint32_t(many.size()));
            const double pair[] = {0.25, -8.0};
            s->AddRow(pair, 2); // ends the open row first
            s->AddRow(pair + 1, 1);
            s->SetColumnWidth(2, 24);
            s->SetColumnWidth(0, 10);
            s->SetColumnWidth(2, 24.5); // the last width holds
            QVERIFY(book.Save(file)); // the open row is closed
        }
        QByteArray manyXml;
        for (int k = 0; k < 300; ++k)
            manyXml += "<c r=\"" + QByteArray::fromStdString(column(std::uint32_t(k) + 4)) + "4\"><v>" +
                       QByteArray::number(k) + "</v></c>";
        bool found = false, crc = false;
        const QByteArray xml = zipEntry(QString::fromStdString(file), QStringLiteral("xl/worksheets/sheet1.xml"), &found, &crc);
        QVERIFY(found && crc);
        QCOMPARE(QString::fromUtf8(xml),
                 sheetXmlFor("<row r=\"1\"><c r=\"A1\"><v>1.5</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>a&amp;b&lt;c&gt;</t></is></c>"
                             "<c r=\"C1\"><v>-0.1</v></c></row>"
                             "<row r=\"2\" ht=\"20.5\" customHeight=\"1\"><c r=\"A2\" t=\"e\"><v>#NUM!</v></c>"
                             "<c r=\"B2\" t=\"e\"><v>#NUM!</v></c><c r=\"C2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> lead</t></is></c>"
                             "<c r=\"D2\" t=\"inlineStr\"><is><t></t></is></c></row>"
                             "<row r=\"3\"><c r=\"A3\"><v>1E-5</v></c><c r=\"B3\"><v>123456789</v></c>"
                             "<c r=\"C3\" s=\"1\"><v>45244.925926</v></c><c r=\"D3\" s=\"1\" t=\"e\"><v>#NUM!</v></c>"
                             "<c r=\"E3\"><v>7</v></c></row>"
                             "<row r=\"4\"><c r=\"A4\"><v>2.5</v></c><c r=\"B4\" t=\"e\"><v>#NUM!</v></c><c r=\"C4\" t=\"e\"><v>#NUM!</v></c>"
                             "<c r=\"D4\" t=\"inlineStr\"><is><t>x</t></is></c>" + manyXml + "</row>"
                             "<row r=\"5\"><c r=\"A5\"><v>0.25</v></c><c r=\"B5\"><v>-8</v></c></row>"
                             "<row r=\"6\"><c r=\"A6\"><v>-8</v></c></row>",
                             "A1:KR6",
                             "<cols><col min=\"1\" max=\"1\" width=\"10\" customWidth=\"1\"/>"
                             "<col min=\"3\" max=\"3\" width=\"24.5\" customWidth=\"1\"/></cols>"));
    }

    // With no cells the dimension is the single cell A1 and sheetData is empty but present.
    // Reading the file back shows that such a workbook still opens and keeps its title.
    void emptySheet()
    {
        const std::string file = path("empty.xlsx");
        {
            CWorkbook book;
            book.CreateSheet(L"Empty");
            QVERIFY(book.Save(file));
        }
        QCOMPARE(QString::fromUtf8(zipEntry(QString::fromStdString(file), QStringLiteral("xl/worksheets/sheet1.xml"))),
                 sheetXmlFor("", "A1"));
        const Readback r = readBack(QString::fromStdString(file));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.titles, QStringList{QStringLiteral("Empty")});
    }

    // Many chunks rendered on worker threads give the same bytes as one
    // thread, and sheets filled in turns each keep their own rows.
    void threadsAndChunks()
    {
        QByteArray reference;
        // Threads, and the cells announced (0: none): a small announcement
        // makes the smallest chunks, a right one chunks of a fair share.
        const std::pair<unsigned, std::uint64_t> runs[] = {{0u, 0u}, {5u, 0u}, {5u, 1000u}, {3u, 200000u}};
        // The run without threads has to stay first, since it fills reference for the others. The
        // rows below make 171429 cells (two in each of 80000 rows and a third in 11429), so
        // announcing 1000 is far too low and 200000 about right.
        for (const auto &[threads, cells] : runs) {
            const std::string file = path("chunks.xlsx");
            {
                CWorkbook book;
                book.setThreads(threads);
                book.setExpectedCells(cells);
                CWorksheet *a = book.CreateSheet(L"A");
                CWorksheet *b = book.CreateSheet(L"B");
                // Whole chunks of one sheet, then the two sheets in turns.
                for (int i = 0; i < 80000; ++i) {
                    // Sheet a gets the first 40000 rows, then the first 500 of every 1000, and b
                    // gets the rest. That makes 40000 + 40 * 500 = 60000 rows for a and 20000 for
                    // b. The last row of a comes from i = 79499 and that of b from i = 79999.
                    CWorksheet *s = i < 40000 || i % 1000 < 500 ? a : b;
                    s->BeginRow(0);
                    s->AddCell(i * 0.001, 0);
                    s->AddCell(std::sin(i), 0);
                    if (i % 7 == 0)
                        s->AddCell("t<", 0);
                    s->EndRow();
                }
                QVERIFY(book.Save(file));
            }
            bool crcA = false, crcB = false;
            const QByteArray xa = zipEntry(QString::fromStdString(file), QStringLiteral("xl/worksheets/sheet1.xml"), nullptr, &crcA);
            const QByteArray xb = zipEntry(QString::fromStdString(file), QStringLiteral("xl/worksheets/sheet2.xml"), nullptr, &crcB);
            QVERIFY(crcA && crcB);
            // The expected value is the same product the loop computed, not a typed 79.499, so
            // both sides have the same rounding.
            QVERIFY(xa.contains(QByteArray("<row r=\"60000\"><c r=\"A60000\"><v>") + number(79499 * 0.001).c_str()));
            QVERIFY(!xa.contains("<row r=\"60001\""));
            QVERIFY(xb.contains(QByteArray("<row r=\"20000\"><c r=\"A20000\"><v>") + number(79999 * 0.001).c_str()));
            // The dimension reaches column C although only every seventh row has a third cell: the
            // widest row decides.
            QVERIFY(xa.contains("<dimension ref=\"A1:C60000\"/>"));
            if (threads == 0)
                reference = xa + xb;
            else
                QVERIFY(reference == xa + xb);
        }
        const Readback r = readBack(dir.filePath(QStringLiteral("chunks.xlsx")));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.sheets.size(), 2);
        QCOMPARE(r.sheets[0].size(), 60000);
        QCOMPARE(r.sheets[1].size(), 20000);
        // The file read back is the one from the last run. Row 45678, counted from 0, lies 5678
        // rows past the 40000 that a got alone, which is 11 blocks of 500 and 178 more, so i =
        // 40000 + 11 * 1000 + 178 = 51178. Exact equality is fair because the text of a number
        // reads back as the same double.
        QVERIFY(r.sheets[0][45678][0].number == 51178 * 0.001);
        QVERIFY(r.sheets[1][19999][1].number == std::sin(79999));
    }

    void package()
    {
        const std::string file = path("package.xlsx");
        {
            CWorkbook book;
            // No row is begun or ended here: the cell opens one and Save closes it.
            for (const wchar_t *t : {L"one", L"two", L"three"})
                book.CreateSheet(t)->AddCell(1.0, 0);
            QVERIFY(book.Save(file));
        }
        const ZipLayout z = zipLayout(QString::fromStdString(file));
        QVERIFY(z.valid);
        // The names come in package order. Seven parts are fixed and each sheet adds one; four of
        // the fixed ones stand before the sheets and three after.
        QCOMPARE(z.names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                       "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml",
                                       "xl/styles.xml", "docProps/core.xml", "docProps/app.xml"}));
        QVERIFY(!z.extraFields);
        QVERIFY(!z.zip64);
        // Without data descriptors the CRC and the sizes have to stand in each entry's local
        // header, ahead of the data.
        QVERIFY(!z.dataDescriptor);
        const Readback r = readBack(QString::fromStdString(file));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.titles, (QStringList{"one", "two", "three"}));
        QVERIFY(zipEntry(QString::fromStdString(file), QStringLiteral("docProps/core.xml")).contains("<dc:creator>Unknown</dc:creator>"));
        // A new workbook should be readable by others where the umask allows it. Files made
        // through mkstemp, for one, start out readable by their owner alone.
        QCOMPARE(QFile::permissions(QString::fromStdString(file)) & QFileDevice::ReadOther, QFileDevice::ReadOther);

        // A workbook saved over an earlier one keeps that file's permissions.
        const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(QString::fromStdString(file), own));
        {
            CWorkbook book;
            book.CreateSheet(L"again");
            QVERIFY(book.Save(file));
        }
        // Besides the owner flags, Qt reports the User flags, which say what the current user may
        // do. They were not part of what was set, so they are masked out before the comparison.
        const QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(QString::fromStdString(file)) & ~user, own);
        QCOMPARE(readBack(QString::fromStdString(file)).titles, QStringList{QStringLiteral("again")});
    }

    // Thousands of sheets share one temporary file: no limit on open files
    // stops them.
    void manySheets()
    {
        const std::string file = path("many.xlsx");
        // Far more sheets than the 256 open files allowed below, so one open file per sheet would
        // run out early in the loop.
        const int n = 3000;
        rlimit before;
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
        rlimit low = before;
        // Only the soft limit goes down. The hard limit stays, so the process can raise the soft
        // one again without special rights.
        low.rlim_cur = 256;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        {
            CWorkbook book;
            for (int i = 0; i < n; ++i) {
                CWorksheet *s = book.CreateSheet(std::to_wstring(i));
                s->AddCell(double(i), 0);
                s->AddCell(std::to_string(i).c_str(), 0);
            }
            // Both results are kept and the limit is restored before the first QVERIFY, because a
            // failing QVERIFY returns at once and would leave the later tests with the low limit.
            const bool failed = book.streamingFailed();
            const bool saved = book.Save(file);
            setrlimit(RLIMIT_NOFILE, &before);
            QVERIFY(!failed);
            QVERIFY(saved);
        }
        const ZipLayout z = zipLayout(QString::fromStdString(file));
        QVERIFY(z.valid);
        QCOMPARE(z.names.size(), n + 7);
        // The 3007 entries stay below 65535, the number from which the directory would need the
        // ZIP64 records.
        QVERIFY(!z.zip64);
        bool crc = false;
        // Part names count from 1 and the loop from 0, so sheet2345.xml holds 2344, once as a
        // number and once as text.
        const QByteArray xml = zipEntry(QString::fromStdString(file), QStringLiteral("xl/worksheets/sheet2345.xml"), nullptr, &crc);
        QVERIFY(crc);
        QVERIFY(xml.contains("<row r=\"1\"><c r=\"A1\"><v>2344</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>2344</t></is></c></row>"));
    }

    // k/N after each of the N parts, exactly 1.0 last, on the saving thread,
    // nothing before the save.
    void callback()
    {
        g_calls.clear();
        g_threads.clear();
        CWorkbook book;
        book.setCallbackFunc(recordCall);
        for (int s = 0; s < 3; ++s) {
            CWorksheet *sheet = book.CreateSheet(std::to_wstring(s));
            for (int i = 0; i < 50000; ++i) {
                sheet->BeginRow(0);
                sheet->AddCell(double(i), 0);
                sheet->EndRow();
            }
        }
        // The rows are all in by now and nothing has been reported: progress belongs to the save
        // alone.
        QVERIFY(g_calls.empty());
        QVERIFY(book.Save(path("callback.xlsx")));
        const int n = 7 + 3;
        QCOMPARE(int(g_calls.size()), n);
        // Ten parts give 0.1, 0.2 and so on up to 1.0. The exact comparison requires each value to
        // be one division k / n; adding up 0.1 ten times ends at 0.9999999999999999 instead of 1.
        for (int k = 1; k <= n; ++k)
            QVERIFY(g_calls[k - 1] == double(k) / n);
        QVERIFY(g_calls.back() == 1.0);
        for (const std::thread::id &id : g_threads)
            QVERIFY(id == std::this_thread::get_id());
    }

    // A cancel during the save abandons it at the next part or block of
    // sheet data: no further parts are stored and the earlier file stays.
    void canceledSave_data()
    {
        QTest::addColumn<int>("cancelAt"); // the ask that answers yes
        QTest::newRow("before the first part") << 1;
        QTest::newRow("inside the sheet data") << 6;
    }
    void canceledSave()
    {
        QFETCH(int, cancelAt);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("book.xlsx"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        g_calls.clear();
        int asked = 0;
        CWorkbook book;
        book.setCallbackFunc(recordCall);
        // Counts each ask and answers yes from number cancelAt on. The later comparison of asked
        // with cancelAt shows that the first yes is final and the save does not ask again.
        book.setCancelFunc([&] { return ++asked >= cancelAt; });
        CWorksheet *s = book.CreateSheet(L"S");
        // Noise deflates badly: several blocks of sheet data.
        std::uint64_t x = 1;
        for (int i = 0; i < 400000; ++i) {
            // Unsigned arithmetic wraps at 2^64, so this is a plain linear congruential generator,
            // and starting from 1 it yields the same data each run.
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            s->BeginRow(0);
            // The top 53 bits divided by 2^53 give a double from 0 up to but not including 1, with
            // no rounding, and usually a long text.
            s->AddCell(double(x >> 11) / double(1ULL << 53), 0);
            s->EndRow();
        }
        QVERIFY(!book.Save(QFile::encodeName(target).toStdString()));
        QVERIFY(book.saveCanceled());
        QCOMPARE(asked, cancelAt);
        // Parts stored before the cancel: the four before the sheet, or none.
        QCOMPARE(int(g_calls.size()), cancelAt == 1 ? 1 : 4);
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("earlier"));
        // Hidden entries are listed too, so a leftover temporary file whose name begins with a dot
        // would be noticed.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("book.xlsx")});
    }

    // The names are also the keys failedSaves() compares against, so a name changed here has to
    // change there, or its case would set up no failure.
    void failedSaves_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("folder not writable") << "folder not writable";
        QTest::newRow("target is a folder") << "target is a folder";
        QTest::newRow("streaming failed") << "streaming failed";
        QTest::newRow("row limit") << "row limit";
    }
    void failedSaves()
    {
        QFETCH(QString, failure);
        QTemporaryDir out;
        QString target = out.filePath(QStringLiteral("book.xlsx"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();

        g_calls.clear();
        CWorkbook book;
        book.setCallbackFunc(recordCall);
        // The folder does not exist, so the sheet data has nowhere to go and the failure comes
        // before Save. It is set before the sheet is created.
        if (failure == QLatin1String("streaming failed"))
            book.setTempFolder(QFile::encodeName(out.filePath(QStringLiteral("gone"))).toStdString());
        // The loop below writes four rows, so the fourth goes past the limit of 3.
        if (failure == QLatin1String("row limit"))
            book.setRowLimit(3);
        CWorksheet *s = book.CreateSheet(L"S");
        for (int i = 0; i < 4; ++i) {
            s->BeginRow(0);
            s->AddCell(1.0, 0);
            s->EndRow();
        }
        // The folder gone is not created by the test. The listing at the end would also show it if
        // the save made it.
        if (failure == QLatin1String("missing folder"))
            target = out.filePath(QStringLiteral("gone/book.xlsx"));
        if (failure == QLatin1String("folder not writable")) {
            // chmod stops no one running as root; a read-only file system does.
            if (geteuid() == 0) {
                // Nobody can create a file in /proc, root included, so this stands in for the
                // folder without write permission.
                target = QStringLiteral("/proc/book.xlsx");
            } else {
                QVERIFY(QDir(out.path()).mkdir(QStringLiteral("ro")));
                QVERIFY(QFile::setPermissions(out.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                target = out.filePath(QStringLiteral("ro/book.xlsx"));
            }
        }
        if (failure == QLatin1String("target is a folder")) {
            target = out.filePath(QStringLiteral("folder.xlsx"));
            QVERIFY(QDir(out.path()).mkpath(QStringLiteral("folder.xlsx/inside")));
        }
        const bool streamingFails = failure == QLatin1String("streaming failed") || failure == QLatin1String("row limit");
        // Two of the failures are known while rows are added, before any save. The others concern
        // the target alone and first show in Save, so streamingFailed() has to be false for them.
        QCOMPARE(book.streamingFailed(), streamingFails);
        QVERIFY(!book.Save(QFile::encodeName(target).toStdString()));
        // Parts may have been stored and reported before the failure, so earlier calls are fine.
        // The value 1.0 tells the caller that the workbook is complete, and a failed save must not
        // send it.
        QVERIFY(g_calls.empty() || g_calls.back() < 1.0);

        QFile check(out.filePath(QStringLiteral("book.xlsx")));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("earlier"));
        QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected{QStringLiteral("book.xlsx")};
        if (failure == QLatin1String("target is a folder"))
            expected << QStringLiteral("folder.xlsx");
        if (failure == QLatin1String("folder not writable") && geteuid() != 0) {
            expected << QStringLiteral("ro");
            // The listing of out does not look inside ro, so that folder is checked by itself.
            QVERIFY(QDir(out.filePath(QStringLiteral("ro"))).isEmpty());
            QFile::setPermissions(out.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        expected.sort();
        QCOMPARE(left, expected);
    }

    // The sheet data goes from its temporary file into the package whether
    // the kernel copies it (one file system) or the layer reads and writes
    // it (the temporary file in memory, the package on disk): the same
    // sizes in the headers and the directory, the same CRC, every sheet.
    void sheetDataCopiedIn_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::newRow("same file system") << QString();
        QTest::newRow("another file system") << QStringLiteral("/dev/shm");
    }
    void sheetDataCopiedIn()
    {
        QFETCH(QString, temp);
        // /dev/shm is held in memory on Linux, but it may be missing or closed to this user, and
        // then the second way of copying cannot be tested here.
        if (!temp.isEmpty() && !QFileInfo(temp).isWritable())
            QSKIP("no file system in memory to hold the sheet data");
        const std::string file = path("copied.xlsx");
        {
            CWorkbook book;
            book.setTempFolder(temp.isEmpty() ? QFile::encodeName(dir.path()).toStdString()
                                              : QFile::encodeName(temp).toStdString());
            // Two sheets, so that the copy for each has to pick its own rows out of the waiting
            // data and not simply take everything.
            for (const wchar_t *t : {L"a", L"b"}) {
                CWorksheet *s = book.CreateSheet(t);
                for (int i = 0; i < 20000; ++i) {
                    s->BeginRow(0);
                    s->AddCell(i * 0.25, 0);
                    s->EndRow();
                }
            }
            QVERIFY(book.Save(file));
        }
        const ZipLayout z = zipLayout(QString::fromStdString(file));
        QVERIFY(z.valid);
        for (const char *sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
            bool crc = false;
            const QByteArray xml = zipEntry(QString::fromStdString(file), QLatin1String(sheet), nullptr, &crc);
            QVERIFY(crc);
            // The last value is 19999 * 0.25 = 4999.75, exact in binary. Matching through the
            // closing sheetData tag shows that the end of the data arrived and not just its
            // beginning.
            QVERIFY(xml.contains("<row r=\"20000\"><c r=\"A20000\"><v>4999.75</v></c></row></sheetData>"));
        }
    }

    // Sheet data waits in files that have no name, so no run, killed or
    // not, leaves any behind.
    void noTemporaryFiles()
    {
        QTemporaryDir temp;
        {
            CWorkbook book;
            book.setTempFolder(QFile::encodeName(temp.path()).toStdString());
            CWorksheet *s = book.CreateSheet(L"S");
            for (int i = 0; i < 100000; ++i) {
                s->BeginRow(0);
                s->AddCell(double(i), 0);
                s->EndRow();
            }
            // Checked first, because an empty folder would prove nothing if the rows had failed to
            // reach the temporary file.
            QVERIFY(!book.streamingFailed());
            // The book is still alive and holds unsaved rows at this point, so the folder is
            // looked at while the temporary data is in use.
            QVERIFY(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
            // Saving into the same folder lets the last listing cover what the save and the book's
            // destructor might leave as well.
            QVERIFY(book.Save(QFile::encodeName(temp.filePath(QStringLiteral("out.xlsx"))).toStdString()));
        }
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("out.xlsx")});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXlsxLayer)
#include "tst_xlsxlayer.moc"
