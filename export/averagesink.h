#pragma once
// The averaging stage between the walk and a writer: each run of a fixed
// number of records, counted from the range's first record, becomes one
// row with the time stamp of its first record and each channel's exact
// mean, optionally followed by the channel's minimum and maximum. The last,
// shorter run is averaged over the records it holds.

#include "export/exactsum.h"
#include "recording/format.h"
#include "recording/pass.h"

#include <QString>

namespace vorun {

// The captions of a channel's minimum and maximum columns, made from the
// channel's own caption (translated in context "SwapFile").
QString minCaption(const QString &caption);
QString maxCaption(const QString &caption);

// What puts a range of `records` records on one sheet: the sheet spans the
// range's time (whole seconds, rounded up), and each row averages the fewest
// records that keep the sheet, names row included, under the workbook's
// 1,048,576 rows. averageSeconds is 0 (no averaging) when every record
// fits as it is.
struct SheetFit {
    qint64 sheetSize = 1;
    qint64 recordsPerRow = 1;
    double averageSeconds = 0.0;
};
SheetFit fitIntoOneSheet(qint64 records, qint16 samplePeriod, bool namesRow);

class AveragingSink : public RecordSink {
public:
    // seconds > 0; the writer receives the rows and stays the caller's.
    AveragingSink(RecordSink &writer, double seconds, bool minMax);

    // Records per row: round(seconds × 10000 ÷ samplePeriod), at least 1;
    // 0 when seconds is not above 0 (no averaging).
    static qint64 recordsPerRow(double seconds, qint16 samplePeriod);
    // The rows that `records` records give (all of them without averaging).
    static qint64 rowsOf(qint64 records, double seconds, qint16 samplePeriod);

    ErrorCode begin(const PassContext &ctx) override;
    ErrorCode record(const double *cells) override;
    bool endsWalk(double t) override;
    bool appliesStopRule() const override { return true; }
    ErrorCode finish() override;

private:
    ErrorCode emitRow();

    RecordSink &writer_;
    double seconds_;
    bool minMax_;
    qint64 perRow_ = 1;
    qint64 inRow_ = 0;   // records of the row under way
    int values_ = 0;
    double duration_ = 0.0;
    bool emitted_ = false; // the last record completed a row
    double rowTime_ = 0.0;
    ExactSum sums_[kMaxChannels];
    double min_[kMaxChannels] = {};
    double max_[kMaxChannels] = {};
    double row_[1 + 3 * kMaxChannels] = {};
};

} // namespace vorun
