#pragma once
// Reading and checking the header of a recording, and its duration block.

#include "recording/format.h"

#include <QVector>
#include <QtGlobal>
#include <cstring>
#include <type_traits>

class QFileDevice;

namespace vorun {

struct RecordingHeader {
    qint32 version = 2;
    qint32 reserved = 12;
    qint8 channels = 3;
    quint8 channelMask = 0x01;
    qint16 samplePeriod = 1;
    qint64 startTime = 0; // ms since the epoch, UTC; version 2 only
};

// Copies the fields out of the 512 header bytes into h (all of them before
// any check; startTime only for version 2 and above, otherwise h keeps its
// own) and checks them. Returns 0, or the code of the refusal:
// 1 for a version outside 0..2, 11 for a channel count outside 0..3 or a mask
// whose set bits differ from it, 10 for a sample period below 1.
ErrorCode parseHeader(const uchar *bytes, RecordingHeader &h);

// Channel numbers present in a mask, ascending.
QVector<int> channelListOf(quint8 mask);

// Maps the header of an open recording and parses it. A file shorter than
// the header is a FileMappingError; nothing outside the file is read.
ErrorCode readHeader(QFileDevice &file, RecordingHeader &h);

// Bytes after the last whole record of the record area: a recording cut
// short (a copy still being written, an interrupted download) leaves a
// record area that is not a whole number of records. The area is then the
// whole records that fit in fileSize - 632. 0 for a file shorter than the
// header and tail.
qint64 trailingBytesOf(qint64 fileSize, qint8 channels);

// The duration: the time stamp of the last whole record of the record area
// (the first double of the recordSize bytes that end where the tail begins,
// for a recording that ends on a whole record). 0 when a cut recording holds
// no whole record. FileMappingError when the block cannot be mapped.
ErrorCode readDuration(QFileDevice &file, qint8 channels, double &duration);

// The header's fields copied from one record that carries them to another
// (the header, the summary, the window's reader, the options): the list of
// fields lives here only. `reserved` is copied where both records have it.
template <typename T, typename = void>
struct HasReservedField : std::false_type {};
template <typename T>
struct HasReservedField<T, std::void_t<decltype(T::reserved)>> : std::true_type {};

template <typename From, typename To>
void copyHeaderFields(const From &from, To &to)
{
    to.version = from.version;
    to.channels = from.channels;
    to.channelMask = from.channelMask;
    to.samplePeriod = from.samplePeriod;
    to.startTime = from.startTime;
    if constexpr (HasReservedField<From>::value && HasReservedField<To>::value)
        to.reserved = from.reserved;
}

// True when a record of the header's fields (the header, the summary, the
// options) carries a start time: version 2 or later with a start-time field
// that is not 0 (the summary shows it). Absolute and date-and-time stamps
// need one.
template <typename T>
bool hasStartTime(const T &r)
{
    return r.version >= 2 && r.startTime != 0;
}

// Little-endian loads from unaligned bytes.
template <typename T>
inline T loadLE(const uchar *p)
{
    T v;
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "big-endian hosts need a byte swap here");
    memcpy(&v, p, sizeof v);
    return v;
}

} // namespace vorun
