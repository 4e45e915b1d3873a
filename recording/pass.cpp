#include "recording/pass.h"

#include "recording/channelchoice.h"
#include "recording/format.h"
#include "recording/mappedcopy.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "system/workerpool.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vorun {

QDateTime absoluteBase(const Attributes &options)
{
    if (options.timeFormat() != TimeFormat::Relative && options.version >= 2)
        return QDateTime::fromMSecsSinceEpoch(options.startTime, Qt::UTC);
    return QDateTime();
}

namespace {

// Records are staged from the mapping in blocks: a whole number of records
// of any size (8, 16, 24 or 32 bytes) fits exactly in 96-byte units.
constexpr std::size_t kStageBytes = 96 * 1024;
constexpr qint64 kProgressEvery = 1000;

struct Closer {
    QFile &file;
    uchar *map = nullptr;
    QString name = file.fileName(); // an open by descriptor clears it
    ~Closer()
    {
        if (map)
            file.unmap(map);
        file.close();
        file.setFileName(name);
    }
};

PassResult failed(ErrorCode code)
{
    PassResult r;
    r.code = code;
    return r;
}

// A record into cells by a copy of fixed size: memcpy of a size known only
// at run time is a string move, whose start costs more than the copy.
inline void copyRecord(double *cells, const unsigned char *rec, std::size_t bytes)
{
    switch (bytes) {
    case 8: std::memcpy(cells, rec, 8); break;
    case 16: std::memcpy(cells, rec, 16); break;
    case 24: std::memcpy(cells, rec, 24); break;
    default: std::memcpy(cells, rec, 32); break;
    }
    static_assert(kSlots * 8 == 32, "records of at most four slots");
}

// n bytes of the file from offset on; false when fewer could be read (a
// recording cut short while it is converted).
bool readAt(int fd, qint64 offset, unsigned char *dst, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, dst, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        dst += got;
        offset += got;
        n -= std::size_t(got);
    }
    return true;
}

// The record walk. The stop rule looks at the record output just before:
// the first record whose time stamp exceeds the duration is still output.
// The records are read in stages with pread, as the walk in blocks reads
// them: no page faults to map them, no pages to hand back behind the walk.
PassResult walk(int fd, qint64 startOffset, qint64 rs, qint64 count, double duration,
                RecordSink &sink, ConversionMonitor *monitor, const ChannelChoice &choice)
{
    PassResult result;
    result.ok = true;
    const std::size_t recordBytes = std::size_t(rs);
    const qint64 perStage = qint64(kStageBytes) / rs;
    alignas(8) static thread_local unsigned char stage[kStageBytes];
    double cells[kSlots] = {0.0, 0.0, 0.0, 0.0};
    double previous = 0.0; // time stamp of the last row's first record
    qint64 rowFirst = 0;   // and that record's index
    const qint64 perRow = qMax<qint64>(1, sink.recordsPerRow());
    const bool mayEnd = sink.mayEndWalk();
    qint64 untilRow = 1;      // records until the next row starts
    qint64 untilProgress = 1; // progress after record 0, then every 1000
    bool stop = monitor && monitor->canceled();

    for (qint64 i = 0; i < count;) {
        const qint64 n = qMin(perStage, count - i);
        if (!readAt(fd, startOffset + i * rs, stage, std::size_t(n * rs)))
            return failed(FailedToRead);
        const unsigned char *rec = stage;
        for (const qint64 end = i + n; i < end; ++i, rec += recordBytes) {
            if (stop) {
                result.ok = false;
                result.canceled = true;
                return result;
            }
            const bool rowStart = --untilRow == 0;
            if (rowStart && previous > duration) { // false when either is NaN
                result.stampStop = rowFirst;
                result.stopStamp = previous;
                return result;
            }
            copyRecord(cells, rec, recordBytes);
            if (!choice.whole)
                choice.pick(cells);
            if (rowStart) {
                previous = cells[0];
                rowFirst = i;
                untilRow = perRow;
            }
            if (const ErrorCode code = sink.record(cells))
                return failed(code);
            ++result.records;
            if (--untilProgress == 0) {
                untilProgress = kProgressEvery;
                if (monitor) {
                    monitor->progress(i, count);
                    stop = monitor->canceled();
                }
            }
            if (mayEnd && sink.endsWalk(previous)) {
                result.endedEarly = i + 1 < count;
                return result;
            }
        }
    }
    return result;
}

// What one block became, in its slot until the pass's thread has written
// it: its range, where the stop rule cut it, and its text. BlockWork::run
// fills it on a worker, which reads the records with pread rather than
// copying them out of a mapping: the bytes come straight from the page
// cache, with no page faults to map them and no pages to hand back behind
// the walk.
struct BlockJob {
    qint64 count = 0;
    qint64 first = 0;        // index of its first record in the span
    bool cut = false;        // the stop rule ended the output in this block
    qint64 cutRow = 0;       // then: the first record of its last row, in the block
    double cutStamp = 0.0;   // and that record's time stamp
    bool readFailed = false;
    bool ok = false;
    qint64 roundedToZero = 0;
    BlockText text;
};

// What a worker (or the pass's thread) needs only while it formats a block:
// its formatter and the block's records.
struct BlockRunner {
    std::unique_ptr<BlockFormatter> formatter;
    std::vector<unsigned char, UninitializedAllocator<unsigned char>> records;
};

// The blocks of one walk: block k holds the records from k * blockRecords
// on and is formatted into the job of slot k % jobs.size().
struct BlockWork : JobWindow::Work {
    std::vector<std::unique_ptr<BlockJob>> jobs; // the slots
    std::vector<BlockRunner> runners;            // one for each who runs blocks
    int fd = -1;             // the recording, read with pread
    qint64 spanOffset = 0;
    qint64 total = 0;        // records of the span
    qint64 blockRecords = 0;
    const ChannelChoice *choice = nullptr;
    std::size_t recordBytes = 0;
    double duration = 0.0;
    qint64 perRow = 1;       // records of one row; blocks hold whole rows

    BlockJob &job(std::int64_t index) { return *jobs[std::size_t(index % std::int64_t(jobs.size()))]; }

    // False when the block ends the walk: cut by the stop rule, or it
    // failed (nothing after it is written).
    bool run(std::int64_t index, unsigned runner) override
    {
        BlockJob &job = this->job(index);
        BlockRunner &by = runners[runner];
        job.first = index * blockRecords;
        job.count = qMin(blockRecords, total - job.first);
        job.text.clear();
        job.ok = false;
        job.cut = false;
        job.readFailed = false;
        try {
            by.records.resize(std::size_t(job.count) * recordBytes);
            unsigned char *records = by.records.data();
            job.readFailed = !readAt(fd, spanOffset + job.first * qint64(recordBytes), records, by.records.size());
            if (job.readFailed)
                return false;
            std::size_t bytes = recordBytes;
            if (!choice->whole) {
                choice->pickRecords(records, job.count, recordBytes);
                bytes = choice->recordBytes();
            }
            // The stop rule: the first row whose first record is past the
            // duration is the last.
            for (qint64 k = 0; k < job.count; k += perRow) {
                double t;
                std::memcpy(&t, records + std::size_t(k) * bytes, sizeof t);
                if (t > duration) { // false when either is NaN
                    job.count = qMin(job.count, k + perRow);
                    job.cut = true;
                    job.cutRow = k;
                    job.cutStamp = t;
                    break;
                }
            }
            job.ok = by.formatter->format(records, job.count, bytes, job.text);
            job.roundedToZero = by.formatter->roundedToZero();
        } catch (...) {
            job.ok = false;
        }
        return job.ok && !job.cut;
    }
};

std::mutex g_blockWalkMutex;
BlockWalk g_blockWalk;

// The walk in blocks: workers read, cut and format blocks of records at the
// same time, each taking up the next block itself as soon as it is done
// with one, and their text is written here in record order. A cancel seen
// after a block was written stops the walk there; blocks still under way
// are dropped, as are those after the block the stop rule cut.
PassResult walkBlocks(int fd, qint64 spanOffset, qint64 rs, qint64 count, double duration, RecordSink &sink,
                      ConversionMonitor *monitor, const BlockWalk &plan, unsigned workers,
                      std::unique_ptr<BlockFormatter> first, const ChannelChoice &choice)
{
    bool stop = monitor && monitor->canceled();
    ErrorCode error = NoError;
    qint64 written = 0; // records whose text is out
    qint64 stampStop = -1;
    double stopStamp = 0.0;
    // The stop rule before the first record: the time stamp before it
    // counts as 0, so a negative duration leaves nothing to output.
    bool ended = count > 0 && !stop && 0.0 > duration;
    bool wroteAny = false;
    const qint64 perRow = qMax<qint64>(1, sink.recordsPerRow());
    const qint64 own = sink.blockRecords();
    const qint64 blockRecords = qMax(perRow, (own > 0 ? own : plan.blockRecords) / perRow * perRow);
    const qint64 blocks = (count + blockRecords - 1) / blockRecords;

    BlockWork work; // outlives the window, which waits for its jobs
    if (blocks > 0 && !stop && !ended) {
        // Workers and a block for each on its way in and out, and the
        // block last written, whose text the sink may still read; without
        // workers, the block this thread formats and that one.
        const std::size_t slotCount = std::size_t(std::min<qint64>(blocks, workers ? qint64(workers) + 3 : 2));
        for (std::size_t k = 0; k < slotCount; ++k)
            work.jobs.emplace_back(new BlockJob);
        // The workers' and this thread's formatters.
        work.runners.resize(std::size_t(workers) + 1);
        for (BlockRunner &runner : work.runners) {
            runner.formatter = first ? std::move(first) : sink.blockFormatter();
            if (!runner.formatter)
                return failed(InternalFileError);
        }
        work.fd = fd;
        work.spanOffset = spanOffset;
        work.total = count;
        work.blockRecords = blockRecords;
        work.choice = &choice;
        work.recordBytes = std::size_t(rs);
        work.duration = duration;
        work.perRow = perRow;
        // With a worker for every CPU this thread's CPU is one of theirs:
        // while it waits for the oldest of the sink's quick blocks, it
        // formats those no worker has taken up. With CPUs to spare it only
        // waits.
        JobWindow window(work, blocks, slotCount, workers, sink.quickBlocks() && workers >= workersPerConversion());
        std::int64_t index = 0;
        while (!stop && !ended && !error && window.takeOldest(index)) {
            BlockJob &job = work.job(index);
            if (job.readFailed) {
                error = FailedToRead;
                break;
            }
            if (!job.ok) {
                error = FailedToWrite; // no memory for the text
                break;
            }
            if (const ErrorCode code =
                    sink.writeText(job.text.data(), job.text.size(), job.roundedToZero)) {
                error = code;
                break;
            }
            // The sink is done with the block before, not yet with this one.
            if (wroteAny)
                window.release();
            wroteAny = true;
            ended = job.cut;
            const qint64 last = job.first + job.count - 1;
            written = last + 1;
            if (ended && written < count) {
                stampStop = job.first + job.cutRow;
                stopStamp = job.cutStamp;
            }
            if (monitor) {
                monitor->progress(last / kProgressEvery * kProgressEvery, count);
                stop = monitor->canceled();
            }
        }
        window.stop();
    }
    if (wroteAny && !error) {
        if (const ErrorCode code = sink.endText())
            error = code;
    }
    // The blocks' texts and records (some 2 MiB each) go back to the system
    // on a worker while this thread closes the output; their formatters are
    // the sink's and go here.
    if (workers > 0 && !work.jobs.empty()) {
        struct Leftovers : PoolJob {
            std::vector<std::unique_ptr<BlockJob>> jobs;
            std::vector<BlockRunner> runners;
            void run() override
            {
                jobs.clear();
                runners.clear();
            }
        };
        std::unique_ptr<Leftovers> leftovers(new (std::nothrow) Leftovers);
        if (leftovers) {
            for (BlockRunner &runner : work.runners)
                runner.formatter.reset();
            leftovers->jobs = std::move(work.jobs);
            leftovers->runners = std::move(work.runners);
            runDetached(std::move(leftovers));
        }
    }
    if (error)
        return failed(error);
    PassResult result;
    if (stop && !ended && written < count) {
        result.canceled = true;
        return result;
    }
    result.ok = true;
    result.records = written;
    result.stampStop = stampStop;
    result.stopStamp = stopStamp;
    return result;
}

} // namespace

BlockWalk blockWalk()
{
    std::lock_guard<std::mutex> lock(g_blockWalkMutex);
    return g_blockWalk;
}

void setBlockWalk(const BlockWalk &walk)
{
    std::lock_guard<std::mutex> lock(g_blockWalkMutex);
    g_blockWalk = walk;
    g_blockWalk.blockRecords = qMax<qint64>(1, walk.blockRecords);
}

ErrorCode openSpan(QFile &file, const Attributes &options, PassContext &state)
{
    if (!openRecording(file))
        return CantOpenFile;
    state.fileSize = file.size();
    if (const ErrorCode code = readHeader(file, state.header))
        return code;
    state.channelList = channelListOf(state.header.channelMask);
    if (const ErrorCode code = readDuration(file, state.header.channels, state.duration))
        return code;

    const qint64 fileSize = file.size();
    state.trailingBytes = trailingBytesOf(fileSize, state.header.channels);
    state.span = computeSpan(fileSize, state.header.channels, state.header.samplePeriod,
                             options.startSec, options.convertLength);
    if (!state.span.valid())
        return FileMappingError;
    return NoError;
}

ErrorCode mapSpan(QFile &file, const Attributes &options, PassContext &state, uchar *&map)
{
    map = nullptr;
    if (const ErrorCode code = openSpan(file, options, state))
        return code;
    if (state.span.spanBytes > 0) {
        map = file.map(state.span.startOffset, state.span.spanBytes);
        if (!map)
            return FileMappingError;
    }
    return NoError;
}

namespace {

// The first of n records whose time stamp exceeds the duration, or n.
qint64 firstPastDuration(const uchar *records, qint64 recordBytes, qint64 n, double duration)
{
    for (qint64 k = 0; k < n; ++k) {
        double t;
        std::memcpy(&t, records + k * recordBytes, sizeof t);
        if (t > duration) // false when either is NaN
            return k;
    }
    return n;
}

} // namespace

bool recordsBeforeStop(const uchar *spanData, qint64 recordBytes, qint64 count, double duration, qint64 &kept)
{
    // The time stamp before the first record counts as 0, as in the walk.
    kept = 0;
    if (count <= 0 || 0.0 > duration)
        return true;
    const qint64 perStage = qint64(kStageBytes) / recordBytes;
    std::vector<unsigned char> stage(kStageBytes);
    for (qint64 i = 0; i < count;) {
        const qint64 n = qMin(perStage, count - i);
        if (!copyFromMapping(stage.data(), spanData + i * recordBytes, std::size_t(n * recordBytes)))
            return false;
        const qint64 k = firstPastDuration(stage.data(), recordBytes, n, duration);
        if (k < n) {
            kept = i + k + 1;
            return true;
        }
        i += n;
    }
    kept = count;
    return true;
}

qint64 recordsBeforeStop(const uchar *records, qint64 recordBytes, qint64 count, double duration)
{
    if (count <= 0 || 0.0 > duration)
        return 0;
    const qint64 k = firstPastDuration(records, recordBytes, count, duration);
    return k < count ? k + 1 : count;
}

PassResult runPass(QFile &file, const Attributes &options, RecordSink &sink,
                   ConversionMonitor *monitor, PassContext &state)
{
    Closer closer{file};
    if (const ErrorCode code = openSpan(file, options, state))
        return failed(code);
    QString problem;
    const ChannelChoice choice = chooseChannels(state.header.channelMask, options, problem);
    if (!problem.isEmpty())
        return failed(WrongNumberOfChannels);
    state.channelList = choice.channels;
    const qint64 rs = recordSizeOf(state.header.channels);
    // The walk reads the span with pread from start to end: the system
    // reads ahead of it.
    if (state.span.spanBytes > 0)
        ::posix_fadvise(file.handle(), off_t(state.span.startOffset), off_t(state.span.spanBytes),
                        POSIX_FADV_SEQUENTIAL);

    state.base = absoluteBase(options);
    state.baseMs = state.base.isNull() ? 0 : state.base.toMSecsSinceEpoch();
    if (const ErrorCode code = sink.begin(state))
        return failed(code);

    const BlockWalk plan = blockWalk();
    const unsigned workers =
        plan.workers >= 0 ? unsigned(plan.workers) : std::min(workersPerConversion(), sink.maxBlockWorkers());
    std::unique_ptr<BlockFormatter> formatter;
    // Rows longer than a block are averaged on this thread. Without workers
    // (one CPU) the blocks are formatted on this thread too: a block's
    // formatter is the writer's fast path, and the walk in blocks hands it
    // whole runs of records instead of one call per record. Only a walk
    // asked for with no workers (plan.workers 0) goes record by record.
    const bool inBlocks = workers > 0 || plan.workers < 0;
    if (inBlocks && state.span.recordCount >= plan.minRecords && sink.recordsPerRow() <= plan.blockRecords)
        formatter = sink.blockFormatter();
    PassResult result = formatter
        ? walkBlocks(file.handle(), state.span.startOffset, rs, state.span.recordCount, state.duration, sink,
                     monitor, plan, workers, std::move(formatter), choice)
        : walk(file.handle(), state.span.startOffset, rs, state.span.recordCount, state.duration, sink, monitor,
               choice);
    if (result.ok && result.records == 0)
        return failed(EmptyRange);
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
