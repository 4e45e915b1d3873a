#pragma once
// Number text without allocating: fixed-point with four decimals,
// byte-identical to QString::number(v, 'f', 4); fixed-point with any count
// of decimals by the same rules; and the shortest text that reads back to
// the same double.

namespace vorun {

// Longest text formatFixed4 writes: sign, 309 integer digits, point, four
// decimals.
constexpr int kMaxFixed4Chars = 1 + 309 + 1 + 4;

// Writes the text of v into out, which has room for kMaxFixed4Chars bytes
// (no terminator), and returns its end; the bytes of that room past the end
// may be overwritten too. Exact for every double; allocates nothing. mark
// takes the place of the decimal point.
char *formatFixed4(double v, char *out, char mark = '.');

// v * 10^decimals (decimals 0 to 4) rounded to the nearest integer with the
// rule of formatFixed4 (exact, ties away from zero), so that the digits agree
// with its text. False for NaN, the infinities and magnitudes of 2^62 and
// more after scaling.
bool roundScaled(double v, int decimals, long long &n);

// Decimals formatFixed takes.
constexpr int kMaxDecimals = 17;

// Longest text formatFixed and formatExact write: sign, 309 integer digits,
// point, kMaxDecimals decimals.
constexpr int kMaxNumberChars = 1 + 309 + 1 + kMaxDecimals;

// The text of v with `decimals` decimals (0 to kMaxDecimals; none: no
// point) by the rules of formatFixed4: exact, ties away from zero, no sign
// on a zero, a sign on negatives that round to zero, "nan", "inf", "-inf".
// out has room for kMaxNumberChars bytes. With 4 decimals the text is
// formatFixed4's.
char *formatFixed(double v, int decimals, char *out, char mark = '.');

// An exact text in fixed notation holds at most this many characters and
// digits (leading zeros included); beyond either it takes the scientific
// form. Readers that take 17 digits and drop the rest (pandas' default
// converter) would lose the last digits of a longer fixed text.
constexpr int kMaxExactFixedChars = 24;
constexpr int kMaxExactFixedDigits = 17;

// The shortest text that reads back to exactly v: fixed notation with at
// least minDecimals decimals (zeros added), or the scientific form
// ("1.2345e-300") where the fixed one would pass kMaxExactFixedChars or
// kMaxExactFixedDigits. "-0" keeps the sign of a negative zero; any NaN is
// "nan", the infinities "inf" and "-inf". out has room for kMaxNumberChars
// bytes; minDecimals is 0 to kMaxDecimals.
char *formatExact(double v, char *out, char mark = '.', int minDecimals = 0);

// The smallest magnitude whose text with `decimals` decimals is not a zero:
// values v != 0 with |v| below it are written as 0.
double smallestShown(int decimals);

} // namespace vorun
