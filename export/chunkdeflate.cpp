#include "export/chunkdeflate.h"

#include "system/workerpool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <zlib.h>

namespace vorun {

// One chunk on its way through a worker: the values copied in, their bytes
// regrouped by significance (the shuffle filter), then deflated into the
// room the values came in, which zlib's bound makes large enough.
struct DeflateJob : PoolJob {
    std::unique_ptr<unsigned char[]> values;   // compressBound(bytes) of room
    std::unique_ptr<unsigned char[]> shuffled; // bytes
    std::size_t bytes = 0; // of a whole chunk
    int level = 1;
    DeflatedChunk chunk;
    bool ok = false;

    void run() override
    {
        const std::size_t n = bytes / sizeof(double);
        const unsigned char *in = values.get();
        unsigned char *out = shuffled.get();
        // Byte j of value i goes to out[j * n + i], as the filter does for
        // elements of 8 bytes.
        for (std::size_t i = 0; i < n; ++i, in += sizeof(double))
            for (std::size_t j = 0; j < sizeof(double); ++j)
                out[j * n + i] = in[j];
        uLongf size = compressBound(uLong(bytes));
        ok = compress2(values.get(), &size, shuffled.get(), uLong(bytes), level) == Z_OK;
        chunk.data = values.get();
        chunk.bytes = std::size_t(size);
    }
};

ChunkDeflater::ChunkDeflater(int chunkValues, int level, unsigned workers, Writer writer)
    : chunkValues_(chunkValues)
    , level_(level)
    , writer_(std::move(writer))
    , queue_(new OrderedJobs(workers))
{
}

ChunkDeflater::~ChunkDeflater()
{
    queue_.reset();
}

std::size_t ChunkDeflater::limit() const
{
    // A chunk for each worker and one each on its way in and out: more
    // only take memory, the writes keep pace.
    return std::min(queue_->limit(), std::size_t(queue_->workers()) + 2);
}

bool ChunkDeflater::writeOldest(bool wait)
{
    DeflateJob *job = static_cast<DeflateJob *>(queue_->takeOldest(wait));
    if (!job)
        return false;
    idle_.push_back(job);
    if (error_)
        return true;
    if (!job->ok)
        error_ = FailedToWrite; // zlib ran out of memory
    else
        error_ = writer_(job->chunk);
    return true;
}

ErrorCode ChunkDeflater::add(int column, qint64 offset, const double *values, int n)
{
    if (error_)
        return error_;
    while (queue_->pending() >= limit())
        writeOldest(true);
    if (error_)
        return error_;
    if (idle_.empty()) {
        std::unique_ptr<DeflateJob> job(new (std::nothrow) DeflateJob);
        const std::size_t bytes = std::size_t(chunkValues_) * sizeof(double);
        if (job) {
            job->bytes = bytes;
            job->level = level_;
            job->values.reset(new (std::nothrow) unsigned char[compressBound(uLong(bytes))]);
            job->shuffled.reset(new (std::nothrow) unsigned char[bytes]);
        }
        if (!job || !job->values || !job->shuffled)
            return error_ = FailedToWrite;
        idle_.push_back(job.get());
        jobs_.push_back(std::move(job));
    }
    DeflateJob *job = idle_.back();
    idle_.pop_back();
    const std::size_t have = std::size_t(n) * sizeof(double);
    std::memcpy(job->values.get(), values, have);
    std::memset(job->values.get() + have, 0, job->bytes - have);
    job->chunk = DeflatedChunk();
    job->chunk.column = column;
    job->chunk.offset = offset;
    job->chunk.values = n;
    queue_->submit(job);
    // Chunks that are done go out at once, so the file grows steadily.
    while (writeOldest(false)) {
    }
    return error_;
}

ErrorCode ChunkDeflater::finish()
{
    while (writeOldest(true)) {
    }
    return error_;
}

} // namespace vorun
