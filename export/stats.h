#pragma once
// The figures of a range of a recording, per channel: count, minimum,
// maximum, mean, RMS, standard deviation and, for the current (channel 0,
// µA), the charge in µC. One pass over the records in constant memory.
//
// Every figure comes from exact sums. The sum of the values is the
// averaging stage's ExactSum, so the mean and the charge are the exact
// quotients rounded once. The squares of doubles are whole multiples of
// 2^-2148 below 2^2048, and SquareSum adds them without rounding into a
// fixed-point row of chunks as ExactSum does; the RMS and the SD are then
// the square roots of exact quotients worked out in 64-bit long double,
// which leaves them at most 0.502 ulp from the true value (the rounding to
// double, plus less than 2^-62 relative before it).
//
// NaN values are counted apart and left out of every figure. Infinities
// count and take part: they are the minimum or maximum, the mean, RMS and
// charge follow IEEE arithmetic (+inf with -inf gives NaN), and the SD is
// NaN.

#include "export/exactsum.h"
#include "recording/format.h"
#include "recording/pass.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

struct Attributes;

namespace vorun {

// An exact sum of the squares of finite doubles.
class SquareSum {
public:
    SquareSum();

    void add(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const unsigned e = unsigned(bits >> 52) & 0x7FF;
        std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
        unsigned p = 0; // v is m times 2^(p - 1074)
        if (e) {
            m |= std::uint64_t(1) << 52;
            p = e - 1;
        } else if (!m) {
            return;
        }
        // v^2 is m^2 (106 bits) times 2^(2p - 2148): chunks from limb k up.
        const unsigned q = 2 * p;
        const unsigned k = q >> 5, s = q & 31;
        const unsigned __int128 sq = static_cast<unsigned __int128>(m) * m;
        const unsigned __int128 a = static_cast<unsigned __int128>(std::uint64_t(sq)) << s; // 95 bits
        const unsigned __int128 b = (sq >> 64) << s;                                         // 73 bits, 64 up
        limb_[k] += std::uint64_t(a) & kChunk;
        limb_[k + 1] += std::uint64_t(a >> 32) & kChunk;
        limb_[k + 2] += std::uint64_t(a >> 64) + (std::uint64_t(b) & kChunk);
        limb_[k + 3] += std::uint64_t(b >> 32) & kChunk;
        limb_[k + 4] += std::uint64_t(b >> 64);
        if (int(k) < lo_)
            lo_ = int(k);
        if (int(k) + 4 > hi_)
            hi_ = int(k) + 4;
        if (++pending_ == kCarryEvery)
            propagate();
    }

    void add(const SquareSum &other);

    // The sum as a whole number of 2^-2148, in 32-bit chunks, lowest first
    // (empty for zero).
    void exactValue(std::vector<std::uint32_t> &magnitude) const;

private:
    static constexpr std::uint64_t kChunk = 0xFFFFFFFFu;
    // A value adds less than 2^34 to a limb: a billion fit in 64 bits.
    static constexpr std::uint32_t kCarryEvery = 1u << 30;
    // Squares reach bit 4096 + 42; two more limbs take a sum of 2^64.
    static constexpr int kLimbs = 136;

    void propagate();

    std::uint64_t limb_[kLimbs];
    int lo_;
    int hi_;
    std::uint32_t pending_ = 0;
};

// The figures of one channel. A figure that does not exist (no value, or
// the SD beside an infinity) is NaN.
struct ChannelStats {
    int channel = 0;         // the channel's number
    qint64 count = 0;        // values in the figures: the records less the NaN ones
    qint64 nanCount = 0;
    qint64 posInfCount = 0;  // +inf values, part of count
    qint64 negInfCount = 0;
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    double mean = std::numeric_limits<double>::quiet_NaN();
    double rms = std::numeric_limits<double>::quiet_NaN();
    double sd = std::numeric_limits<double>::quiet_NaN(); // population: divided by count
    bool hasCharge = false;  // channel 0: the sum of value times sample period
    double chargeUc = std::numeric_limits<double>::quiet_NaN();
};

// Sums of the channels while records go by; two accumulators over
// adjacent parts of a range merge into the one of the whole.
class StatsAccumulator {
public:
    // The channel numbers in the order of a record's values.
    explicit StatsAccumulator(const QVector<int> &channelList = {});

    // One record's values, in channel-list order.
    void add(const double *values)
    {
        for (int k = 0; k < values_; ++k) {
            const double v = values[k];
            Channel &c = channels_[std::size_t(k)];
            if (v != v) {
                ++c.nanCount;
                continue;
            }
            c.min = v < c.min ? v : c.min;
            c.max = v > c.max ? v : c.max;
            c.sum.add(v);
            if (v - v == 0.0) // finite
                c.squares.add(v);
            else
                ++(v > 0 ? c.posInf : c.negInf);
        }
        ++records_;
    }
    void add(const StatsAccumulator &other);

    // The sums as bytes and back: a block's sums travel from the walk's
    // worker to the thread that merges them in record order. addSaved()
    // is false for bytes that are not the sums of the same channel list.
    void save(BlockText &out) const;
    bool addSaved(const char *data, std::size_t n);

    qint64 records() const { return records_; }
    // The figures, in channel-list order; samplePeriod in units of 100 µs.
    QVector<ChannelStats> results(qint16 samplePeriod) const;

private:
    struct Channel {
        ExactSum sum;
        SquareSum squares;
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        qint64 nanCount = 0;
        qint64 posInf = 0;
        qint64 negInf = 0;
    };
    QVector<int> list_;
    int values_ = 0;
    std::vector<Channel> channels_;
    qint64 records_ = 0;
};

// The figures of `count` records laid out as in a recording (the time
// stamp, then one double per channel of channelList).
QVector<ChannelStats> statsOfRecords(const unsigned char *records, qint64 count,
                                     const QVector<int> &channelList, qint16 samplePeriod);

struct StatsResult {
    bool ok = false;
    bool canceled = false;
    ErrorCode code = NoError;
    QString detail;   // as ConvertResult's: a start past the end says so
    PassContext pass; // header, channel list, span
    qint64 records = 0;
    QVector<ChannelStats> channels;
};

// The figures of the range that the options' start and length choose in
// the recording at `path`: the records a conversion of that range writes
// (the same span and stop rule), one pass, progress and cancel through the
// monitor. A range without records fails with EmptyRange.
StatsResult statsOfRecording(const QString &path, const Attributes &options, ConversionMonitor *monitor);

} // namespace vorun
