/*
 * Estimates a column file's disk room before writing and frees the surplus reservation after
 * closing.
 */
#include "export/columnroom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorun {

qint64 reserveFor(qint64 rows, int columns, qint64 chunkRows, bool compressed)
{
    rows = qMax<qint64>(0, rows);
    chunkRows = qMax<qint64>(1, chunkRows);
    // Rounded up, as a part-filled chunk is stored whole: 70000 rows in chunks of 65536 make 2
    // chunks, 1048576 bytes a column uncompressed.
    const qint64 chunks = (rows + chunkRows - 1) / chunkRows;
    const qint64 stored = compressed ? 0 : chunks * chunkRows * qint64(sizeof(double));
    return qint64(64 << 10) + qint64(columns) * (stored + (8 << 10) + chunks * 96);
}

qint64 matChunkRows(qint64 rows)
{
    qint64 chunk = 1;
    // 1000 rows give 512; 0 rows give 1.
    while (chunk < 4096 && chunk * 2 <= rows)
        chunk *= 2;
    return chunk;
}

void releaseReserve(const QByteArray &name)
{
    // Setting a file's size to what it is drops the blocks reserved past
    // its end.
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // A failure here only leaves the room reserved.
    if (::fstat(fd, &st) == 0)
        (void)::ftruncate(fd, st.st_size);
    ::close(fd);
}

} // namespace vorun
