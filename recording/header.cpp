/*
 * Reads the header fields of a recording and its last time stamp, each through a brief mapping
 * that is copied out and released before the bytes are decoded. readHeader hands its copy to
 * parseHeader, which checks the channel count; readDuration takes such a count and uses
 * trailingBytesOf to find the last whole record.
 */
#include "recording/header.h"

#include "recording/format.h"
#include "recording/mappedcopy.h"

#include <QFileDevice>
#include <cstring>

namespace vorun {

ErrorCode parseHeader(const uchar *bytes, RecordingHeader &h)
{
    h.version = loadLE<qint32>(bytes + kOffsetVersion);
    h.reserved = loadLE<qint32>(bytes + kOffsetReserved);
    h.channels = loadLE<qint8>(bytes + kOffsetChannels);
    h.channelMask = loadLE<quint8>(bytes + kOffsetChannelMask);
    h.samplePeriod = loadLE<qint16>(bytes + kOffsetSamplePeriod);

    if (h.version < 0 || h.version > 2)
        return WrongFileVersion;
    if (h.version >= 2)
        h.startTime = loadLE<qint64>(bytes + kOffsetStartTime);

    // The walk keeps at most three values per record and pairs them with
    // the set bits of the mask, so both must agree.
    if (h.channels < 0 || h.channels > kMaxChannels
        || qPopulationCount(h.channelMask) != uint(h.channels))
        return WrongNumberOfChannels;
    // The span arithmetic divides by the period.
    if (h.samplePeriod < 1)
        return InternalFileError;
    return NoError;
}

QVector<int> channelListOf(quint8 mask)
{
    QVector<int> list;
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i))
            list.append(i);
    return list;
}

ErrorCode readHeader(QFileDevice &file, RecordingHeader &h)
{
    if (file.size() < kHeaderSize)
        return FileMappingError;
    uchar *p = file.map(0, kHeaderSize);
    if (!p)
        return FileMappingError;
    // Copied out under the fault guard: the file may shrink after the size
    // check above.
    uchar bytes[kHeaderSize];
    const bool read = copyFromMapping(bytes, p, sizeof bytes);
    // Released before the result is looked at, so a failed copy leaves no mapping behind.
    file.unmap(p);
    return read ? parseHeader(bytes, h) : FailedToRead;
}

qint64 trailingBytesOf(qint64 fileSize, qint8 channels)
{
    const qint64 rs = recordSizeOf(channels);
    // A count of -1 would make the record size 0; the first test keeps it out of the division.
    return rs >= 8 && fileSize >= kFrameSize ? (fileSize - kFrameSize) % rs : 0;
}

ErrorCode readDuration(QFileDevice &file, qint8 channels, double &duration)
{
    const qint64 rs = recordSizeOf(channels);
    const qint64 size = file.size();
    const qint64 trailing = trailingBytesOf(size, channels);
    // Three channels make 32-byte records: a file of 732 bytes has an area of 100, so 4 trail, and
    // the offset is 576, the start of the third record.
    const qint64 offset = size - kTailSize - trailing - rs;
    if (trailing > 0 && offset < kHeaderSize) {
        duration = 0.0;
        return NoError;
    }
    if (rs < 8 || offset < 0 || offset + rs > size)
        return FileMappingError;
    uchar *p = file.map(offset, rs);
    if (!p)
        return FileMappingError;
    // The whole record is mapped, but only its first double, the time stamp, is copied.
    uchar bytes[sizeof(double)];
    const bool read = copyFromMapping(bytes, p, sizeof bytes);
    file.unmap(p);
    if (!read)
        return FailedToRead;
    duration = loadLE<double>(bytes);
    return NoError;
}

} // namespace vorun
