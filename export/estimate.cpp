#include "export/estimate.h"

#include "export/averagesink.h"
#include "export/csvsink.h"
#include "export/columnroom.h"
#include "export/h5sink.h"
#include "export/xlsx/workbook.h"
#include "recording/attributes.h"
#include "recording/channelchoice.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/mappedcopy.h"
#include "recording/pass.h"
#include "recording/span.h"
#include "recording/summary.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorun {

namespace {

constexpr qint64 kSampleBlocks = 16;
constexpr qint64 kBlockRecords = 256;
// What a MAT or HDF5 file holds besides its doubles, beyond the chunks'
// padding: the file's superblock and facts, and each column's header and
// chunk index.
constexpr qint64 kFileMetadata = 8 << 10;
constexpr qint64 kColumnMetadata = 3 << 10;

bool readRecord(QFile &file, qint64 offset, qint64 rs, double *cells)
{
    return file.seek(offset) && file.read(reinterpret_cast<char *>(cells), rs) == rs;
}

// n records from offset on, read in one go: as many whole records as could
// be read.
qint64 readRecords(QFile &file, qint64 offset, qint64 rs, qint64 n, unsigned char *out)
{
    if (!file.seek(offset))
        return 0;
    const qint64 got = file.read(reinterpret_cast<char *>(out), n * rs);
    return got > 0 ? got / rs : 0;
}

// The bytes of the CSV the options give for a sample of the span's records,
// scaled up to all `lines` lines, header included. With averaging the
// sample's records are averaged as they come, so the lines measured are
// rows of means.
qint64 csvBytes(QFile &file, const Attributes &options, const PassContext &ctx, const ChannelChoice &choice,
                qint64 lines)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CsvSink csv(out, options);
    AveragingSink rows(csv, options.averageSeconds, options.averageMinMax);
    RecordSink &sink = options.averageSeconds > 0 ? static_cast<RecordSink &>(rows) : csv;
    if (sink.begin(ctx) || csv.finish())
        return 0;
    const qint64 header = out.size();
    const qint64 count = ctx.span.recordCount;
    const qint64 rs = recordSizeOf(ctx.header.channels);
    const qint64 blocks = count <= kSampleBlocks * kBlockRecords ? 1 : kSampleBlocks;
    const qint64 perBlock = blocks == 1 ? count : kBlockRecords;
    qint64 sampled = 0;
    double cells[kSlots] = {};
    // A block's records in one read, not a seek and a read each.
    std::vector<unsigned char> records(std::size_t(kBlockRecords * rs));
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 first = blocks == 1 ? 0 : (count - perBlock) * b / (blocks - 1);
        for (qint64 i = first; i < first + perBlock;) {
            const qint64 want = qMin(kBlockRecords, first + perBlock - i);
            const qint64 n = readRecords(file, ctx.span.startOffset + i * rs, rs, want, records.data());
            for (qint64 k = 0; k < n; ++k) {
                std::memcpy(cells, records.data() + k * rs, std::size_t(rs));
                choice.pick(cells);
                sink.record(cells);
            }
            sampled += n;
            i += n;
            if (n < want) // what could be read ends here
                break;
        }
    }
    sink.finish();
    const qint64 sampledLines = out.data().count('\n') - (header > 0 ? 1 : 0);
    if (sampled == 0 || sampledLines <= 0)
        return header;
    return header + qint64(double(out.size() - header) / double(sampledLines) * double(lines - (header > 0 ? 1 : 0)));
}

QString translated(const char *text, int n = -1)
{
    return QCoreApplication::translate("Estimate", text, nullptr, n);
}

// A count in words that agree with it: the plural source, or the singular
// one for exactly one (English has no form of its own for it otherwise).
QString counted(qint64 n, const char *one, const char *many, const QLocale &locale)
{
    if (n == 1)
        return translated(one);
    // The translator picks the form by n (by its last digits past the range
    // of int); the digits follow the locale.
    const int pick = n <= 1000000000 ? int(n) : int(n % 1000000) + 1000000;
    return translated(many, pick).arg(locale.toString(n));
}

} // namespace

qint64 sheetsOf(qint64 rows, double first, double step, qint64 startSec, qint64 sheetSize, bool namesRow,
                quint32 rowLimit)
{
    const qint64 limit = qMax<qint64>(1, rowLimit);
    const qint64 names = namesRow ? 1 : 0;
    // A sheet exists once started, even when no row is left for it.
    auto split = [limit](qint64 n) { return qMax<qint64>(1, (n + limit - 1) / limit); };
    if (rows <= 1 || !(step > 0) || !std::isfinite(first) || !std::isfinite(step))
        return split(qMax<qint64>(rows, 1) + names);
    const double size = double(qMax<qint64>(1, sheetSize));
    // The first row past boundary k, or `rows` when none is.
    auto firstPast = [&](qint64 k) {
        const double j = std::floor((double(startSec) + double(k) * size - first) / step) + 1.0;
        return j <= 0 ? qint64(0) : j >= double(rows) ? rows : qint64(j);
    };
    // A sheet of the boundaries holds about size / step rows. When that
    // many fit on a sheet, each is one sheet and they need only be counted:
    // every row past the boundary of its sheet starts the next one (the
    // last row too), one boundary a row.
    if (size / step + 2.0 + double(names) <= double(limit)) {
        const double x = (first + double(rows - 1) * step - double(startSec)) / size;
        const double crossed = x > 0 ? std::ceil(x) - 1.0 : 0.0;
        return 1 + qint64(qMin(crossed, double(rows - firstPast(1))));
    }
    // Otherwise each sheet of the boundaries has more rows than a sheet
    // holds, so there are at most rows / limit of them.
    qint64 sheets = 0;
    qint64 previous = -1; // the last row of the sheets so far
    qint64 k = 1;
    // Boundaries before the first row (stamps that start late): each row
    // ends one sheet, of itself alone, until the boundaries catch up.
    const double behind = (first - double(startSec)) / size;
    if (behind > 1.0) {
        const qint64 n = qint64(qMin(std::ceil(behind) - 1.0, double(rows - 1)));
        sheets = n;
        previous = n - 1;
        k = n + 1;
    }
    for (;; ++k) {
        const qint64 past = firstPast(k);
        const qint64 held = names * (previous < 0 ? 1 : 0);
        if (past >= rows) {
            sheets += split(rows - 1 - previous + held);
            return sheets;
        }
        const qint64 last = qMax(previous + 1, past);
        sheets += split(last - previous + held);
        previous = last;
    }
}

OutputEstimate estimateOutput(const QString &recording, const Attributes &given, quint32 rowLimit)
{
    OutputEstimate e;
    QFile file(recording);
    if (!openRecording(file))
        return e;
    PassContext ctx;
    double duration = 0.0;
    if (readHeader(file, ctx.header) || readDuration(file, ctx.header.channels, duration))
        return e;
    Attributes options = given;
    SwapFileInfo info;
    info.valid = true;
    copyHeaderFields(ctx.header, info);
    info.duration = duration;
    applySummary(options, info);

    const ChannelChoice choice = chooseChannels(ctx.header.channelMask, options, e.channelProblem);
    ctx.channelList = choice.channels;
    ctx.duration = duration;
    ctx.span = computeSpan(file.size(), ctx.header.channels, ctx.header.samplePeriod, options.startSec,
                           options.convertLength);
    ctx.base = absoluteBase(options);
    ctx.baseMs = ctx.base.isNull() ? 0 : ctx.base.toMSecsSinceEpoch();
    e.valid = true;
    e.xlsx = options.format == OutputFormat::Xlsx;
    e.columns = options.format == OutputFormat::Mat || options.format == OutputFormat::H5;
    if (!e.channelProblem.isEmpty())
        return e;
    if (!ctx.span.valid()) {
        e.pastEnd = true;
        return e;
    }
    const qint64 count = ctx.span.recordCount;
    if (count == 0) {
        e.empty = true;
        return e;
    }
    const qint64 rows = AveragingSink::rowsOf(count, options.averageSeconds, ctx.header.samplePeriod);
    if (e.columns) {
        // The doubles as stored, in whole chunks, and the files' metadata.
        e.rows = rows;
        const bool minMax = options.averageSeconds > 0 && options.averageMinMax;
        qint64 stored = rows;
        // The chunks take their full room on disk, the last one too.
        if (options.format == OutputFormat::H5) {
            const qint64 chunk = H5Sink::chunkLength(rows);
            if (options.compress)
                e.beforeCompression = true;
            else
                stored = (rows + chunk - 1) / chunk * chunk;
        } else {
            const qint64 chunk = matChunkRows(rows);
            stored = (rows + chunk - 1) / chunk * chunk;
        }
        const qint64 columns = qint64(ctx.channelList.size() * (minMax ? 3 : 1) + 1);
        e.bytes = stored * columns * qint64(sizeof(double));
        // Each column's header and index, and the file's own, as the
        // library writes them (measured: some 2 to 4 KiB a column).
        if (!e.beforeCompression)
            e.bytes += kFileMetadata + columns * kColumnMetadata;
        return e;
    }
    if (!e.xlsx) {
        e.rows = rows + (options.addHeader ? 1 : 0);
        e.bytes = csvBytes(file, options, ctx, choice, e.rows);
        return e;
    }

    e.rows = rows + (options.addCellNames ? 1 : 0);
    e.maxSheets = options.maxSheets;
    // Rows lie at the times of their first records, taken as evenly spaced
    // between the range's first row and its last.
    const qint64 rs = recordSizeOf(ctx.header.channels);
    const double period = ctx.header.samplePeriod * 1e-4;
    const qint64 perRow = qMax<qint64>(1, AveragingSink::recordsPerRow(options.averageSeconds, ctx.header.samplePeriod));
    double cells[kSlots] = {};
    double first = double(options.startSec);
    if (readRecord(file, ctx.span.startOffset, rs, cells) && std::isfinite(cells[0]))
        first = cells[0];
    double last = first + double(rows - 1) * double(perRow) * period;
    if (readRecord(file, ctx.span.startOffset + (rows - 1) * perRow * rs, rs, cells) && std::isfinite(cells[0]))
        last = cells[0];
    const double step = rows > 1 ? (last - first) / double(rows - 1) : 0.0;
    e.sheets = sheetsOf(rows, first, step, options.startSec, options.sheetSize, options.addCellNames,
                        rowLimit ? rowLimit : SimpleXlsx::kMaxRows);
    return e;
}

QString sizeText(qint64 bytes, const QLocale &locale)
{
    static const char *const units[] = {
        QT_TRANSLATE_NOOP("Estimate", "%1 B"),  QT_TRANSLATE_NOOP("Estimate", "%1 kB"),
        QT_TRANSLATE_NOOP("Estimate", "%1 MB"), QT_TRANSLATE_NOOP("Estimate", "%1 GB"),
        QT_TRANSLATE_NOOP("Estimate", "%1 TB"),
    };
    double v = double(qMax<qint64>(0, bytes));
    int unit = 0;
    // 999.5 kB and up would round to "1000 kB".
    while (unit < 4 && v >= 999.5) {
        v /= 1000.0;
        ++unit;
    }
    const int decimals = unit == 0 || v >= 99.95 ? 0 : v >= 9.995 ? 1 : 2;
    return translated(units[unit]).arg(locale.toString(v, 'f', decimals));
}

QString estimateText(const OutputEstimate &e, const QLocale &locale)
{
    if (!e.valid)
        return QString();
    if (!e.channelProblem.isEmpty())
        return e.channelProblem;
    if (e.pastEnd)
        return translated(QT_TRANSLATE_NOOP("Estimate", "The range starts after the end of the recording"));
    if (e.empty)
        return translated(QT_TRANSLATE_NOOP("Estimate", "The range holds no records"));
    if (e.columns)
        return counted(e.rows, QT_TRANSLATE_NOOP("Estimate", "≈ 1 row"), QT_TRANSLATE_N_NOOP("Estimate", "≈ %1 rows"), locale)
            + (e.beforeCompression ? translated(QT_TRANSLATE_NOOP("Estimate", ", ≈ %1 before compression"))
                                   : translated(QT_TRANSLATE_NOOP("Estimate", ", ≈ %1")))
                  .arg(sizeText(e.bytes, locale));
    if (!e.xlsx)
        return counted(e.rows, QT_TRANSLATE_NOOP("Estimate", "≈ 1 line"), QT_TRANSLATE_N_NOOP("Estimate", "≈ %1 lines"), locale)
            + translated(QT_TRANSLATE_NOOP("Estimate", ", ≈ %1")).arg(sizeText(e.bytes, locale));
    QString text = counted(e.rows, QT_TRANSLATE_NOOP("Estimate", "≈ 1 row"), QT_TRANSLATE_N_NOOP("Estimate", "≈ %1 rows"), locale)
        + QLatin1Char(' ')
        + counted(e.sheets, QT_TRANSLATE_NOOP("Estimate", "in 1 sheet"), QT_TRANSLATE_N_NOOP("Estimate", "in %1 sheets"), locale);
    if (e.sheets > e.maxSheets)
        text += translated(QT_TRANSLATE_NOOP("Estimate", "; "))
            + counted(e.maxSheets, QT_TRANSLATE_NOOP("Estimate", "only the first will be written"),
                      QT_TRANSLATE_N_NOOP("Estimate", "only the first %1 will be written"), locale);
    return text;
}

} // namespace vorun
