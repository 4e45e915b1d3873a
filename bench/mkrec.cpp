// vorun-mkrec OUT SECONDS [RATE_HZ] [CHANNELS] [START_MS] [VERSION]
// Writes a synthetic recording: time stamps 0 .. SECONDS at RATE_HZ, so
// SECONDS * RATE_HZ + 1 records. A rate written 10000/N is that of sample
// period N (in 100 us units, 1 to 32767), whole records per second or not.
#include "tests/support/recordingbuilder.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vorun-mkrec OUT SECONDS [RATE_HZ=10000] [CHANNELS=3] [START_MS=0] [VERSION=2]\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const char *rateText = argc > 3 ? argv[3] : "10000";
    const char *slash = std::strchr(rateText, '/');
    const int rate = std::atoi(rateText);
    const int period = slash ? std::atoi(slash + 1) : rate > 0 && 10000 % rate == 0 ? 10000 / rate : 0;
    const int channels = argc > 4 ? std::atoi(argv[4]) : 3;
    const long long startMs = argc > 5 ? std::atoll(argv[5]) : 0;
    const int version = argc > 6 ? std::atoi(argv[6]) : 2;
    if ((slash && rate != 10000) || period < 1 || period > 32767 || channels < 0 || channels > 3) {
        std::fprintf(stderr, "vorun-mkrec: RATE_HZ must divide 10000 (or be 10000/PERIOD), CHANNELS 0..3\n");
        return 2;
    }
    const qint64 records = qint64(seconds * 10000.0 / period + 0.5) + 1;
    const quint8 mask = quint8((1u << channels) - 1);
    if (!writeSyntheticRecording(QString::fromLocal8Bit(argv[1]), records, qint8(channels), mask,
                                 qint16(period), startMs, version)) {
        std::fprintf(stderr, "vorun-mkrec: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
