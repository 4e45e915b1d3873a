#pragma once
// What the fuzz targets share: the options taken from the first bytes of an
// input, the rest written out as the recording, and the checks that hold for
// every conversion whatever the bytes.

#include "recording/format.h"
#include "recording/header.h"
#include "recording/pass.h"
#include "recording/summary.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Input layout: six option bytes, then the recording's bytes.
//   0: flags: 1 header line, 2 absolute time, 4 names row, 8 range length
//      set (else -1, to the end), 16 small sheet row limit, 32 decimal
//      comma, 64 date and time (in Europe/Kyiv with 128, else UTC)
//   1: separator byte (white space stands for ',': the faces trim it away)
//   2: start second, low 4 bits
//   3: range length in seconds, low 4 bits (with flag 8)
//   4: seconds per sheet, 1 + low 3 bits; row limit 2 + high 4 bits (flag 16)
//   5: maximum sheets, 1 + low 3 bits
constexpr std::size_t kOptionBytes = 6;

struct Input {
    Attributes options;
    std::uint32_t rowLimit = 0; // 0: the format's own
    QByteArray recording;
};

inline Input parse(const std::uint8_t *data, std::size_t size)
{
    Input in;
    std::uint8_t o[kOptionBytes] = {0, ',', 0, 0, 0, 0};
    const std::size_t n = size < kOptionBytes ? size : kOptionBytes;
    for (std::size_t i = 0; i < n; ++i)
        o[i] = data[i];
    Attributes &a = in.options;
    a.addHeader = o[0] & 1;
    a.addCellNames = o[0] & 4;
    a.decimalComma = o[0] & 32;
    a.setTimeFormat((o[0] & 64)  ? TimeFormat::DateTime
                    : (o[0] & 2) ? TimeFormat::Absolute
                                 : TimeFormat::Relative);
    a.timeZone = (o[0] & 128) ? QStringLiteral("Europe/Kyiv") : QStringLiteral("UTC");
    a.convertLength = (o[0] & 8) ? (o[3] & 0x0F) : -1;
    a.separator = (o[1] == ' ' || (o[1] >= '\t' && o[1] <= '\r')) ? ',' : char(o[1]);
    a.startSec = o[2] & 0x0F;
    a.sheetSize = 1 + (o[4] & 0x07);
    a.maxSheets = 1 + (o[5] & 0x07);
    if (o[0] & 16)
        in.rowLimit = 2 + (o[4] >> 4);
    in.recording = QByteArray(reinterpret_cast<const char *>(data) + n, int(size - n));
    return in;
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The folder for the recording and the outputs: the one run.sh names (the
// same name every run keeps runs reproducible), else a temporary one, in
// memory where the system offers it, as a workbook's save syncs its file.
inline const QString &workDir()
{
    static const QString path = [] {
        const QByteArray given = qgetenv("VORUN_FUZZ_WORK");
        if (!given.isEmpty() && QDir().mkpath(QFile::decodeName(given)))
            return QFile::decodeName(given);
        static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                     ? QStringLiteral("/dev/shm/vorun-fuzz-XXXXXX")
                                     : QDir::tempPath() + QStringLiteral("/vorun-fuzz-XXXXXX"));
        if (!dir.isValid())
            fail("no work folder");
        return dir.path();
    }();
    return path;
}

inline QString writeRecording(const QByteArray &bytes)
{
    const QString path = workDir() + QStringLiteral("/input.vorun");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write the recording");
    return path;
}

// The summary as the faces read it, and the options it completes (as the
// window's fillAttributes and vorun-convert do). False when it is refused.
inline bool summarize(const QString &path, Attributes &a)
{
    QFile file(path);
    vorun::RecordingHeader h;
    SwapFileInfo info;
    const int code = vorun::readSummary(file, h, info);
    const QString text = vorun::summaryText(info);
    if (info.valid == text.isEmpty())
        fail("summary text and validity disagree");
    if (code == vorun::FailedToRead)
        fail("a recording nobody shrinks failed to read");
    if (code)
        return false;
    vorun::applySummary(a, info);
    return true;
}

// Checks after any pass: a read fault means the walk read outside the file
// (nobody shrinks it here), and never more records than the file holds.
inline void checkPass(const vorun::PassResult &r, const vorun::PassContext &state, qint64 fileSize)
{
    if (r.code == vorun::FailedToRead)
        fail("read fault: the walk left the file");
    if (r.ok && r.code)
        fail("success with an error code");
    if (!r.ok && !r.canceled && !r.code)
        fail("failure without an error code");
    if (r.ok) {
        const qint64 rs = vorun::recordSizeOf(state.header.channels);
        if (state.span.startOffset < 512 || state.span.spanBytes < 0
            || state.span.startOffset + state.span.spanBytes > fileSize - 120
            || state.span.recordCount * rs > state.span.spanBytes)
            fail("span outside the record area");
    }
}

inline double doubleAt(const QByteArray &bytes, qint64 offset)
{
    double v;
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return v;
}

// The span as the rules state it, without the core's code: byte offset of
// the first record and the span's length (negative when it is refused).
struct ReferenceSpan {
    qint64 start = 0;
    qint64 bytes = 0;
    double duration = 0.0;
};

inline ReferenceSpan referenceSpan(const QByteArray &file, const Attributes &a, const vorun::RecordingHeader &h)
{
    ReferenceSpan r;
    const qint64 size = file.size();
    const qint64 rs = (qint64(h.channels) + 1) * 8;
    // The record area is the whole records that fit between header and tail.
    const qint64 trailing = size >= 632 ? (size - 632) % rs : 0;
    const qint64 areaEnd = size - 120 - trailing;
    r.duration = trailing && areaEnd - rs < 512 ? 0.0 : doubleAt(file, areaEnd - rs);
    // From the record second `start` stands for up to, not including, the
    // one second start + length stands for; both rounded down.
    const qint64 records = areaEnd > 512 ? (areaEnd - 512) / rs : 0;
    auto recordAt = [&](qint64 second) {
        const qint64 q = second * 10000;
        return q / h.samplePeriod - (q % h.samplePeriod < 0 ? 1 : 0);
    };
    const qint64 first = recordAt(a.startSec);
    const qint64 end = a.convertLength >= 0 ? std::min(recordAt(a.startSec + a.convertLength), records) : records;
    r.start = 512 + first * rs;
    if (first < 0) {
        r.bytes = -1;
    } else if (records == 0) {
        // Nothing a start could lie past.
        r.start = 512;
        r.bytes = 0;
    } else {
        r.bytes = (end - first) * rs;
    }
    return r;
}

} // namespace fuzz
