#include "recording/span.h"

#include "recording/format.h"
#include "recording/header.h"

namespace vorun {

qint64 recordAtSecond(qint64 seconds, qint16 samplePeriod)
{
    const qint64 period = qMax<qint16>(samplePeriod, 1); // checked to be >= 1 by the header
    // 2e7 s * 1e4 fits in 64 bits with room to spare. Rounded toward minus
    // infinity, so that a negative start (a hand-edited settings file) lies
    // before the first record and is refused.
    const qint64 q = seconds * kRecordsPerSecondAtPeriod1;
    return q / period - (q % period < 0 ? 1 : 0);
}

Span computeSpan(qint64 fileSize, qint8 channels, qint16 samplePeriod, qint64 startSec, qint64 lengthSec)
{
    const qint64 rs = recordSizeOf(channels);
    startSec = qBound(-kMaxRangeSeconds, startSec, kMaxRangeSeconds);
    lengthSec = qMin(lengthSec, kMaxRangeSeconds);

    // Only whole records: a cut recording's trailing bytes are no record.
    const qint64 areaBytes = fileSize - kFrameSize - trailingBytesOf(fileSize, channels);
    const qint64 areaRecords = areaBytes > 0 ? areaBytes / rs : 0;
    const qint64 first = recordAtSecond(startSec, samplePeriod);
    qint64 end = lengthSec >= 0 ? recordAtSecond(startSec + lengthSec, samplePeriod) : areaRecords;
    end = qMin(end, areaRecords);
    Span s;
    s.startOffset = kHeaderSize + first * rs;
    if (first < 0) {
        // A start before the first record would walk the header as records:
        // refuse it like a start past the end.
        s.spanBytes = -1;
    } else if (areaRecords == 0) {
        s.startOffset = kHeaderSize;
        s.spanBytes = 0;
    } else {
        // Negative when the start lies past the last record.
        s.spanBytes = (end - first) * rs;
    }
    s.recordCount = s.spanBytes > 0 ? s.spanBytes / rs : 0;
    return s;
}

} // namespace vorun
