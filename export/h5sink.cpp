#include "export/h5sink.h"

#include "export/chunkdeflate.h"
#include "export/h5file.h"
#include "export/outputfacts.h"
#include "recording/attributes.h"
#include "system/workerpool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <hdf5.h>
#include <hdf5_hl.h>

namespace vorun {

namespace {

// Closes an identifier on leaving the scope.
struct Hid {
    hid_t id;
    herr_t (*closer)(hid_t);
    ~Hid()
    {
        // The library reports failure as a negative identifier, so a failed call's result can be
        // wrapped first and checked afterwards.
        if (id >= 0)
            closer(id);
    }
    operator hid_t() const { return id; }
};

bool putAttribute(hid_t at, const char *name, hid_t fileType, hid_t memType, const void *data, hsize_t count,
                  bool scalar)
{
    return putH5Attribute(at, name, fileType, memType, data, qint64(count), scalar);
}

bool putStrings(hid_t at, const char *name, const QStringList &values, bool scalar)
{
    return putH5Strings(at, name, values, scalar);
}

bool putString(hid_t at, const char *name, const QString &value)
{
    return putStrings(at, name, {value}, true);
}

bool putDouble(hid_t at, const char *name, double value)
{
    return putAttribute(at, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &value, 1, true);
}

bool putInts(hid_t at, const char *name, const QVector<int> &values, bool scalar)
{
    return putAttribute(at, name, H5T_STD_I32LE, H5T_NATIVE_INT, values.constData(), hsize_t(values.size()),
                        scalar);
}

bool putFacts(hid_t root, const OutputFacts &f)
{
    bool ok = putInts(root, fact::channels, f.channels, false)
        && putStrings(root, fact::units, f.units, false)
        && putDouble(root, fact::samplePeriod, f.samplePeriod);
    // An unknown start time and an averaging time of zero are left out rather than written as
    // empty values.
    if (ok && !f.startTime.isEmpty())
        ok = putString(root, fact::startTime, f.startTime);
    if (ok && f.averageSeconds > 0)
        ok = putDouble(root, fact::averageSeconds, f.averageSeconds);
    return ok && putString(root, fact::source, f.source)
        && putDouble(root, fact::rangeStart, f.rangeStart)
        && putDouble(root, fact::rangeLength, f.rangeLength)
        && putString(root, fact::program, f.program)
        && putString(root, fact::programVersion, f.programVersion);
}

// An empty, growable column of doubles in chunks of `chunkRecords`.
hid_t createColumn(hid_t file, const char *name, bool compress, qint64 chunkRecords)
{
    // Zero rows now and no upper limit; the library allows such a growable dataset only with a
    // chunked layout.
    const hsize_t none = 0, unlimited = H5S_UNLIMITED;
    const hsize_t chunk = hsize_t(chunkRecords);
    const Hid space{H5Screate_simple(1, &none, &unlimited), H5Sclose};
    const Hid create{H5Pcreate(H5P_DATASET_CREATE), H5Pclose};
    const Hid access{H5Pcreate(H5P_DATASET_ACCESS), H5Pclose};
    if (space < 0 || create < 0 || access < 0 || H5Pset_chunk(create, 1, &chunk) < 0)
        return -1;
    // Filters run in the order they are added: shuffle first groups the doubles' bytes by
    // position, which gives deflate longer runs.
    if (compress
        && (H5Pset_shuffle(create) < 0 || H5Pset_deflate(create, H5Sink::kDeflateLevel) < 0))
        return -1;
    // Every block fills whole chunks but the last, so a chunk cache would
    // only copy them: they go straight to the filters and the file.
    if (H5Pset_chunk_cache(access, 0, 0, 1.0) < 0)
        return -1;
    return H5Dcreate2(file, name, H5T_IEEE_F64LE, space, H5P_DEFAULT, create, access);
}

// A block of the walk for --compress: one chunk of each column (the
// block's count of rows, padded with zeros to a whole chunk), gathered from
// the records and filtered as the library would. Its text: the count, each
// column's filtered size (as quint64), then the columns' bytes in order.
class ChunkFormatter : public BlockFormatter {
public:
    ChunkFormatter(int chunkValues, int columns)
        : filter_(chunkValues, H5Sink::kDeflateLevel)
        , chunkValues_(chunkValues)
        , columns_(columns)
    {
    }

    static std::size_t headBytes(int columns) { return std::size_t(1 + columns) * sizeof(quint64); }

    bool format(const unsigned char *records, qint64 count, std::size_t recordBytes, BlockText &out) override
    {
        if (!filter_.ok() || count < 1 || count > chunkValues_ || recordBytes != std::size_t(columns_) * sizeof(double))
            return false;
        quint64 head[1 + ColumnSink::kMaxColumns];
        head[0] = quint64(count);
        const std::size_t room = ChunkFilter::room(chunkValues_);
        // Room for every column at its largest, once: a text that grew to
        // each block's sizes would move to new memory (new pages, and the
        // process's memory map locked against the other workers' page
        // faults) every few blocks. Only the pages deflate writes are taken.
        out.reserve(headBytes(columns_) + std::size_t(columns_) * room);
        out.resize(headBytes(columns_));
        for (int k = 0; k < columns_; ++k) {
            // Each column deflates into the room after the ones before, which
            // then shrinks to its bytes, with no copy.
            const std::size_t at = out.size();
            out.resize(at + room);
            std::size_t bytes = 0;
            if (!filter_.filter(records + std::size_t(k) * sizeof(double), recordBytes, int(count),
                                reinterpret_cast<unsigned char *>(out.data() + at), bytes))
                return false;
            out.resize(at + bytes);
            head[1 + k] = bytes;
        }
        std::memcpy(out.data(), head, headBytes(columns_));
        return true;
    }

private:
    ChunkFilter filter_;
    const int chunkValues_;
    const int columns_;
};

} // namespace

H5Sink::H5Sink(const QByteArray &fileName, const Attributes &options, const QString &recording)
    : ColumnSink(fileName, options, recording)
{
    std::fill(std::begin(sets_), std::end(sets_), -1);
}

H5Sink::~H5Sink()
{
    // After a finished close() this finds every identifier at -1 and does nothing more to the
    // file.
    abandon();
    releaseH5Memory();
}

bool H5Sink::closeSets()
{
    bool ok = true;
    // A failed close does not stop the loop, so no later dataset stays open and holds the file.
    for (std::int64_t &set : sets_) {
        if (set >= 0 && H5Dclose(set) < 0)
            ok = false;
        set = -1;
    }
    return ok;
}

void H5Sink::abandon()
{
    // The deflater's callback writes to sets_, so it must go before they are closed.
    deflater_.reset();
    if (file_ >= 0)
        discardH5Writes(file_);
    closeSets();
    if (file_ >= 0)
        H5Fclose(file_);
    file_ = -1;
}

ErrorCode H5Sink::begin(const PassContext &ctx)
{
    quietH5Errors();
    file_ = H5Fcreate(fileName_.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (file_ < 0 || !holdH5MetadataCache(file_))
        return CantCreateOutputFile;
    const OutputFacts facts = outputFacts(ctx, options_, recording_);
    const Hid root{H5Gopen2(file_, "/", H5P_DEFAULT), H5Gclose};
    if (root < 0 || !putFacts(root, facts))
        return FailedToWrite;

    const qint64 rows = outputRows(ctx, options_);
    startColumns(facts.columns.size());
    if (!reserveH5Space(file_, reserveFor(rows, facts.columns.size(), qMin<qint64>(rows, kBlockRecords), options_.compress)))
        return FailedToWrite;
    chunkRecords_ = chunkLength(rows);
    std::fill(std::begin(extents_), std::end(extents_), 0);
    for (int k = 0; k < facts.columns.size(); ++k) {
        const OutputColumn &c = facts.columns[k];
        sets_[k] = createColumn(file_, c.name.constData(), options_.compress, chunkRecords_);
        if (sets_[k] < 0 || !putString(sets_[k], "unit", c.unit)
            || (c.channel >= 0 && !putInts(sets_[k], "channel", {c.channel}, true))
            || (!c.label.isEmpty() && !putString(sets_[k], "label", c.label)))
            return FailedToWrite;
    }
    // The time is the dimension every column runs along: readers of
    // netCDF and their array libraries then index the columns by it.
    if (H5DSset_scale(sets_[0], "time") < 0)
        return FailedToWrite;
    for (int k = 1; k < facts.columns.size(); ++k)
        if (H5DSattach_scale(sets_[k], sets_[0], 0) < 0)
            return FailedToWrite;
    return NoError;
}

ErrorCode H5Sink::append(qint64 at, int n)
{
    // A block is one chunk (a column shorter than a block is one chunk
    // too); one that is not, should the rows outnumber the count foreseen,
    // goes through the library's filters.
    if (options_.compress && at % chunkRecords_ == 0 && n <= chunkRecords_)
        return appendDeflated(at, n);
    const hsize_t start = hsize_t(at), count = hsize_t(n), size = start + count;
    const Hid memory{H5Screate_simple(1, &count, nullptr), H5Sclose};
    if (memory < 0)
        return FailedToWrite;
    for (int k = 0; k < columnCount(); ++k) {
        if (H5Dset_extent(sets_[k], &size) < 0)
            return FailedToWrite;
        const Hid space{H5Dget_space(sets_[k]), H5Sclose};
        if (space < 0 || H5Sselect_hyperslab(space, H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0
            || H5Dwrite(sets_[k], H5T_NATIVE_DOUBLE, memory, space, H5P_DEFAULT, column(k)) < 0)
            return FailedToWrite;
        extents_[k] = size;
    }
    return NoError;
}

ErrorCode H5Sink::appendDeflated(qint64 at, int n)
{
    if (!deflater_)
        deflater_.reset(new ChunkDeflater(int(chunkRecords_), kDeflateLevel, workersPerConversion(),
                                          [this](const DeflatedChunk &c) { return writeChunk(c); }));
    for (int k = 0; k < columnCount(); ++k)
        if (const ErrorCode code = deflater_->add(k, at, column(k), n))
            return code;
    return NoError;
}

std::unique_ptr<BlockFormatter> H5Sink::blockFormatter()
{
    if (!options_.compress || options_.averageSeconds > 0 || file_ < 0)
        return nullptr;
    return std::unique_ptr<BlockFormatter>(new (std::nothrow) ChunkFormatter(int(chunkRecords_), columnCount()));
}

// A block from the walk: its chunks go to the file as they are, column by
// column, as appendDeflated's would.
ErrorCode H5Sink::writeText(const char *data, std::size_t n, qint64 /*roundedToZero*/)
{
    const int columns = columnCount();
    const std::size_t headBytes = ChunkFormatter::headBytes(columns);
    quint64 head[1 + kMaxColumns];
    if (n < headBytes)
        return InternalFileError;
    std::memcpy(head, data, headBytes);
    DeflatedChunk chunk;
    chunk.offset = rowsWritten();
    chunk.values = int(head[0]);
    // Blocks of the walk are whole chunks but the last.
    if (chunk.offset % chunkRecords_ != 0 || chunk.values < 1 || chunk.values > chunkRecords_)
        return InternalFileError;
    std::size_t used = headBytes;
    for (int k = 0; k < columns; ++k) {
        chunk.column = k;
        chunk.data = reinterpret_cast<const unsigned char *>(data + used);
        chunk.bytes = std::size_t(head[1 + k]);
        if (chunk.bytes > n - used)
            return InternalFileError;
        used += chunk.bytes;
        if (const ErrorCode code = writeChunk(chunk))
            return code;
    }
    wrote(chunk.values);
    return NoError;
}

// The dataset grows to hold the chunk's rows, then takes its filtered
// bytes as they are: filter mask 0, every filter of the pipeline applied.
ErrorCode H5Sink::writeChunk(const DeflatedChunk &chunk)
{
    const hid_t set = sets_[chunk.column];
    const hsize_t offset = hsize_t(chunk.offset), size = offset + hsize_t(chunk.values);
    // H5Dset_extent also shrinks, so it is called only to grow. If the extent is already 15, a
    // chunk of 10 rows at offset 0 leaves it alone instead of cutting off 5 rows.
    if (size > extents_[chunk.column]) {
        if (H5Dset_extent(set, &size) < 0)
            return FailedToWrite;
        extents_[chunk.column] = size;
    }
    if (H5Dwrite_chunk(set, H5P_DEFAULT, 0, &offset, chunk.bytes, chunk.data) < 0)
        return FailedToWrite;
    return NoError;
}

ErrorCode H5Sink::close()
{
    // Finishing can still write chunks through writeChunk, so the datasets must be open here; a
    // nonzero code means failure.
    if (deflater_ && deflater_->finish()) {
        abandon();
        return FailedToWrite;
    }
    deflater_.reset();
    // Flushing while the file is still open brings a write failure out here, where abandon() can
    // still redirect the writes before the close.
    if (!closeSets() || !flushH5File(file_)) {
        abandon();
        return FailedToWrite;
    }
    const herr_t closed = H5Fclose(file_);
    file_ = -1;
    // Needs the file closed, since its size is final only then.
    releaseReserve(fileName_);
    return closed < 0 ? FailedToWrite : NoError;
}

} // namespace vorun
