#pragma once
// What both HDF5-based writers (MAT and HDF5) need of the library beyond
// writing: finding the file libmatio opened, and giving a file up safely;
// the room they reserve is counted by export/columnroom.h.

#include "export/columnroom.h"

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
