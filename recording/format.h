#pragma once
// Byte layout of a recording file: a 512-byte header, a record area of
// equally sized records, and a 120-byte tail. All values little-endian.

#include <QtGlobal>

namespace vorun {

constexpr qint64 kHeaderSize = 512;
constexpr qint64 kTailSize = 120;
constexpr qint64 kFrameSize = kHeaderSize + kTailSize; // 632

constexpr int kOffsetVersion = 0;
constexpr int kOffsetReserved = 4;
constexpr int kOffsetChannels = 8;
constexpr int kOffsetChannelMask = 9;
constexpr int kOffsetSamplePeriod = 10;
constexpr int kOffsetStartTime = 504;

constexpr int kMaxChannels = 3;          // values per record
constexpr int kSlots = kMaxChannels + 1; // time stamp + values
constexpr int kChannelNumbers = 8;       // a channel is numbered 0 to 7: a bit of the header's mask
constexpr qint64 kRecordsPerSecondAtPeriod1 = 10000; // period unit is 100 us

// Largest start or length, in seconds, that any face accepts. Keeps every
// product of the span arithmetic far inside 64 bits.
constexpr qint64 kMaxRangeSeconds = 10000000;

// Error codes carried by SwapFile::swapFileError and printed by the CLI.
enum ErrorCode : int {
    NoError = 0,
    WrongFileVersion = 1,
    CantOpenFile = 2,
    CantCreateOutputFile = 3,
    CantSaveFile = 4,
    CantRemoveFile = 5,
    FailedToWrite = 6,
    FailedToRead = 7,
    WrongReadLength = 8,
    FileMappingError = 9,
    InternalFileError = 10,
    WrongNumberOfChannels = 11,
    EmptyRange = 12, // the range holds no record: nothing is written
};

// English message of a code ("" for 0, "Internal file error" for anything
// unknown, 13 and up). The strings are marked for translation in context "MainWindow",
// where the window translates them; the CLI prints them as they are.
const char *errorText(int code);

inline qint64 recordSizeOf(qint8 channels) { return (qint64(channels) + 1) * 8; }

} // namespace vorun
