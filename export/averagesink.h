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

// One row under way: each channel's exact sum and, with minMax, its
// extremes; take() writes the row and starts the next.
class RowAverage {
public:
    void setup(int values, bool minMax)
    {
        values_ = values;
        minMax_ = minMax;
    }
    void add(const double *cells)
    {
        if (count_ == 0) {
            time_ = cells[0];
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
        ++count_;
    }
    qint64 count() const { return count_; }
    double time() const { return time_; }
    // The row: the first record's time stamp, then per channel the mean
    // (and its minimum and maximum); 1 + values (or 3 values) doubles.
    void take(double *row);

private:
    int values_ = 0;
    bool minMax_ = false;
    qint64 count_ = 0;
    double time_ = 0.0;
    ExactSum sums_[kMaxChannels];
    double min_[kMaxChannels] = {};
    double max_[kMaxChannels] = {};
};

class AveragingSink : public RecordSink {
public:
    // seconds > 0; the writer receives the rows and stays the caller's.
    AveragingSink(RecordSink &writer, double seconds, bool minMax);

    // Records per row: round(seconds × 10000 ÷ samplePeriod), at least 1;
    // 0 when seconds is not above 0 (no averaging).
    static qint64 recordsPerRow(double seconds, qint16 samplePeriod);
    // The rows that `records` records give (all of them without averaging).
    static qint64 rowsOf(qint64 records, double seconds, qint16 samplePeriod);
    // The seconds a row covers: its whole records (0 without averaging).
    static double rowSeconds(double seconds, qint16 samplePeriod);

    ErrorCode begin(const PassContext &ctx) override;
    ErrorCode record(const double *cells) override;
    bool endsWalk(double t) override;
    qint64 recordsPerRow() const override { return perRow_; }
    ErrorCode finish() override;
    // Blocks of whole rows are averaged on the workers when the writer
    // formats blocks itself.
    std::unique_ptr<BlockFormatter> blockFormatter() override;
    ErrorCode writeText(const char *data, std::size_t n, qint64 roundedToZero) override
    {
        return writer_.writeText(data, n, roundedToZero);
    }
    ErrorCode endText() override { return writer_.endText(); }

private:
    ErrorCode emitRow();

    RecordSink &writer_;
    double seconds_;
    bool minMax_;
    qint64 perRow_ = 1;
    int values_ = 0;
    bool emitted_ = false; // the last record completed a row
    double rowTime_ = 0.0;
    RowAverage row_;
    double cells_[1 + 3 * kMaxChannels] = {};
};

// The pass over the recording in `file` into `writer`, through an
// averaging stage when the options ask for rows of means (averageSeconds
// above 0, with averageMinMax); runPass otherwise.
PassResult runPassAveraged(QFile &file, const Attributes &options, RecordSink &writer,
                           ConversionMonitor *monitor, PassContext &state);

} // namespace vorun
