// Fuzz target: arbitrary bytes as a recording through the summary, the pass,
// the XLSX writer and the workbook layer, saved, with options from the first
// bytes. The saved package is read back: every sheet must be well-formed XML,
// and its numeric cells, in order, must be exactly the values of the records
// the rules select (error cells where a value is NaN or infinite).

#include "fuzz/fuzzinput.h"

#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <unzip.h>

namespace {


// The serial day number of a date and time cell, from the toolkit's zone
// offset at the moment (the millisecond that holds it: t * 1000 is exact in
// the 64-bit mantissa of a long double); NaN (the #NUM! cell) outside
// 1900-03-01 to 9999-12-31.
double serialOf(double t, qint64 startMs, const QTimeZone &zone)
{
    if (!(std::fabs(t) < 1e12))
        return std::nan("");
    const double utcMs = double(startMs) + t * 1000.0;
    if (!(std::fabs(utcMs) < 4e17))
        return std::nan("");
    const qint64 heldMs = startMs + qint64(std::floor((long double)t * 1000.0L));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(heldMs, Qt::UTC);
    const double days = 25569.0 + (utcMs + zone.offsetFromUtc(at) * 1000.0) / 86400000.0;
    return days >= 61.0 && days < 2958466.0 ? days : std::nan("");
}

// The numbers the rules put into cells, record by record: the time stamp
// (relative time, and serial day numbers for date and time; absolute time
// is text) and the channel values.
QVector<double> expectedNumbers(const QByteArray &file, const Attributes &a, const vorun::RecordingHeader &h,
                                int &perRecord)
{
    QVector<double> out;
    const qint64 rs = (qint64(h.channels) + 1) * 8;
    const fuzz::ReferenceSpan ref = fuzz::referenceSpan(file, a, h);
    const double duration = ref.duration;
    const qint64 start = ref.start;
    const qint64 span = ref.bytes;
    const QDateTime base = vorun::absoluteBase(a);
    // Date and time needs the start time; without one, seconds.
    const bool dated = a.timeFormat() == TimeFormat::DateTime && !base.isNull();
    const bool numericTime = a.timeFormat() == TimeFormat::Relative || a.timeFormat() == TimeFormat::DateTime;
    const QTimeZone zone = vorun::timeZoneFor(a.timeZone);
    perRecord = h.channels + (numericTime ? 1 : 0);
    double previous = 0.0;
    for (qint64 i = 0; i < span / rs; ++i) {
        if (previous > duration)
            break;
        const qint64 at = start + i * rs;
        previous = fuzz::doubleAt(file, at);
        if (dated)
            out << serialOf(previous, base.toMSecsSinceEpoch(), zone);
        for (int k = numericTime && !dated ? 0 : 1; k <= h.channels; ++k)
            out << fuzz::doubleAt(file, at + 8 * k);
    }
    return out;
}

QByteArray entry(unzFile zip, const char *name)
{
    QByteArray data;
    if (unzLocateFile(zip, name, 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        fuzz::fail("a part is missing from the package");
    char buf[65536];
    int n;
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
        data.append(buf, n);
    if (n < 0 || unzCloseCurrentFile(zip) != UNZ_OK)
        fuzz::fail("a part does not inflate (or its CRC is wrong)");
    return data;
}

// Numeric and error cells of one sheet, in order; error cells as NaN.
void sheetNumbers(const QByteArray &xml, QVector<double> &out, quint32 &rows)
{
    QXmlStreamReader r(xml);
    bool numeric = false, error = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("row")) {
                ++rows;
            } else if (r.name() == QLatin1String("c")) {
                const QStringRef t = r.attributes().value(QLatin1String("t"));
                numeric = t.isEmpty() || t == QLatin1String("n");
                error = t == QLatin1String("e");
            } else if (r.name() == QLatin1String("v") && (numeric || error)) {
                const QByteArray text = r.readElementText().toLatin1();
                if (error) {
                    if (text != "#NUM!")
                        fuzz::fail("an unknown error cell");
                    out << std::nan("");
                } else {
                    char *end = nullptr;
                    out << std::strtod(text.constData(), &end);
                    if (text.isEmpty() || *end)
                        fuzz::fail("a numeric cell that is no number");
                }
            }
        }
    }
    if (r.hasError())
        fuzz::fail("a sheet is not well-formed XML");
}

// closeEnough: a serial day number, computed here another way, within a
// few units of its last place (a microsecond or so).
bool sameCell(double got, double want, bool closeEnough = false)
{
    if (std::isnan(want) || std::isinf(want))
        return std::isnan(got); // #NUM!
    if (closeEnough)
        return std::fabs(got - want) <= 8 * (std::nextafter(want, INFINITY) - want);
    return std::memcmp(&got, &want, sizeof got) == 0;
}

void checkPackage(const QString &output, const fuzz::Input &in, const vorun::RecordingHeader &h, std::size_t sheets)
{
    unzFile zip = unzOpen64(QFile::encodeName(output).constData());
    if (!zip)
        fuzz::fail("the saved package does not open as a zip archive");
    QVector<double> got;
    for (std::size_t i = 1; i <= sheets; ++i) {
        quint32 rows = 0;
        sheetNumbers(entry(zip, QByteArray("xl/worksheets/sheet" + QByteArray::number(qulonglong(i)) + ".xml").constData()), got, rows);
        if (rows > (in.rowLimit ? in.rowLimit : SimpleXlsx::kMaxRows))
            fuzz::fail("a sheet holds more rows than its limit");
    }
    for (const char *part : {"[Content_Types].xml", "xl/workbook.xml", "xl/styles.xml"}) {
        QXmlStreamReader r(entry(zip, part));
        while (!r.atEnd())
            r.readNext();
        if (r.hasError())
            fuzz::fail("a fixed part is not well-formed XML");
    }
    unzClose(zip);

    int perRecord = 0;
    const QVector<double> want = expectedNumbers(in.recording, in.options, h, perRecord);
    if (got.size() > want.size() || (perRecord && got.size() % perRecord))
        fuzz::fail("the cells are not whole records of the span");
    const bool dated = in.options.timeFormat() == TimeFormat::DateTime && !vorun::absoluteBase(in.options).isNull();
    for (int i = 0; i < got.size(); ++i)
        if (!sameCell(got[i], want[i], dated && perRecord && i % perRecord == 0)) {
            std::fprintf(stderr, "cell %d: got %.17g, expected %.17g\n", i, got[i], want[i]);
            fuzz::fail("a cell differs from the recording");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in = fuzz::parse(data, size);
    in.options.format = OutputFormat::Xlsx;
    const QString path = fuzz::writeRecording(in.recording);
    if (!fuzz::summarize(path, in.options))
        return 0;

    const QString output = fuzz::workDir() + QStringLiteral("/output.xlsx");
    QFile::remove(output);
    bool ok = false;
    std::size_t sheets = 0;
    vorun::RecordingHeader header;
    {
        SimpleXlsx::CWorkbook workbook;
        // Rendering on the calling thread keeps runs reproducible.
        workbook.setThreads(0);
        workbook.setTempFolder(QFile::encodeName(fuzz::workDir()).toStdString());
        if (in.rowLimit)
            workbook.setRowLimit(in.rowLimit);
        vorun::XlsxSink sink(workbook, in.options);
        QFile file(path);
        vorun::PassContext state;
        const vorun::PassResult r = vorun::runPass(file, in.options, sink, nullptr, state);
        fuzz::checkPass(r, state, in.recording.size());
        if (r.ok) {
            sheets = workbook.sheetCount();
            header = state.header;
            if (workbook.sheetCount() < 1 || workbook.sheetCount() > std::size_t(in.options.maxSheets))
                fuzz::fail("sheet count outside 1..maxSheets");
            for (std::size_t i = 0; i < workbook.sheetCount(); ++i)
                if (workbook.sheet(i)->rowCount() > workbook.rowLimit())
                    fuzz::fail("a sheet past the row limit");
            ok = workbook.Save(QFile::encodeName(output).toStdString());
            if (!ok)
                fuzz::fail("a streamed workbook failed to save");
        }
    }
    if (ok != QFileInfo::exists(output))
        fuzz::fail("saved file and result disagree");
    if (ok)
        checkPackage(output, in, header, sheets);
    return 0;
}
