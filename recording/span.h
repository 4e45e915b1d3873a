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

// startSec and lengthSec are clamped to the range every face accepts, so the
// products below stay inside 64 bits. A negative length means "to the end".
Span computeSpan(qint64 fileSize, qint8 channels, qint16 samplePeriod, qint64 startSec, qint64 lengthSec);

} // namespace vorun
