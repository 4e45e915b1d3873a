// bench_fixed [VALUES=1000000] [ROUNDS=5]
// Nanoseconds per value for the four-decimal number text: formatFixed4
// against its earlier step-by-step text (tests/support), QString::number(v,
// 'f', 4) and snprintf("%.4f"), on values like the instruments write
// (currents in uA, voltages, time stamps in seconds). Ratios: how many times
// the others take formatFixed4's time. Then the CSV's lines of such cells
// (four to a line, ", " between them), written eight at a time (AVX-512),
// four at a time (AVX2) where the processor has them, and one by one with
// formatFixed4. Last, the shortest exact text (--digits exact): formatExact
// against its earlier to_chars-based text (tests/support).
#include "export/fixedformat.h"
#include "export/fixedlines.h"
#include "tests/support/exactreference.h"
#include "tests/support/fixed4reference.h"

#include <QRandomGenerator>
#include <QString>
#include <algorithm>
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
double nsOfRound(const std::vector<double> &values, F &&format)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (const double v : values)
        format(v);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(values.size());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double nsPerValue(const std::vector<double> &values, int rounds, F &&format)
{
    std::vector<double> ns;
    for (int r = 0; r < rounds; ++r)
        ns.push_back(nsOfRound(values, format));
    return median(ns);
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

    // formatFixed4 and its earlier text take turns, round by round, so
    // that a busy machine weighs on both alike.
    std::vector<double> oursNs, earlierNs;
    for (int r = 0; r < rounds; ++r) {
        oursNs.push_back(nsOfRound(values, [&](double v) { advance(vorun::formatFixed4(v, p)); }));
        earlierNs.push_back(nsOfRound(values, [&](double v) { advance(vorun::reference::formatFixed4(v, p)); }));
    }
    const double ours = median(oursNs), earlier = median(earlierNs);
    std::vector<double> exactNs, earlierExactNs;
    for (int r = 0; r < rounds; ++r) {
        exactNs.push_back(nsOfRound(values, [&](double v) { advance(vorun::formatExact(v, p)); }));
        earlierExactNs.push_back(nsOfRound(values, [&](double v) { advance(vorun::reference::formatExact(v, p)); }));
    }
    const double exact = median(exactNs), earlierExact = median(earlierExactNs);
    const double toolkit = nsPerValue(values, rounds, [&](double v) {
        const QByteArray b = QString::number(v, 'f', 4).toLatin1();
        std::memcpy(p, b.constData(), size_t(b.size()));
        advance(p + b.size());
    });
    const double libc = nsPerValue(values, rounds, [&](double v) {
        advance(p + std::snprintf(p, size_t(vorun::kMaxFixed4Chars + 1), "%.4f", v));
    });

    // The values as cells of lines, in pieces of 64 Ki cells as a block of
    // the CSV writer holds, the text overwriting the same buffer.
    vorun::Fixed4Lines lines;
    lines.perLine = 4;
    auto cellsNs = [&](vorun::Fixed4Path path) {
        std::vector<double> ns;
        char *const limit = out.data() + out.size() - vorun::kFixed4CellsSlack;
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t from = 0; from < values.size();) {
                const std::size_t to = std::min(values.size(), from + (std::size_t(1) << 16));
                std::int64_t zeros = 0;
                std::size_t next = from;
                char *q = out.data();
                while (next < to)
                    q = vorun::writeFixed4Cells(lines, values.data(), next, to, q, limit, next, zeros, path);
                checksum += std::uint64_t(q - out.data()) + std::uint64_t(zeros);
                from = to;
            }
            const auto t1 = std::chrono::steady_clock::now();
            ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / double(values.size()));
        }
        return median(ns);
    };
    const struct {
        vorun::Fixed4Path path;
        const char *name;
    } ways[] = {{vorun::Fixed4Path::Avx512, "eight at a time (AVX-512)"},
                {vorun::Fixed4Path::Avx2, "four at a time (AVX2)"},
                {vorun::Fixed4Path::Scalar, "one by one"}};
    std::vector<double> cellsNsOf;
    for (const auto &way : ways)
        cellsNsOf.push_back(vorun::fixed4PathAvailable(way.path) ? cellsNs(way.path) : 0.0);
    const double cellsScalar = cellsNsOf.back();

    std::printf("%d typical values, median of %d rounds\n", n, rounds);
    std::printf("formatFixed4                      %8.1f ns/value\n", ours);
    std::printf("earlier formatFixed4              %8.1f ns/value  %5.2fx\n", earlier, earlier / ours);
    std::printf("QString::number(v,'f',4)+Latin-1  %8.1f ns/value  %5.2fx\n", toolkit, toolkit / ours);
    std::printf("snprintf(\"%%.4f\")                  %8.1f ns/value  %5.2fx\n", libc, libc / ours);
    for (std::size_t w = 0; w < cellsNsOf.size(); ++w) {
        if (cellsNsOf[w] == 0.0)
            std::printf("lines of four cells, %-26s (not on this processor)\n", ways[w].name);
        else
            std::printf("lines of four cells, %-26s %8.2f ns/value  %5.2fx of one by one\n", ways[w].name,
                        cellsNsOf[w], cellsScalar / cellsNsOf[w]);
    }
    std::printf("formatExact                       %8.1f ns/value\n", exact);
    std::printf("earlier formatExact (to_chars)    %8.1f ns/value  %5.2fx\n", earlierExact, earlierExact / exact);
    std::printf("(checksum %llu)\n", checksum);
    return 0;
}
