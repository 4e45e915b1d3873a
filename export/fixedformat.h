#pragma once
// Fixed-point text with four decimals, byte-identical to
// QString::number(v, 'f', 4), without allocating.

namespace vorun {

// Longest text formatFixed4 writes: sign, 309 integer digits, point, four
// decimals.
constexpr int kMaxFixed4Chars = 1 + 309 + 1 + 4;

// Writes the text of v into out, which has room for kMaxFixed4Chars bytes
// (no terminator), and returns its end. Exact for every double; allocates
// nothing. mark takes the place of the decimal point.
char *formatFixed4(double v, char *out, char mark = '.');

// v * 10^decimals (decimals 0 to 4) rounded to the nearest integer with the
// rule of formatFixed4 (exact, ties away from zero), so that the digits agree
// with its text. False for NaN, the infinities and magnitudes of 2^62 and
// more after scaling.
bool roundScaled(double v, int decimals, long long &n);

} // namespace vorun
