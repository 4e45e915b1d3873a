#include "export/chunkdeflate.h"

#include "system/workerpool.h"

#include <cstring>
#include <new>
#include <vector>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vorun {

namespace {

// Byte j of value i goes to out[j * plane + i], as the shuffle filter does
// for elements of 8 bytes in a chunk of `plane` values: sixteen values at a
// time as a 16 x 8 byte matrix transposed in registers (pairs of rows, then
// groups of 2, 4 and 8 bytes interleaved), the rest one by one. The n
// values are `stride` bytes apart: 8 when packed, a record's size when they
// are one column of records.
void shuffle(const unsigned char *in, std::size_t stride, unsigned char *out, std::size_t plane, std::size_t n)
{
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const unsigned char *at = in + i * stride;
        __m128i x[8], y[8];
        for (int k = 0; k < 8; ++k) {
            const __m128i rows = stride == sizeof(double)
                ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k))
                : _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + 2 * k * stride)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + (2 * k + 1) * stride)));
            // Rows 2k and 2k+1 byte by byte: column c at bytes 2c, 2c+1.
            x[k] = _mm_unpacklo_epi8(rows, _mm_shuffle_epi32(rows, 0x4E));
        }
        for (int k = 0; k < 4; ++k) { // four rows: columns 0-3, then 4-7
            y[2 * k] = _mm_unpacklo_epi16(x[2 * k], x[2 * k + 1]);
            y[2 * k + 1] = _mm_unpackhi_epi16(x[2 * k], x[2 * k + 1]);
        }
        for (int h = 0; h < 2; ++h) { // eight rows: two columns each
            const __m128i *a = y + 4 * h;
            x[4 * h] = _mm_unpacklo_epi32(a[0], a[2]);     // columns 0, 1
            x[4 * h + 1] = _mm_unpackhi_epi32(a[0], a[2]); // 2, 3
            x[4 * h + 2] = _mm_unpacklo_epi32(a[1], a[3]); // 4, 5
            x[4 * h + 3] = _mm_unpackhi_epi32(a[1], a[3]); // 6, 7
        }
        for (int k = 0; k < 4; ++k) { // sixteen rows: one column each
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (2 * k) * plane + i),
                             _mm_unpacklo_epi64(x[k], x[k + 4]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (2 * k + 1) * plane + i),
                             _mm_unpackhi_epi64(x[k], x[k + 4]));
        }
    }
#endif
    for (in += i * stride; i < n; ++i, in += stride)
        for (std::size_t j = 0; j < sizeof(double); ++j)
            out[j * plane + i] = in[j];
    // The values after the n: zeros, in every byte plane.
    if (n < plane)
        for (std::size_t j = 0; j < sizeof(double); ++j)
            std::memset(out + j * plane + n, 0, plane - n);
}

} // namespace

// A zlib stream of n bytes at in, deflated by ISA-L's level 3 into room
// bytes at out; false when it does not fit (or the level is missing).
static bool isalDeflate(const unsigned char *in, std::size_t n, unsigned char *out, std::size_t room, uLongf &size)
{
    // Each worker keeps its level's buffer: no allocation per chunk.
    thread_local std::vector<unsigned char> levelBuffer(ISAL_DEF_LVL3_DEFAULT);
    isal_zstream z;
    isal_deflate_stateless_init(&z);
    z.level = 3;
    z.level_buf = levelBuffer.data();
    z.level_buf_size = std::uint32_t(levelBuffer.size());
    z.gzip_flag = IGZIP_ZLIB;
    z.end_of_stream = 1;
    z.flush = NO_FLUSH;
    z.next_in = const_cast<unsigned char *>(in);
    z.avail_in = std::uint32_t(n);
    z.next_out = out;
    z.avail_out = std::uint32_t(room);
    if (isal_deflate_stateless(&z) != COMP_OK)
        return false;
    size = uLongf(z.total_out);
    return true;
}

ChunkFilter::ChunkFilter(int chunkValues, int level)
    : chunkValues_(chunkValues)
    , level_(level)
    , shuffled_(new (std::nothrow) unsigned char[std::size_t(chunkValues) * sizeof(double)])
{
}

std::size_t ChunkFilter::room(int chunkValues)
{
    return std::size_t(compressBound(uLong(std::size_t(chunkValues) * sizeof(double))));
}

bool ChunkFilter::filter(const unsigned char *values, std::size_t stride, int n, unsigned char *out,
                         std::size_t &bytes)
{
    if (!shuffled_)
        return false;
    const std::size_t whole = std::size_t(chunkValues_) * sizeof(double);
    shuffle(values, stride, shuffled_.get(), std::size_t(chunkValues_), std::size_t(n));
    const uLongf room = uLongf(ChunkFilter::room(chunkValues_));
    uLongf size = room;
    // Level 1 (the level the dataset declares) by ISA-L's deflate at its
    // level 3: 2.3 times zlib's speed at level 1 and a shade smaller on
    // shuffled readings. Readers inflate any zlib stream alike (a deflate
    // filter's level only steers the writer). Other levels, and a chunk
    // ISA-L's output would not fit, by zlib.
    bool ok = level_ == 1 && isalDeflate(shuffled_.get(), whole, out, room, size);
    if (!ok) {
        size = room;
        ok = compress2(out, &size, shuffled_.get(), uLong(whole), level_) == Z_OK;
    }
    bytes = std::size_t(size);
    return ok;
}

// One chunk on its way through a worker: the values copied in, then
// filtered into the room they came in, which zlib's bound makes large
// enough.
struct DeflateJob : PoolJob {
    DeflateJob(int chunkValues, int level)
        : filter(chunkValues, level)
        , values(new (std::nothrow) unsigned char[ChunkFilter::room(chunkValues)])
    {
    }

    ChunkFilter filter;
    std::unique_ptr<unsigned char[]> values; // ChunkFilter::room() of room
    DeflatedChunk chunk;
    bool ok = false;

    void run() override
    {
        ok = filter.filter(values.get(), sizeof(double), chunk.values, values.get(), chunk.bytes);
        chunk.data = values.get();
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
    // Two chunks for each worker and two on their way in and out (the
    // pool's own bound): the walk hands over the columns of a block at once
    // and then walks the next block, which on as many CPUs as workers
    // shares them with the workers; with one chunk a worker, they ran out
    // of work while it walked (two CPUs: 0.24 s for 300 s of 10 kHz, 0.22 s
    // with two).
    return queue_->limit();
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
        std::unique_ptr<DeflateJob> job(new (std::nothrow) DeflateJob(chunkValues_, level_));
        if (!job || !job->filter.ok() || !job->values)
            return error_ = FailedToWrite;
        idle_.push_back(job.get());
        jobs_.push_back(std::move(job));
    }
    DeflateJob *job = idle_.back();
    idle_.pop_back();
    std::memcpy(job->values.get(), values, std::size_t(n) * sizeof(double));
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
