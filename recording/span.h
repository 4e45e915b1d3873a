#pragma once
// The span of records a conversion covers: [start, start + length) seconds,
// rounded to record boundaries and cut at the end of the record area.

#include <QtGlobal>

namespace vorun {

struct Span {
    qint64 startOffset = 0; // byte offset of the first record in the file
    qint64 spanBytes = 0;   // negative when the start lies past the records
    qint64 recordCount = 0;
    bool valid() const { return spanBytes >= 0; }
};

// The record at which second `seconds` of the recording starts: the first
// whose index is not below seconds × 10000 ÷ samplePeriod, rounded down (the
// record that lies at the second or just before it). Both ends of a range
// go through it, so back-to-back ranges share their boundary records and
// cover the recording exactly. `seconds` within ±2 × kMaxRangeSeconds.
qint64 recordAtSecond(qint64 seconds, qint16 samplePeriod);

// startSec and lengthSec are clamped to the range every face accepts, so the
// products below stay inside 64 bits. A negative length means "to the end".
// The span runs from recordAtSecond(start) to recordAtSecond(start + length),
// that record excluded. A recording without a whole record gives an empty
// span whatever the start: it holds nothing a range could start at.
Span computeSpan(qint64 fileSize, qint8 channels, qint16 samplePeriod, qint64 startSec, qint64 lengthSec);

} // namespace vorun
