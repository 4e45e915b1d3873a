// bench_fixed [VALUES=1000000] [ROUNDS=5]
// Nanoseconds per value for the four-decimal number text: formatFixed4
// against QString::number(v, 'f', 4) and snprintf("%.4f"), on values like
// the instruments write (currents in uA, voltages, time stamps in seconds).
#include "export/fixedformat.h"

#include <QRandomGenerator>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<double> typicalValues(int n)
{
    QRandomGenerator64 rng(42);
    std::vector<double> v;
    v.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
        case 0: // a time stamp at 10 kHz, up to an hour
            v.push_back((i / 4) * 1e-4 + double(rng.bounded(3600)));
            break;
        case 1: // a current in uA
            v.push_back((rng.generateDouble() - 0.5) * 2e3);
            break;
        case 2: // a voltage
            v.push_back((rng.generateDouble() - 0.5) * 20.0);
            break;
        default: // a large reading
            v.push_back((rng.generateDouble() - 0.5) * 2e6);
            break;
        }
    }
    return v;
}

template <typename F>
double nsPerValue(const std::vector<double> &values, int rounds, F &&format)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const double v : values)
            format(v);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(values.size());
        if (ns < best)
            best = ns;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (n <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_fixed [VALUES] [ROUNDS]\n");
        return 2;
    }
    const std::vector<double> values = typicalValues(n);

    // Every formatter writes into a large buffer as the CSV writer does, and
    // the bytes written are summed so that nothing is optimised away.
    std::vector<char> out(size_t(64) << 20);
    char *p = out.data();
    char *const end = p + out.size() - 2 * vorun::kMaxFixed4Chars;
    unsigned long long checksum = 0;
    auto advance = [&](char *next) {
        checksum += unsigned(next - p);
        p = next < end ? next : out.data();
    };

    const double ours = nsPerValue(values, rounds, [&](double v) { advance(vorun::formatFixed4(v, p)); });
    const double toolkit = nsPerValue(values, rounds, [&](double v) {
        const QByteArray b = QString::number(v, 'f', 4).toLatin1();
        std::memcpy(p, b.constData(), size_t(b.size()));
        advance(p + b.size());
    });
    const double libc = nsPerValue(values, rounds, [&](double v) {
        advance(p + std::snprintf(p, size_t(vorun::kMaxFixed4Chars + 1), "%.4f", v));
    });

    std::printf("%d typical values, best of %d rounds\n", n, rounds);
    std::printf("formatFixed4                      %8.1f ns/value\n", ours);
    std::printf("QString::number(v,'f',4)+Latin-1  %8.1f ns/value\n", toolkit);
    std::printf("snprintf(\"%%.4f\")                  %8.1f ns/value\n", libc);
    std::printf("(checksum %llu)\n", checksum);
    return 0;
}
