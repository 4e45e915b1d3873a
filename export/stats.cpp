/*
 * Turns a pass over recording records into per-channel figures, postponing rounding until the
 * results are asked for. Each record updates a StatsAccumulator; blocks done on workers get
 * accumulators of their own, which travel as raw bytes through StatsFormatter to StatsSink and are
 * merged there. SquareSum keeps the squares in wide limbs whose carries are settled only now and
 * then, so they must be propagated before the limbs are read as a number. The Chunks helpers do
 * the whole-number arithmetic for the standard deviation, and long double enters only at the final
 * quotient and root.
 */
#include "export/stats.h"

#include "export/convert.h"

#include "recording/attributes.h"
#include "recording/summary.h"

#include <QFile>

#include <cfloat>
#include <cmath>
#include <memory>
#include <type_traits>

namespace vorun {

static_assert(LDBL_MANT_DIG >= 64, "the RMS and SD bounds need a long double of 64 bits or more");

namespace {

using Chunks = std::vector<std::uint32_t>; // a whole number, 32-bit chunks, lowest first

// Keeps the form the other helpers rely on: no zero chunk at the top, and zero itself is the empty
// vector. Without it less() would misjudge by size and approximate() would waste its leading
// chunks.
void trim(Chunks &a)
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

Chunks product(const Chunks &a, const Chunks &b)
{
    // A product needs at most the two lengths together; an empty operand leaves only zeros, which
    // trim() reduces to the empty vector.
    Chunks r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // Cannot overflow: at the largest, (2^32 - 1)^2 + 2 (2^32 - 1) is exactly 2^64 - 1.
            const std::uint64_t t = std::uint64_t(a[i]) * b[j] + r[i + j] + carry;
            r[i + j] = std::uint32_t(t);
            carry = t >> 32;
        }
        // Plain assignment is enough, because earlier rows reached no higher than the chunk below
        // this one.
        r[i + b.size()] = std::uint32_t(carry);
    }
    trim(r);
    return r;
}

Chunks chunksOf(std::uint64_t n)
{
    Chunks r{std::uint32_t(n), std::uint32_t(n >> 32)};
    trim(r);
    return r;
}

// a - b for a >= b.
Chunks difference(const Chunks &a, const Chunks &b)
{
    Chunks r(a);
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        // Signed, so a negative t shows that a borrow is due. For {0, 1} - {1} the low chunk gives
        // -1, stored as 0xFFFFFFFF with a borrow, and the next gives 0, which trim() drops.
        std::int64_t t = std::int64_t(r[i]) - borrow - (i < b.size() ? std::int64_t(b[i]) : 0);
        borrow = t < 0;
        r[i] = std::uint32_t(t + (borrow << 32));
    }
    trim(r);
    return r;
}

// Both numbers must be trimmed, since the one with more chunks is taken as larger before any chunk
// is compared.
bool less(const Chunks &a, const Chunks &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}

// The number to within 2^-63 relative (its top 96 bits; the rest cut).
long double approximate(const Chunks &a)
{
    if (a.empty())
        return 0.0L;
    const std::size_t top = a.size() - 1;
    long double v = 0.0L;
    // Three chunks, because the top one may hold a single significant bit: two would then give
    // only 33 bits, three give at least 65.
    for (std::size_t i = 0; i < 3 && i <= top; ++i)
        v = v * 4294967296.0L + a[top - i];
    const std::size_t taken = top < 2 ? top + 1 : 3;
    // Puts back the weight of the chunks left out: with five chunks, three are taken and the
    // result is scaled by 2^64.
    return std::ldexp(v, int(32 * (a.size() - taken)));
}

// sqrt(x / d) times 2^-1074, x in units of 2^-2148: the square root of a
// number in those units lands in units of 2^-1074.
double rootOfQuotient(const Chunks &x, long double d)
{
    const long double q = approximate(x) / d;
    // The scaling happens in long double, so the conversion to double comes last. With x = 2^2148,
    // which stands for 1, and d = 1, the root is 2^1074 and the result 1.
    return double(std::ldexp(std::sqrt(q), -1074));
}

} // namespace

SquareSum::SquareSum()
{
    for (std::uint64_t &l : limb_)
        l = 0;
    // An empty range, low end above high end: the first value added sets both ends, and
    // propagate() has nothing to do until then.
    lo_ = kLimbs;
    hi_ = -1;
}

void SquareSum::propagate()
{
    pending_ = 0;
    if (lo_ > hi_)
        return;
    std::uint64_t carry = 0;
    int i = lo_;
    // Runs on past hi_ while a carry remains, so the used range can grow upwards; afterwards each
    // limb in it is below 2^32.
    for (; i <= hi_ || carry; ++i) {
        const std::uint64_t v = limb_[i] + carry;
        limb_[i] = v & kChunk;
        carry = v >> 32;
    }
    hi_ = i - 1;
}

void SquareSum::add(const SquareSum &other)
{
    // Works on a copy, as other is const and its limbs may still hold unsettled carries. With both
    // sides propagated first, a limb sum stays below 2^33.
    SquareSum o(other);
    o.propagate();
    propagate();
    for (int i = o.lo_; i <= o.hi_; ++i)
        limb_[i] += o.limb_[i];
    if (o.lo_ < lo_)
        lo_ = o.lo_;
    if (o.hi_ > hi_)
        hi_ = o.hi_;
    // Counts the merged limbs as two added values towards the next propagate(), more than they can
    // take up, so the limit on limb growth still holds.
    pending_ = 2;
}

void SquareSum::exactValue(std::vector<std::uint32_t> &magnitude) const
{
    SquareSum c(*this);
    c.propagate();
    // An empty sum has hi_ = -1 and so gives zero chunks; limbs below lo_ are left at the zeros
    // filled in here.
    magnitude.assign(std::size_t(c.hi_ + 1), 0);
    for (int i = c.lo_; i <= c.hi_; ++i)
        magnitude[std::size_t(i)] = std::uint32_t(c.limb_[i]);
    trim(magnitude);
}

StatsAccumulator::StatsAccumulator(const QVector<int> &channelList)
    : list_(channelList)
    , values_(channelList.size())
    , channels_(std::size_t(channelList.size()))
{
}

void StatsAccumulator::add(const StatsAccumulator &other)
{
    for (int k = 0; k < values_ && k < other.values_; ++k) {
        Channel &c = channels_[std::size_t(k)];
        const Channel &o = other.channels_[std::size_t(k)];
        c.sum.add(o.sum);
        c.squares.add(o.squares);
        // A side without values holds +inf as minimum and -inf as maximum, so it never displaces
        // the other side's figures.
        c.min = o.min < c.min ? o.min : c.min;
        c.max = o.max > c.max ? o.max : c.max;
        c.nanCount += o.nanCount;
        c.posInf += o.posInf;
        c.negInf += o.negInf;
    }
    records_ += other.records_;
}

void StatsAccumulator::save(BlockText &out) const
{
    static_assert(std::is_trivially_copyable<Channel>::value, "the sums travel as bytes");
    // The layout is the record count, then the channels' memory images in list order; addSaved()
    // reads back exactly this.
    out.resize(sizeof records_ + channels_.size() * sizeof(Channel));
    std::memcpy(out.data(), &records_, sizeof records_);
    if (!channels_.empty())
        std::memcpy(out.data() + sizeof records_, channels_.data(), channels_.size() * sizeof(Channel));
}

bool StatsAccumulator::addSaved(const char *data, std::size_t n)
{
    if (n != sizeof records_ + channels_.size() * sizeof(Channel))
        return false;
    // Copying into a real accumulator lets data have any alignment and leaves the merging to
    // add().
    StatsAccumulator part(list_);
    std::memcpy(&part.records_, data, sizeof records_);
    if (!channels_.empty())
        std::memcpy(part.channels_.data(), data + sizeof records_, channels_.size() * sizeof(Channel));
    add(part);
    return true;
}

QVector<ChannelStats> StatsAccumulator::results(qint16 samplePeriod) const
{
    QVector<ChannelStats> out;
    for (int k = 0; k < values_; ++k) {
        const Channel &c = channels_[std::size_t(k)];
        ChannelStats s;
        s.channel = list_[k];
        s.nanCount = c.nanCount;
        // NaN values are counted per channel, so channels of the same range can have different
        // counts.
        s.count = records_ - c.nanCount;
        s.posInfCount = c.posInf;
        s.negInfCount = c.negInf;
        s.hasCharge = s.channel == 0;
        if (s.count > 0) {
            const std::uint64_t n = std::uint64_t(s.count);
            s.min = c.min;
            s.max = c.max;
            s.mean = c.sum.quotient(1, n);
            // A sample period of zero or less is taken as 1. Multiplier and divisor go into one
            // quotient call, so the sum is not rounded to a double in between.
            if (s.hasCharge)
                s.chargeUc = c.sum.quotient(std::uint32_t(qMax<qint16>(1, samplePeriod)), kRecordsPerSecondAtPeriod1);
            // The squares cover finite values only, so they cannot give the RMS here; the SD keeps
            // its NaN default.
            if (c.posInf || c.negInf) {
                s.rms = std::numeric_limits<double>::infinity();
            } else {
                // n·SD² n = n Σv² - (Σv)², exactly, in units of 2^-2148.
                Chunks squares, sum;
                // The sign is needed only to make the call: the sum is squared below.
                bool negative = false;
                c.squares.exactValue(squares);
                c.sum.exactValue(sum, negative);
                const long double ld = (long double)n;
                s.rms = rootOfQuotient(squares, ld);
                // For the values 1, 2 and 4: n = 3, Σv² = 21 and Σv = 7, so the spread is 63 - 49
                // = 14 and the SD is sqrt(14 / 9), about 1.247. Equal values cancel to an empty
                // spread and an SD of 0. Subtracting whole numbers avoids the digits lost when two
                // close rounded values are subtracted.
                const Chunks scaled = product(squares, chunksOf(n));
                const Chunks square = product(sum, sum);
                // Never below: Σv² n >= (Σv)² for any values.
                const Chunks spread = less(scaled, square) ? Chunks() : difference(scaled, square);
                s.sd = rootOfQuotient(spread, ld * ld);
            }
        }
        out << s;
    }
    return out;
}

QVector<ChannelStats> statsOfRecords(const unsigned char *records, qint64 count,
                                     const QVector<int> &channelList, qint16 samplePeriod)
{
    StatsAccumulator acc(channelList);
    const std::size_t rs = std::size_t(recordSizeOf(qint8(channelList.size())));
    double cells[kSlots];
    for (qint64 i = 0; i < count; ++i) {
        // Copied out because the bytes need not be aligned for doubles; a record must fit in
        // kSlots cells. The first cell is the time stamp, hence cells + 1.
        std::memcpy(cells, records + std::size_t(i) * rs, rs);
        acc.add(cells + 1);
    }
    return acc.results(samplePeriod);
}

namespace {

// A block of records on a worker of the walk: its sums, as bytes, are the
// block's "text", which the walk hands back in record order (and only for
// the blocks up to a cancel or the stop rule).
class StatsFormatter : public BlockFormatter {
public:
    explicit StatsFormatter(const QVector<int> &list) : list_(list) {}
    bool format(const unsigned char *records, qint64 count, std::size_t recordBytes, BlockText &out) override
    {
        // A fresh accumulator for each block, so the saved bytes hold that block's sums alone and
        // nothing is counted twice when they are merged.
        StatsAccumulator acc(list_);
        double cells[kSlots];
        for (qint64 i = 0; i < count; ++i, records += recordBytes) {
            std::memcpy(cells, records, recordBytes);
            acc.add(cells + 1);
        }
        acc.save(out);
        return true;
    }

private:
    QVector<int> list_;
};

// Takes records singly through record() or as saved block sums through writeText(); both end in
// acc, and exact sums come out the same however the range was split.
class StatsSink : public RecordSink {
public:
    ErrorCode begin(const PassContext &ctx) override
    {
        // The list must be in place before blockFormatter() copies it, or the blocks' saved size
        // would not match that of acc.
        list = ctx.channelList;
        acc = StatsAccumulator(list);
        return NoError;
    }
    ErrorCode record(const double *cells) override
    {
        acc.add(cells + 1);
        return NoError;
    }
    std::unique_ptr<BlockFormatter> blockFormatter() override { return std::make_unique<StatsFormatter>(list); }
    // A block's sums are a few KiB to merge: every worker pays.
    unsigned maxBlockWorkers() const override { return ~0u; }
    ErrorCode writeText(const char *data, std::size_t n, qint64 /*roundedToZero*/) override
    {
        return acc.addSaved(data, n) ? NoError : InternalFileError;
    }
    QVector<int> list;
    StatsAccumulator acc;
};

} // namespace

StatsResult statsOfRecording(const QString &path, const Attributes &options, ConversionMonitor *monitor)
{
    StatsResult r;
    QFile in(path);
    StatsSink sink;
    const PassResult p = runPass(in, options, sink, monitor, r.pass);
    r.ok = p.ok;
    r.canceled = p.canceled;
    r.code = p.code;
    // Filled in before the success check, so a failed or canceled pass still reports its code and
    // detail, while records stays 0 and channels empty.
    r.detail = passFailureDetail(r.code, r.pass, options);
    if (!p.ok)
        return r;
    r.records = sink.acc.records();
    r.channels = sink.acc.results(r.pass.header.samplePeriod);
    return r;
}

} // namespace vorun
