#pragma once
// The HDF5 writer: one chunked, growable dataset of doubles per column,
// written a block at a time, and the facts as attributes of the root group
// (each dataset carries its own unit, each channel its number and label
// too). "time" is a dimension scale that every other column is attached to.

#include "export/columnsink.h"

#include <memory>

namespace vorun {

class ChunkDeflater;
struct DeflatedChunk;

class H5Sink : public ColumnSink {
public:
    // Creates or truncates the file in begin(); options.compress: shuffle
    // and deflate each chunk.
    H5Sink(const QByteArray &fileName, const Attributes &options, const QString &recording);
    ~H5Sink() override;

    ErrorCode begin(const PassContext &ctx) override;

    // --compress without averaging: long recordings are walked in blocks of
    // one chunk of every column, which the workers gather straight from the
    // records and filter; the pass's thread only writes their bytes, in
    // order. Averaged rows come one at a time from the averaging stage.
    std::unique_ptr<BlockFormatter> blockFormatter() override;
    qint64 blockRecords() const override { return chunkRecords_; }
    // The blocks' work is compression, so more workers than the text
    // writers' four gain: eight deflate 300 s of 10 kHz as fast as the
    // uncompressed file is written; each block holds some 3.5 MiB.
    unsigned maxBlockWorkers() const override { return 8; }
    ErrorCode writeText(const char *data, std::size_t n, qint64 roundedToZero) override;

    // The deflate level of --compress, chosen on the benchmark recording.
    static constexpr int kDeflateLevel = 1;

    // Rows per chunk of a column of `rows` rows: one block, or the whole
    // column when it is shorter. A chunk takes its full room on disk.
    static qint64 chunkLength(qint64 rows) { return qBound<qint64>(1, rows, kBlockRecords); }

protected:
    ErrorCode append(qint64 at, int n) override;
    ErrorCode close() override;
    void abandon() override;

private:
    bool closeSets();
    // --compress, walked record by record: the block's chunks are filtered
    // on the workers (the deflater made for the first) and written as they
    // are, in order.
    ErrorCode appendDeflated(qint64 at, int n);
    ErrorCode writeChunk(const DeflatedChunk &chunk);

    std::int64_t sets_[kMaxColumns];
    std::uint64_t extents_[kMaxColumns] = {};
    qint64 chunkRecords_ = 0;
    std::unique_ptr<ChunkDeflater> deflater_;
};

} // namespace vorun
