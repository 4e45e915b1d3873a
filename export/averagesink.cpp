#include "export/averagesink.h"

#include "export/xlsx/workbook.h"
#include "recording/attributes.h"

#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorun {

QString minCaption(const QString &caption)
{
    return QCoreApplication::translate("SwapFile", "%1 min").arg(caption);
}

QString maxCaption(const QString &caption)
{
    return QCoreApplication::translate("SwapFile", "%1 max").arg(caption);
}

SheetFit fitIntoOneSheet(qint64 records, qint16 samplePeriod, bool namesRow)
{
    SheetFit fit;
    const qint64 period = qMax<qint16>(samplePeriod, 1);
    records = qMax<qint64>(records, 0);
    // The last record lies (records - 1) periods after the first; a row's
    // time is never later, so that many seconds hold every row.
    const qint64 span = qMax<qint64>(records - 1, 0) * period;
    fit.sheetSize = qMax<qint64>(1, (span + kRecordsPerSecondAtPeriod1 - 1) / kRecordsPerSecondAtPeriod1);
    const qint64 rows = qint64(SimpleXlsx::kMaxRows) - 1 - (namesRow ? 1 : 0);
    fit.recordsPerRow = qMax<qint64>(1, (records + rows - 1) / rows);
    if (fit.recordsPerRow > 1)
        fit.averageSeconds = double(fit.recordsPerRow * period) / double(kRecordsPerSecondAtPeriod1);
    return fit;
}

AveragingSink::AveragingSink(RecordSink &writer, double seconds, bool minMax)
    : writer_(writer)
    , seconds_(seconds)
    , minMax_(minMax)
{
}

qint64 AveragingSink::recordsPerRow(double seconds, qint16 samplePeriod)
{
    if (!(seconds > 0))
        return 0;
    // The seconds are typed in decimals: their product with the rate is
    // taken to a millionth of a record first, so that a half typed as such
    // (0.00015 s at 100 us, 1.4999999999999998 records in doubles) rounds
    // up as every other half does.
    const double exact = seconds * double(kRecordsPerSecondAtPeriod1) / qMax<qint16>(samplePeriod, 1);
    const double records = std::round(std::round(exact * 1e6) / 1e6);
    if (!(records < 9.0e18))
        return std::numeric_limits<qint64>::max();
    return qMax<qint64>(1, qint64(records));
}

double AveragingSink::rowSeconds(double seconds, qint16 samplePeriod)
{
    const qint64 perRow = recordsPerRow(seconds, samplePeriod);
    // The product is exact in doubles up to 2^53; the division then gives
    // the closest double, as the sample period's fact has it.
    return double(perRow) * double(qMax<qint16>(samplePeriod, 1)) / double(kRecordsPerSecondAtPeriod1);
}

qint64 AveragingSink::rowsOf(qint64 records, double seconds, qint16 samplePeriod)
{
    const qint64 perRow = recordsPerRow(seconds, samplePeriod);
    return perRow > 1 ? records / perRow + (records % perRow ? 1 : 0) : records;
}

namespace {

// Averages a block of whole rows (the last one of the span may be short)
// into rows laid out as records, then has the writer's formatter turn them
// into text.
class AveragingFormatter : public BlockFormatter {
public:
    AveragingFormatter(std::unique_ptr<BlockFormatter> writer, qint64 perRow, int values, bool minMax)
        : writer_(std::move(writer))
        , perRow_(perRow)
        , rowDoubles_(1 + values * (minMax ? 3 : 1))
    {
        row_.setup(values, minMax);
    }

    bool format(const unsigned char *records, qint64 count, std::size_t recordBytes,
                BlockText &out) override
    {
        const qint64 rows = (count + perRow_ - 1) / perRow_;
        if (rows_.size() < std::size_t(rows * rowDoubles_))
            rows_.resize(std::size_t(rows * rowDoubles_));
        double *row = rows_.data();
        double cells[kSlots] = {0.0, 0.0, 0.0, 0.0};
        for (qint64 i = 0; i < count; ++i, records += recordBytes) {
            std::memcpy(cells, records, recordBytes);
            row_.add(cells);
            if (row_.count() == perRow_ || i + 1 == count) {
                row_.take(row);
                row += rowDoubles_;
            }
        }
        return writer_->format(reinterpret_cast<const unsigned char *>(rows_.data()), rows,
                               std::size_t(rowDoubles_) * sizeof(double), out);
    }
    qint64 roundedToZero() const override { return writer_->roundedToZero(); }

private:
    std::unique_ptr<BlockFormatter> writer_;
    qint64 perRow_;
    qint64 rowDoubles_;
    RowAverage row_;
    std::vector<double> rows_;
};

} // namespace

void RowAverage::take(double *row)
{
    const auto n = std::uint64_t(count_);
    count_ = 0;
    row[0] = time_;
    double *out = row + 1;
    for (int k = 0; k < values_; ++k) {
        const bool nan = sums_[k].hasNaN();
        *out++ = sums_[k].takeMean(n);
        if (minMax_) {
            *out++ = nan ? std::numeric_limits<double>::quiet_NaN() : min_[k];
            *out++ = nan ? std::numeric_limits<double>::quiet_NaN() : max_[k];
        }
    }
}

ErrorCode AveragingSink::begin(const PassContext &ctx)
{
    perRow_ = qMax<qint64>(1, recordsPerRow(seconds_, ctx.header.samplePeriod));
    values_ = qMin(int(ctx.channelList.size()), kMaxChannels);
    row_ = RowAverage();
    row_.setup(values_, minMax_);
    emitted_ = false;
    PassContext rows = ctx;
    rows.minMax = minMax_;
    return writer_.begin(rows);
}

std::unique_ptr<BlockFormatter> AveragingSink::blockFormatter()
{
    std::unique_ptr<BlockFormatter> writer = writer_.blockFormatter();
    if (!writer || (perRow_ == 1 && !minMax_))
        return writer;
    return std::unique_ptr<BlockFormatter>(new AveragingFormatter(std::move(writer), perRow_, values_, minMax_));
}

ErrorCode AveragingSink::record(const double *cells)
{
    if (perRow_ == 1 && !minMax_) {
        // A row per record: the means are the values themselves.
        rowTime_ = cells[0];
        emitted_ = true;
        return writer_.record(cells);
    }
    row_.add(cells);
    if (row_.count() == perRow_)
        return emitRow();
    emitted_ = false;
    return NoError;
}

ErrorCode AveragingSink::emitRow()
{
    rowTime_ = row_.time();
    emitted_ = true;
    row_.take(cells_);
    return writer_.record(cells_);
}

// The writer's sheet boundaries count the rows' times; the walk applies the
// stop rule to the rows itself.
bool AveragingSink::endsWalk(double)
{
    if (!emitted_)
        return false;
    emitted_ = false;
    return writer_.endsWalk(rowTime_);
}

ErrorCode AveragingSink::finish()
{
    if (row_.count() > 0) {
        if (const ErrorCode code = emitRow())
            return code;
    }
    return writer_.finish();
}

PassResult runPassAveraged(QFile &file, const Attributes &options, RecordSink &writer,
                           ConversionMonitor *monitor, PassContext &state)
{
    if (options.averageSeconds > 0) {
        AveragingSink rows(writer, options.averageSeconds, options.averageMinMax);
        return runPass(file, options, rows, monitor, state);
    }
    return runPass(file, options, writer, monitor, state);
}

} // namespace vorun
