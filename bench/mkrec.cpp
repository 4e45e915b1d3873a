// vorun-mkrec OUT SECONDS [RATE_HZ] [CHANNELS] [START_MS] [VERSION]
// Writes a synthetic recording: time stamps 0 .. SECONDS at RATE_HZ, so
// SECONDS * RATE_HZ + 1 records.
#include "tests/support/recordingbuilder.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vorun-mkrec OUT SECONDS [RATE_HZ=10000] [CHANNELS=3] [START_MS=0] [VERSION=2]\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const int rate = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int channels = argc > 4 ? std::atoi(argv[4]) : 3;
    const long long startMs = argc > 5 ? std::atoll(argv[5]) : 0;
    const int version = argc > 6 ? std::atoi(argv[6]) : 2;
    if (rate <= 0 || 10000 % rate != 0 || channels < 0 || channels > 3) {
        std::fprintf(stderr, "vorun-mkrec: RATE_HZ must divide 10000, CHANNELS 0..3\n");
        return 2;
    }
    const qint64 records = qint64(seconds * rate + 0.5) + 1;
    const quint8 mask = quint8((1u << channels) - 1);
    if (!writeSyntheticRecording(QString::fromLocal8Bit(argv[1]), records, qint8(channels), mask,
                                 qint16(10000 / rate), startMs, version)) {
        std::fprintf(stderr, "vorun-mkrec: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
