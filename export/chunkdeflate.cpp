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

// Byte j of value i goes to out[j * n + i], as the shuffle filter does for
// elements of 8 bytes: sixteen values at a time as a 16 x 8 byte matrix
// transposed in registers (pairs of rows, then groups of 2, 4 and 8
// bytes interleaved), the rest one by one.
void shuffle(const unsigned char *in, unsigned char *out, std::size_t n)
{
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        __m128i x[8], y[8];
        for (int k = 0; k < 8; ++k) {
            const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 8 * i + 16 * k));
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
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (2 * k) * n + i), _mm_unpacklo_epi64(x[k], x[k + 4]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (2 * k + 1) * n + i),
                             _mm_unpackhi_epi64(x[k], x[k + 4]));
        }
    }
#endif
    for (in += 8 * i; i < n; ++i, in += sizeof(double))
        for (std::size_t j = 0; j < sizeof(double); ++j)
            out[j * n + i] = in[j];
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
        shuffle(values.get(), shuffled.get(), bytes / sizeof(double));
        const uLongf room = compressBound(uLong(bytes));
        uLongf size = room;
        // Level 1 (the level the dataset declares) by ISA-L's deflate at its
        // level 3: 2.3 times zlib's speed at level 1 and a shade smaller on
        // shuffled readings. Readers inflate any zlib stream alike (a
        // deflate filter's level only steers the writer). Other levels, and
        // a chunk ISA-L's output would not fit, by zlib.
        ok = level == 1 && isalDeflate(shuffled.get(), bytes, values.get(), room, size);
        if (!ok) {
            size = room;
            ok = compress2(values.get(), &size, shuffled.get(), uLong(bytes), level) == Z_OK;
        }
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
