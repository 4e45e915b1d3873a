#include "recording/overview.h"

#include "recording/format.h"
#include "recording/header.h"
#include "recording/mappedcopy.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace vorun {

namespace {

// Records reach the pyramid through a stage buffer of about this size, in
// whole blocks; pages left behind are handed back every kReleaseEvery bytes,
// which is also how often progress is reported.
constexpr qint64 kStageBytes = 128 * 1024;
constexpr qint64 kReleaseEvery = qint64(8) << 20;

PassResult failed(ErrorCode code)
{
    PassResult r;
    r.code = code;
    return r;
}

// Min and max of each channel over n staged records, one pass. The channel
// count is a template argument so that the inner loop keeps its minima and
// maxima in registers.
template <int C>
void scanRecords(const unsigned char *rec, qint64 n, MinMax *acc)
{
    double mn[C], mx[C];
    for (int k = 0; k < C; ++k) {
        mn[k] = acc[k].min;
        mx[k] = acc[k].max;
    }
    constexpr std::size_t rs = (C + 1) * sizeof(double);
    for (qint64 i = 0; i < n; ++i, rec += rs) {
        double v[C];
        std::memcpy(v, rec + sizeof(double), sizeof v);
        for (int k = 0; k < C; ++k) {
            mn[k] = v[k] < mn[k] ? v[k] : mn[k];
            mx[k] = v[k] > mx[k] ? v[k] : mx[k];
        }
    }
    for (int k = 0; k < C; ++k) {
        acc[k].min = mn[k];
        acc[k].max = mx[k];
    }
}

void scan(int channels, const unsigned char *rec, qint64 n, MinMax *acc)
{
    switch (channels) {
    case 1:
        scanRecords<1>(rec, n, acc);
        break;
    case 2:
        scanRecords<2>(rec, n, acc);
        break;
    case 3:
        scanRecords<3>(rec, n, acc);
        break;
    default:
        break;
    }
}

} // namespace

Overview::~Overview()
{
    reset();
}

void Overview::reset()
{
    if (map_)
        file_.unmap(map_);
    map_ = nullptr;
    file_.close();
    levels_.clear();
    cache_.clear();
    cachedBlock_ = -1;
    records_ = 0;
    partialBytes_ = 0;
    built_ = false;
}

PassResult Overview::build(const QString &path, ConversionMonitor *monitor)
{
    reset();
    file_.setFileName(path);
    if (!openRecording(file_))
        return failed(CantOpenFile);
    if (const ErrorCode code = readHeader(file_, header_)) {
        reset();
        return failed(code);
    }
    channelList_ = channelListOf(header_.channelMask);
    recordSize_ = recordSizeOf(header_.channels);
    period_ = header_.samplePeriod * 1e-4;
    const qint64 area = qMax<qint64>(0, file_.size() - kFrameSize);
    records_ = area / recordSize_;
    partialBytes_ = trailingBytesOf(file_.size(), header_.channels);

    blockRecords_ = qMax(kMinBlockRecords, (records_ + kMaxBlocks - 1) / kMaxBlocks);
    const int ch = channelCount();
    // The level sizes are known before the pass: nothing grows during it.
    qint64 blocks = (records_ + blockRecords_ - 1) / blockRecords_;
    levels_.emplace_back(std::size_t(blocks * ch));
    while (blocks > 1) {
        blocks = (blocks + kFanOut - 1) / kFanOut;
        levels_.emplace_back(std::size_t(blocks * ch));
    }

    if (records_ > 0) {
        map_ = file_.map(kHeaderSize, records_ * recordSize_);
        if (!map_) {
            reset();
            return failed(FileMappingError);
        }
        adviseSequential(map_, std::size_t(records_ * recordSize_));
    }

    PassResult result;
    if (monitor && monitor->canceled()) {
        reset();
        result.canceled = true;
        return result;
    }

    // The pass: whole blocks through the stage, each block's extremes into
    // level 0.
    const qint64 perStage = blockRecords_ * qMax<qint64>(1, kStageBytes / (blockRecords_ * recordSize_));
    std::vector<unsigned char> stage(std::size_t(perStage * recordSize_));
    MinMax *level0 = levels_[0].data();
    qint64 releasedUpTo = 0;
    for (qint64 i = 0; i < records_;) {
        const qint64 n = qMin(perStage, records_ - i);
        if (!copyFromMapping(stage.data(), recordPtr(i), std::size_t(n * recordSize_))) {
            reset();
            return failed(FailedToRead);
        }
        for (qint64 j = 0; j < n; j += blockRecords_) {
            const qint64 block = (i + j) / blockRecords_;
            scan(ch, stage.data() + j * recordSize_, qMin(blockRecords_, n - j), level0 + block * ch);
        }
        i += n;
        const qint64 bytes = i * recordSize_;
        if (bytes - releasedUpTo >= kReleaseEvery || i == records_) {
            releasePages(map_ + releasedUpTo, map_ + bytes);
            releasedUpTo = bytes;
            if (monitor) {
                monitor->progress(i, records_);
                if (monitor->canceled()) {
                    reset();
                    result.canceled = true;
                    return result;
                }
            }
        }
    }

    for (std::size_t L = 1; L < levels_.size(); ++L) {
        const std::vector<MinMax> &below = levels_[L - 1];
        std::vector<MinMax> &above = levels_[L];
        const qint64 belowBlocks = qint64(below.size()) / qMax(1, ch);
        for (qint64 b = 0; b < belowBlocks; ++b) {
            for (int k = 0; k < ch; ++k)
                above[std::size_t((b / kFanOut) * ch + k)].add(below[std::size_t(b * ch + k)]);
        }
    }

    // From here on records are read a block at a time (readBytes); the file
    // stays open for that, the mapping goes.
    if (map_)
        file_.unmap(map_);
    map_ = nullptr;
    cache_.resize(std::size_t(blockRecords_ * recordSize_));
    built_ = true;
    result.ok = true;
    return result;
}

qint64 Overview::recordAt(double seconds) const
{
    const double i = std::ceil(seconds / period_);
    if (!(i > 0)) // NaN too
        return 0;
    if (i >= double(records_))
        return records_;
    return qint64(i);
}

void Overview::columnBounds(double t0, double t1, int columns, qint64 *bounds) const
{
    const double width = (t1 - t0) / columns;
    for (int c = 0; c < columns; ++c)
        bounds[c] = recordAt(t0 + c * width);
    bounds[columns] = recordAt(t1);
    // Rounding must not make them descend.
    for (int c = 1; c <= columns; ++c)
        bounds[c] = qMax(bounds[c], bounds[c - 1]);
}

bool Overview::loadBlock(qint64 block) const
{
    if (block == cachedBlock_)
        return true;
    const qint64 first = block * blockRecords_;
    const qint64 bytes = qMin(blockRecords_, records_ - first) * recordSize_;
    cachedBlock_ = -1;
    if (!readBytes(cache_.data(), first * recordSize_, bytes))
        return false;
    cachedBlock_ = block;
    return true;
}

bool Overview::readRaw(qint64 from, qint64 to, MinMax *acc) const
{
    const int ch = channelCount();
    while (from < to) {
        const qint64 block = from / blockRecords_;
        if (!loadBlock(block))
            return false;
        const qint64 first = block * blockRecords_;
        const qint64 end = qMin(to, qMin(first + blockRecords_, records_));
        scan(ch, cache_.data() + (from - first) * recordSize_, end - from, acc);
        from = end;
    }
    return true;
}

void Overview::fromLevels(qint64 lo, qint64 hi, MinMax *acc) const
{
    // [lo, hi) in blocks of level 0. At each level the ragged ends are taken
    // as they are and the whole groups between them one level up.
    const int ch = channelCount();
    std::size_t L = 0;
    while (lo < hi) {
        const std::vector<MinMax> &level = levels_[L];
        const qint64 loUp = (lo + kFanOut - 1) / kFanOut * kFanOut;
        const qint64 hiDown = hi / kFanOut * kFanOut;
        if (L + 1 >= levels_.size() || loUp >= hiDown) {
            for (qint64 b = lo; b < hi; ++b)
                for (int k = 0; k < ch; ++k)
                    acc[k].add(level[std::size_t(b * ch + k)]);
            return;
        }
        for (qint64 b = lo; b < loUp; ++b)
            for (int k = 0; k < ch; ++k)
                acc[k].add(level[std::size_t(b * ch + k)]);
        for (qint64 b = hiDown; b < hi; ++b)
            for (int k = 0; k < ch; ++k)
                acc[k].add(level[std::size_t(b * ch + k)]);
        lo = loUp / kFanOut;
        hi = hiDown / kFanOut;
        ++L;
    }
}

bool Overview::envelope(const qint64 *bounds, int columns, MinMax *out) const
{
    const int ch = channelCount();
    bool ok = built_;
    for (int c = 0; c < columns && ok; ++c) {
        MinMax *acc = out + qint64(c) * ch;
        for (int k = 0; k < ch; ++k)
            acc[k] = MinMax();
        const qint64 a = qBound<qint64>(0, bounds[c], records_);
        const qint64 b = qBound<qint64>(a, bounds[c + 1], records_);
        // Whole blocks inside [a, b); the last block counts as whole when b
        // is the end of the records.
        const qint64 firstWhole = (a + blockRecords_ - 1) / blockRecords_;
        const qint64 endWhole = b == records_ ? (records_ + blockRecords_ - 1) / blockRecords_ : b / blockRecords_;
        if (firstWhole >= endWhole) {
            ok = readRaw(a, b, acc);
            continue;
        }
        ok = readRaw(a, qMin(b, firstWhole * blockRecords_), acc)
            && readRaw(qMin(b, endWhole * blockRecords_), b, acc);
        fromLevels(firstWhole, endWhole, acc);
    }
    return ok;
}

bool Overview::values(qint64 from, qint64 to, double *out) const
{
    if (!built_)
        return false;
    from = qBound<qint64>(0, from, records_);
    to = qBound<qint64>(from, to, records_);
    const int ch = channelCount();
    while (from < to) {
        const qint64 block = from / blockRecords_;
        if (!loadBlock(block))
            return false;
        const qint64 first = block * blockRecords_;
        const qint64 end = qMin(to, first + blockRecords_);
        for (qint64 i = from; i < end; ++i, out += ch)
            std::memcpy(out, cache_.data() + (i - first) * recordSize_ + sizeof(double), std::size_t(ch) * sizeof(double));
        from = end;
    }
    return true;
}

bool Overview::readBytes(void *dst, qint64 offset, qint64 bytes) const
{
    // Read with pread rather than through the mapping: a block here and a
    // block there would fault in (and count against the process) a large
    // stretch of page cache around each one.
    const int fd = file_.handle();
    char *p = static_cast<char *>(dst);
    offset += kHeaderSize;
    while (bytes > 0) {
        const ssize_t n = ::pread(fd, p, std::size_t(bytes), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // an error, or the recording shrank
        p += n;
        offset += n;
        bytes -= n;
    }
    return true;
}

Span Overview::span(qint64 startSec, qint64 lengthSec) const
{
    const qint64 fileSize = kFrameSize + records_ * recordSize_ + partialBytes_;
    return computeSpan(fileSize, header_.channels, header_.samplePeriod, startSec, lengthSec);
}

} // namespace vorun
