// vorun-mkseeds DIR: writes the seed corpus of the fuzz targets, each seed
// the six option bytes (see fuzzinput.h) followed by a recording made by the
// tests' recording builder. The seeds are committed; run this to renew them.

#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

int written = 0;

// Truncating lets a rerun replace old seeds in place. A failed open or a short write ends the
// whole program with status 1, leaving the seeds already written in the folder.
void seed(const QString &dir, const char *name, const QByteArray &options, const QByteArray &recording)
{
    QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(options + recording) != options.size() + recording.size()) {
        std::fprintf(stderr, "vorun-mkseeds: cannot write %s\n", name);
        std::exit(1);
    }
    ++written;
}

// The arguments are raw option bytes, not final values: parse adds 1 to the sheet count, so the
// default of 1 allows two sheets, and it reads the length only under flag 8.
QByteArray opts(unsigned flags, char sep = ',', int start = 0, int length = 0, int sheet = 0, int sheets = 1)
{
    // The size must equal kOptionBytes, or parse would split options and recording at the wrong
    // byte.
    QByteArray o(6, '\0');
    o[0] = char(flags);
    o[1] = sep;
    o[2] = char(start);
    o[3] = char(length);
    o[4] = char(sheet);
    o[5] = char(sheets);
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorun-mkseeds DIR\n");
        return 2;
    }
    const QString dir = QFile::decodeName(argv[1]);
    // A failure here goes unchecked and surfaces when the first seed cannot be opened.
    QDir().mkpath(dir);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    RecordingBuilder b;
    b.channels(3, 0x07).samplePeriod(1000).startTime(1765000000123).ramp(40);
    seed(dir, "v2-3ch-header", opts(1), b.bytes());
    seed(dir, "v2-3ch-absolute-names", opts(1 | 2 | 4, ';'), b.bytes());
    seed(dir, "v2-3ch-start-length", opts(8, ',', 1, 2), b.bytes());
    // 0x31 packs two options: the low bits give 1 + 1 = 2 seconds per sheet, the high four a row
    // limit of 2 + 3 = 5. The last 3 allows four sheets.
    seed(dir, "v2-3ch-rowlimit", opts(16 | 4, ',', 0, 0, 0x31, 3), b.bytes());
    seed(dir, "v2-3ch-dates-comma", opts(1 | 4 | 32 | 64), b.bytes());

    // A second before Kyiv leaves summer time, at 10 kHz.
    RecordingBuilder change;
    change.channels(1, 0x01).samplePeriod(1).startTime(1698541199000).ramp(40, 0.9990);
    seed(dir, "dates-kyiv-change", opts(1 | 4 | 64 | 128), change.bytes());

    RecordingBuilder v0;
    v0.version(0).channels(1, 0x01).samplePeriod(10).ramp(30);
    seed(dir, "v0-1ch-absolute", opts(1 | 2), v0.bytes());

    RecordingBuilder v1;
    v1.version(1).channels(2, 0x82).samplePeriod(1001).ramp(12);
    // parse turns the tab into a comma.
    seed(dir, "v1-mask82", opts(1, '\t'), v1.bytes());

    RecordingBuilder none;
    // Without channels a record is its 8-byte time alone.
    none.channels(0, 0).samplePeriod(1).ramp(20);
    seed(dir, "no-channels", opts(1), none.bytes());

    RecordingBuilder odd;
    odd.channels(2, 0x03).samplePeriod(100).startTime(-1);
    // Times here are NaN, huge or running backwards; 9.3e18 exceeds the largest signed 64-bit
    // integer, about 9.22e18.
    odd.record(0.0, {1.0, -1.0}).record(nan, {nan, inf}).record(1e300, {-inf, 0.03125})
        .record(-5.0, {-0.0, 1e20}).record(2.5e-5, {-0.00004, 12345.67891}).record(9.3e18, {1, 2});
    seed(dir, "odd-values", opts(1 | 2 | 4), odd.bytes());
    seed(dir, "odd-values-sheets", opts(16, ',', 0, 0, 0x07, 7), odd.bytes());
    seed(dir, "odd-values-dates", opts(1 | 4 | 32 | 64), odd.bytes());

    RecordingBuilder jump;
    jump.channels(1, 0x01).samplePeriod(10000).record(0).record(1).record(500).record(2).record(3);
    seed(dir, "time-jump", opts(0), jump.bytes());

    RecordingBuilder shortFile;
    shortFile.channels(3, 0x07);
    seed(dir, "header-only-512", opts(1), shortFile.headerBlock());
    // 512 + 120 = 632 bytes leave a record area of zero length.
    seed(dir, "header-and-tail", opts(1), shortFile.headerBlock() + QByteArray(120, '\0'));
    seed(dir, "truncated-header", opts(1), shortFile.headerBlock().left(100));

    RecordingBuilder bad;
    bad.version(3).channels(4, 0x0F).samplePeriod(0).ramp(2);
    seed(dir, "refused-header", opts(1), bad.bytes());

    RecordingBuilder ragged;
    // A three-channel record takes (3 + 1) * 8 = 32 bytes, so these 13 form a partial record,
    // which referenceSpan leaves out as trailing bytes.
    ragged.channels(3, 0x07).ramp(5).rawRecordBytes(QByteArray(13, '\x7f'));
    seed(dir, "ragged-tail", opts(1 | 8, ',', 0, 1), ragged.bytes());

    std::printf("%d seeds written to %s\n", written, argv[1]);
    return 0;
}
