#pragma once
// The overview of a recording for a plot of it: one streaming pass over the
// mapped record area builds a pyramid of per-channel minima and maxima over
// blocks of records, of a size bounded whatever the recording's length. The
// envelope of a row of pixel columns is then read from the pyramid where a
// column covers whole blocks, and from the records themselves at its edges,
// so that it is exact at any zoom while reading at most about one block per
// column from the file.
//
// A record's place on the time axis is its index times the sample period,
// the same rule by which a conversion's start and length pick records.

#include "recording/pass.h"

#include <QFile>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <limits>
#include <vector>

namespace vorun {

// The smallest and the largest value of a channel over some records, NaN
// left out. An empty one (no records, or NaN only) has min > max.
struct MinMax {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool empty() const { return !(min <= max); }
    void add(double v)
    {
        // Both comparisons are false for NaN, which is thereby skipped.
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    void add(const MinMax &o)
    {
        if (o.min < min)
            min = o.min;
        if (o.max > max)
            max = o.max;
    }
};

class Overview {
public:
    // Records per pyramid block at least, and blocks at most: about 13 MB
    // for three channels however long the recording is.
    static constexpr qint64 kMinBlockRecords = 64;
    static constexpr qint64 kMaxBlocks = qint64(1) << 18;
    // Blocks of one level that make one block of the next.
    static constexpr int kFanOut = 8;

    Overview() = default;
    ~Overview();
    Overview(const Overview &) = delete;
    Overview &operator=(const Overview &) = delete;

    // Opens the recording at `path`, maps its record area (the whole records
    // that fit between the header and the tail) and builds the pyramid in one
    // pass. The monitor is asked canceled() once before the pass, and gets
    // progress(records done, record count) followed by canceled() every few
    // MiB and at the end. The recording stays open for envelope() and
    // values() until the overview is destroyed or built again; they read the
    // blocks they need with pread, which fails cleanly where the file shrank.
    PassResult build(const QString &path, ConversionMonitor *monitor);

    bool isBuilt() const { return built_; }
    const RecordingHeader &header() const { return header_; }
    const QVector<int> &channelList() const { return channelList_; }
    int channelCount() const { return channelList_.size(); }
    qint64 recordCount() const { return records_; }
    // Bytes after the last whole record, before the tail: a recording that
    // was cut short or is still being written.
    qint64 partialBytes() const { return partialBytes_; }
    double periodSeconds() const { return period_; }
    // Time of the last record (0 without records).
    double lastTime() const { return records_ > 0 ? double(records_ - 1) * period_ : 0.0; }
    qint64 blockRecords() const { return blockRecords_; }

    // The span a conversion of [startSec, startSec + lengthSec) takes
    // (lengthSec negative: to the end), by computeSpan's rule, and the
    // index of its first record.
    Span span(qint64 startSec, qint64 lengthSec) const;
    qint64 firstRecordOf(const Span &span) const { return (span.startOffset - kHeaderSize) / recordSize_; }

    // Index of the first record at or after `seconds`, within [0, count].
    qint64 recordAt(double seconds) const;
    // Column c of `columns` equal columns over [t0, t1) seconds holds the
    // records [bounds[c], bounds[c + 1]); bounds needs columns + 1 places.
    void columnBounds(double t0, double t1, int columns, qint64 *bounds) const;

    // out[c * channelCount() + k]: channel k over the records
    // [bounds[c], bounds[c + 1]), which are ascending within [0, count].
    // False when the recording could not be read (it shrank).
    bool envelope(const qint64 *bounds, int columns, MinMax *out) const;

    // The values of records [from, to): out[(i - from) * channelCount() + k].
    bool values(qint64 from, qint64 to, double *out) const;

private:
    void reset();
    bool readRaw(qint64 from, qint64 to, MinMax *acc) const;
    void fromLevels(qint64 lo, qint64 hi, MinMax *acc) const;
    const uchar *recordPtr(qint64 i) const { return map_ + i * recordSize_; }
    bool loadBlock(qint64 block) const;
    bool readBytes(void *dst, qint64 offset, qint64 bytes) const;

    QFile file_;
    uchar *map_ = nullptr;
    RecordingHeader header_;
    QVector<int> channelList_;
    qint64 recordSize_ = 8;
    qint64 records_ = 0;
    qint64 partialBytes_ = 0;
    double period_ = 1e-4;
    qint64 blockRecords_ = kMinBlockRecords;
    bool built_ = false;
    // levels_[0] holds one MinMax per channel per block, levels_[L] per
    // kFanOut^L blocks; the last level has a single entry per channel.
    std::vector<std::vector<MinMax>> levels_;

    // The block last read raw, kept because adjacent columns share the
    // block that straddles their boundary.
    mutable std::vector<unsigned char> cache_;
    mutable qint64 cachedBlock_ = -1;
};

} // namespace vorun
