#pragma once
// Chunks of doubles shuffled and deflated as the HDF5 library's shuffle and
// deflate filters would (the same bytes once inflated; ChunkFilter), so that
// they go to the file as they are (direct chunk writes) while readers
// decompress them with the standard filters the dataset declares. A walk in
// blocks filters them on its workers itself; ChunkDeflater does it for a
// walk record by record, on the process's workers, and hands them back in
// the order they came in. Memory stays the same however many chunks pass: a
// bounded number is under way at any time.

#include "recording/format.h"

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace vorun {

class OrderedJobs;
struct DeflateJob;

// One chunk's filters as the library applies them: the shuffle of 8-byte
// values, then deflate at `level` (level 1 by ISA-L, the same values once
// inflated; other levels by the library's own zlib call, the same bytes).
// Holds the shuffled bytes between the two, so each thread keeps its own.
class ChunkFilter {
public:
    // Chunks of chunkValues doubles; ok() is false when there was no memory.
    ChunkFilter(int chunkValues, int level);
    bool ok() const { return bool(shuffled_); }
    // The room filter() may need for a chunk of chunkValues doubles.
    static std::size_t room(int chunkValues);
    // The chunk's first n values (1..chunkValues), each `stride` bytes after
    // the one before (8: packed; a record's size: one column of records),
    // the rest zeros, as the library fills the rest of an edge chunk: its
    // filtered bytes into out (room() of them; it may be where the values
    // are), `bytes` of them. False when memory or zlib failed.
    bool filter(const unsigned char *values, std::size_t stride, int n, unsigned char *out, std::size_t &bytes);

private:
    const int chunkValues_;
    const int level_;
    std::unique_ptr<unsigned char[]> shuffled_;
};

// One finished chunk: `values` values of column `column` that start at row
// `offset`, the filtered bytes of a whole chunk (`bytes` of them).
struct DeflatedChunk {
    int column = 0;
    qint64 offset = 0;
    int values = 0;
    const unsigned char *data = nullptr;
    std::size_t bytes = 0;
};

class ChunkDeflater {
public:
    // Takes each finished chunk, in submission order; a code other than
    // NoError ends the work: no further chunk is handed over.
    using Writer = std::function<ErrorCode(const DeflatedChunk &)>;

    // Chunks of chunkValues doubles, deflated at `level` by up to `workers`
    // of the pool's threads (0: on the calling thread, in add()).
    ChunkDeflater(int chunkValues, int level, unsigned workers, Writer writer);
    // Waits for the chunks still under way; they are not written.
    ~ChunkDeflater();
    ChunkDeflater(const ChunkDeflater &) = delete;
    ChunkDeflater &operator=(const ChunkDeflater &) = delete;

    // Copies n values (1..chunkValues) of a chunk; a shorter one is filled
    // up with zeros, as the library fills the rest of an edge chunk. Hands
    // finished chunks to the writer while too many are under way. Returns
    // NoError or the first failure (the writer's, or FailedToWrite when
    // memory or zlib failed).
    ErrorCode add(int column, qint64 offset, const double *values, int n);
    // Hands every chunk still under way to the writer.
    ErrorCode finish();

    // Chunks under way at most.
    std::size_t limit() const;

private:
    // Takes back the oldest chunk (waiting for it if wait) and writes it.
    bool writeOldest(bool wait);

    const int chunkValues_;
    const int level_;
    Writer writer_;
    ErrorCode error_ = NoError;
    std::vector<std::unique_ptr<DeflateJob>> jobs_; // outlives queue_, which waits for them
    std::vector<DeflateJob *> idle_;
    std::unique_ptr<OrderedJobs> queue_;
};

} // namespace vorun
