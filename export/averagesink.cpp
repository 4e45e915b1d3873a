#include "export/averagesink.h"

#include "export/xlsx/workbook.h"

#include <QCoreApplication>
#include <cmath>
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
    const double records = std::round(seconds * double(kRecordsPerSecondAtPeriod1) / qMax<qint16>(samplePeriod, 1));
    if (!(records < 9.0e18))
        return std::numeric_limits<qint64>::max();
    return qMax<qint64>(1, qint64(records));
}

qint64 AveragingSink::rowsOf(qint64 records, double seconds, qint16 samplePeriod)
{
    const qint64 perRow = recordsPerRow(seconds, samplePeriod);
    return perRow > 1 ? records / perRow + (records % perRow ? 1 : 0) : records;
}

ErrorCode AveragingSink::begin(const PassContext &ctx)
{
    perRow_ = qMax<qint64>(1, recordsPerRow(seconds_, ctx.header.samplePeriod));
    values_ = qMin(int(ctx.channelList.size()), kMaxChannels);
    duration_ = ctx.duration;
    inRow_ = 0;
    emitted_ = false;
    PassContext rows = ctx;
    rows.minMax = minMax_;
    return writer_.begin(rows);
}

ErrorCode AveragingSink::record(const double *cells)
{
    if (perRow_ == 1 && !minMax_) {
        // A row per record: the means are the values themselves.
        rowTime_ = cells[0];
        emitted_ = true;
        return writer_.record(cells);
    }
    if (inRow_ == 0) {
        rowTime_ = cells[0];
        for (int k = 0; k < values_; ++k)
            min_[k] = max_[k] = cells[k + 1];
    }
    for (int k = 0; k < values_; ++k) {
        const double v = cells[k + 1];
        sums_[k].add(v);
        if (minMax_) {
            min_[k] = v < min_[k] ? v : min_[k];
            max_[k] = v > max_[k] ? v : max_[k];
        }
    }
    if (++inRow_ == perRow_)
        return emitRow();
    emitted_ = false;
    return NoError;
}

ErrorCode AveragingSink::emitRow()
{
    const auto n = std::uint64_t(inRow_);
    inRow_ = 0;
    emitted_ = true;
    row_[0] = rowTime_;
    double *out = row_ + 1;
    for (int k = 0; k < values_; ++k) {
        const bool nan = sums_[k].hasNaN();
        *out++ = sums_[k].takeMean(n);
        if (minMax_) {
            *out++ = nan ? std::numeric_limits<double>::quiet_NaN() : min_[k];
            *out++ = nan ? std::numeric_limits<double>::quiet_NaN() : max_[k];
        }
    }
    return writer_.record(row_);
}

bool AveragingSink::endsWalk(double)
{
    if (!emitted_)
        return false;
    emitted_ = false;
    if (writer_.endsWalk(rowTime_))
        return true;
    // The stop rule on rows: the first row past the duration is still
    // output (false when either is NaN).
    return rowTime_ > duration_;
}

ErrorCode AveragingSink::finish()
{
    if (inRow_ > 0) {
        if (const ErrorCode code = emitRow())
            return code;
    }
    return writer_.finish();
}

} // namespace vorun
