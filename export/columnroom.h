#pragma once
// The room a MAT or HDF5 file takes on disk: what the writers reserve
// before the walk, and what a conversion checks against the disk and the
// file size limit before it starts them. Arithmetic and the file system
// only, so that the core tells it without the writers' libraries.

#include <QByteArray>
#include <QtGlobal>

namespace vorun {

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

} // namespace vorun
