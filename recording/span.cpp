#include "recording/span.h"

#include "recording/format.h"
#include "recording/header.h"

namespace vorun {

Span computeSpan(qint64 fileSize, qint8 channels, qint16 samplePeriod, qint64 startSec, qint64 lengthSec)
{
    const qint64 rs = recordSizeOf(channels);
    const qint64 period = samplePeriod; // checked to be >= 1 by the header
    startSec = qBound(-kMaxRangeSeconds, startSec, kMaxRangeSeconds);
    lengthSec = qMin(lengthSec, kMaxRangeSeconds);

    // Only whole records: a cut recording's trailing bytes are no record.
    const qint64 areaEnd = fileSize - kTailSize - trailingBytesOf(fileSize, channels);
    Span s;
    // 1e7 s * 32 B * 1e4 fits in 64 bits with room to spare.
    const qint64 q = startSec * (rs * kRecordsPerSecondAtPeriod1) / period;
    s.startOffset = q - (q % rs) + kHeaderSize;
    if (lengthSec >= 0)
        s.spanBytes = rs * kRecordsPerSecondAtPeriod1 * lengthSec / period;
    else
        s.spanBytes = areaEnd - kHeaderSize;
    if (s.startOffset + s.spanBytes > areaEnd)
        s.spanBytes = areaEnd - s.startOffset;
    // A start before the first record (a negative start from a hand-edited
    // settings file) would walk the header as records: refuse it like a
    // start past the end.
    if (s.startOffset < kHeaderSize)
        s.spanBytes = -1;
    s.recordCount = s.spanBytes > 0 ? s.spanBytes / rs : 0;
    return s;
}

} // namespace vorun
