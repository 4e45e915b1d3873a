#include "recording/pass.h"

#include "recording/format.h"
#include "recording/mappedcopy.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QFile>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace vorun {

QDateTime absoluteBase(const Attributes &options)
{
    if (!options.relativeTime && options.version >= 2)
        return QDateTime::fromMSecsSinceEpoch(options.startTime, Qt::UTC);
    return QDateTime();
}

namespace {

// Records are staged from the mapping in blocks: a whole number of records
// of any size (8, 16, 24 or 32 bytes) fits exactly in 96-byte units.
constexpr std::size_t kStageBytes = 96 * 1024;
constexpr qint64 kProgressEvery = 1000;
// Pages of the span that the walk has left behind are handed back every so
// often, so that the process's memory stays flat however long the recording.
constexpr qint64 kReleaseEvery = qint64(8) << 20;

void releaseConsumed(const uchar *from, const uchar *to)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t a = (std::uintptr_t(from) + page - 1) & ~(page - 1);
    const std::uintptr_t b = std::uintptr_t(to) & ~(page - 1);
    if (b > a)
        madvise(reinterpret_cast<void *>(a), b - a, MADV_DONTNEED);
}

struct Closer {
    QFile &file;
    uchar *map = nullptr;
    ~Closer()
    {
        if (map)
            file.unmap(map);
        file.close();
    }
};

PassResult failed(ErrorCode code)
{
    PassResult r;
    r.code = code;
    return r;
}

// The record walk. The stop rule looks at the record output just before:
// the first record whose time stamp exceeds the duration is still output.
PassResult walk(const uchar *spanData, qint64 rs, qint64 count, double duration,
                RecordSink &sink, ConversionMonitor *monitor)
{
    PassResult result;
    result.ok = true;
    const std::size_t recordBytes = std::size_t(rs);
    const qint64 perStage = qint64(kStageBytes) / rs;
    alignas(8) static thread_local unsigned char stage[kStageBytes];
    double cells[kSlots] = {0.0, 0.0, 0.0, 0.0};
    double previous = 0.0;
    qint64 untilProgress = 1; // progress after record 0, then every 1000
    bool stop = monitor && monitor->canceled();
    qint64 releasedUpTo = 0;

    for (qint64 i = 0; i < count;) {
        if (i * rs - releasedUpTo >= kReleaseEvery) {
            releaseConsumed(spanData + releasedUpTo, spanData + i * rs);
            releasedUpTo = i * rs;
        }
        const qint64 n = qMin(perStage, count - i);
        if (!copyFromMapping(stage, spanData + i * rs, std::size_t(n * rs)))
            return failed(FailedToRead);
        const unsigned char *rec = stage;
        for (const qint64 end = i + n; i < end; ++i, rec += recordBytes) {
            if (stop) {
                result.ok = false;
                result.canceled = true;
                return result;
            }
            if (previous > duration) // false when either is NaN
                return result;
            std::memcpy(cells, rec, recordBytes);
            previous = cells[0];
            if (const ErrorCode code = sink.record(cells))
                return failed(code);
            if (--untilProgress == 0) {
                untilProgress = kProgressEvery;
                if (monitor) {
                    monitor->progress(i, count);
                    stop = monitor->canceled();
                }
            }
            if (sink.endsWalk(previous))
                return result;
        }
    }
    return result;
}

} // namespace

PassResult runPass(QFile &file, const Attributes &options, RecordSink &sink,
                   ConversionMonitor *monitor, PassContext &state)
{
    if (!openRecording(file))
        return failed(CantOpenFile);
    Closer closer{file};

    if (const ErrorCode code = readHeader(file, state.header))
        return failed(code);
    state.channelList = channelListOf(state.header.channelMask);
    if (const ErrorCode code = readDuration(file, state.header.channels, state.duration))
        return failed(code);

    const qint64 fileSize = file.size();
    const qint64 rs = recordSizeOf(state.header.channels);
    state.trailingBytes = trailingBytesOf(fileSize, state.header.channels);
    state.span = computeSpan(fileSize, state.header.channels, state.header.samplePeriod,
                             options.startSec, options.convertLength);
    if (!state.span.valid())
        return failed(FileMappingError);
    const uchar *spanData = nullptr;
    if (state.span.spanBytes > 0) {
        closer.map = file.map(state.span.startOffset, state.span.spanBytes);
        if (!closer.map)
            return failed(FileMappingError);
        spanData = closer.map;
        adviseSequential(spanData, std::size_t(state.span.spanBytes));
    }

    state.base = absoluteBase(options);
    state.baseMs = state.base.isNull() ? 0 : state.base.toMSecsSinceEpoch();
    if (const ErrorCode code = sink.begin(state))
        return failed(code);

    // A NaN duration turns the walk's own stop rule off.
    const double stopAfter = sink.appliesStopRule() ? std::numeric_limits<double>::quiet_NaN() : state.duration;
    PassResult result = walk(spanData, rs, state.span.recordCount, stopAfter, sink, monitor);
    if (result.ok) {
        if (const ErrorCode code = sink.finish())
            return failed(code);
    } else if (result.canceled) {
        // What was output before the cancel stays in the output; whether it
        // is kept is the caller's choice (an atomic output discards it).
        sink.finish();
    }
    return result;
}

} // namespace vorun
