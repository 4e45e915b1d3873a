#pragma once
// Fixed-point text with four decimals, byte-identical to
// QString::number(v, 'f', 4), without allocating.

namespace vorun {

// Longest text formatFixed4 writes: sign, 309 integer digits, point, four
// decimals.
constexpr int kMaxFixed4Chars = 1 + 309 + 1 + 4;

// Writes the text of v into out, which has room for kMaxFixed4Chars bytes
// (no terminator), and returns its end. Exact for every double; allocates
// nothing.
char *formatFixed4(double v, char *out);

} // namespace vorun
