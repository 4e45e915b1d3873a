#pragma once
// Reading and checking the header of a recording, and its duration block.

#include <QVector>
#include <QtGlobal>
#include <cstring>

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
int parseHeader(const uchar *bytes, RecordingHeader &h);

// Channel numbers present in a mask, ascending.
QVector<int> channelListOf(quint8 mask);

// Maps the header of an open recording and parses it. A file shorter than
// the header is a mapping failure (9); nothing outside the file is read.
int readHeader(QFileDevice &file, RecordingHeader &h);

// The duration: the first double of the recordSize bytes that end where the
// tail begins. Code 9 when the block cannot be mapped.
int readDuration(QFileDevice &file, qint8 channels, double &duration);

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
