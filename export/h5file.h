#pragma once
// What both HDF5-based writers (MAT and HDF5) need of the library beyond
// writing: finding the file libmatio opened, and giving a file up safely.

#include <QByteArray>
#include <QStringList>
#include <cstdint>

namespace vorun {

// Silences the library's report of failures on stderr for this thread:
// the writers report them by code.
void quietH5Errors();

// The identifier of the open HDF5 file that was opened under `name`, or -1.
std::int64_t openH5File(const QByteArray &name);

// Writes out what the library holds of the file. False when that failed.
bool flushH5File(std::int64_t file);

// Starts the disk's writeback of what the file holds so far, without
// waiting for it: the output is synced before it takes its name, and disk
// and walk work side by side instead of one after the other.
void startH5Writeback(std::int64_t file);

// Reserves room on the disk for `bytes` of the file without changing its
// size, so that the library's writes cannot meet a full disk: a write the
// library fails inside (a chunk written out when a dataset closes, its
// metadata at the end) leaves it broken, crashing at exit. False when the
// disk has no such room; true also where the file system cannot reserve.
bool reserveH5Space(std::int64_t file, qint64 bytes);

// The room a file of `rows` rows in `columns` columns of doubles takes at
// most, stored in chunks of `chunkRows` rows (the last chunk of a column is
// stored whole): the data, the last chunks' padding and the library's own
// structures (measured: about 8 to 15 kB for the file, 3 kB per column and
// under 50 bytes per chunk; the margin is twice that). Compressed data
// takes room that cannot be told beforehand, and its chunks go to the file
// inside the writer's own calls (where a failure is safe): only the margin
// is counted for it.
qint64 reserveFor(qint64 rows, int columns, qint64 chunkRows, bool compressed = false);

// The chunk the MAT library gives a column of `rows` rows appended to in
// blocks (measured): the largest power of two up to the rows, at most 4096.
// The HDF5 writer's chunks are its blocks.
qint64 matChunkRows(qint64 rows);

// Gives back what is reserved beyond the end of the closed file `name`.
void releaseReserve(const QByteArray &name);

// From now on the file's writes go to an anonymous file in memory, so that
// closing it can neither fail nor touch the disk. The library (1.10) is
// left broken by a close whose writes fail, and crashes at exit; a file
// that is given up (write failure, full disk, cancel) is redirected first.
void discardH5Writes(std::int64_t file);

// Holds the library's cache of the file's metadata at a small fixed size.
// Left to itself the cache grows with the chunk index (its B-tree nodes),
// and so with the length of the recording; the writers append chunk after
// chunk and never look back, so the index's old nodes can leave it. False
// when the library refused.
bool holdH5MetadataCache(std::int64_t file);

// An attribute `name` of the object `at`: `count` values of memType
// stored as fileType, one value without dimensions when scalar. False when
// it could not be written.
bool putH5Attribute(std::int64_t at, const char *name, std::int64_t fileType, std::int64_t memType,
                    const void *data, qint64 count, bool scalar);
// Text attributes, stored as variable-length UTF-8.
bool putH5Strings(std::int64_t at, const char *name, const QStringList &values, bool scalar);

// Hands back the memory the library keeps on its free lists for reuse (a
// block's conversion buffer, metadata): a writer calls it when its file is
// closed, so that nothing of a conversion stays behind in a long-lived
// process.
void releaseH5Memory();

} // namespace vorun
