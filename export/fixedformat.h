#pragma once
// Number text without allocating: fixed-point with four decimals,
// byte-identical to QString::number(v, 'f', 4); fixed-point with any count
// of decimals by the same rules; and the shortest text that reads back to
// the same double.

#include <cstdint>
#include <cstring>

namespace vorun {

// Longest text formatFixed4 writes: sign, 309 integer digits, point, four
// decimals.
constexpr int kMaxFixed4Chars = 1 + 309 + 1 + 4;

// Writes the text of v into out, which has room for kMaxFixed4Chars bytes
// (no terminator), and returns its end; the bytes of that room past the end
// may be overwritten too. Exact for every double; allocates nothing. mark
// takes the place of the decimal point. Inline below: the CSV writes a
// value or more per cell with it.
inline char *formatFixed4(double v, char *out, char mark = '.');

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

namespace detail {

// formatFixed4's tables and its way for magnitudes of 2^26 and more, NaN and
// the infinities (fixedformat.cpp tells how the entries are made).
struct Fixed4Scale {
    std::uint64_t nAdd;
    std::uint64_t wAdd;
    std::uint32_t threshold;
    std::uint8_t nShift, wShift, wholeDigits;
};
constexpr unsigned kFixed4ShortExponents = 1023 + 26;
struct Fixed4Scales {
    Fixed4Scale at[kFixed4ShortExponents];
};
struct QuadDigits {
    std::uint32_t at[10000];
};
extern const Fixed4Scales kFixed4Scales;
extern const QuadDigits kQuadDigits;
char *formatFixed4General(double v, char *out, char mark);

} // namespace detail

// Magnitudes below 2^26 (all but huge readings) take a short path with no
// branch on the data: n = v * 10^4 rounded and the whole part from the
// exponent's entry, the whole part's count of digits from the same entry and
// one comparison (known long before the digits), its eight digits (leading
// zeros included) and the decimals' four from the table of four-digit texts,
// the leading zeros shifted out, and four stores.
inline char *formatFixed4(double v, char *out, char mark)
{
    using u64 = std::uint64_t;
    using u32 = std::uint32_t;
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const u64 twice = bits << 1; // the sign shifted out
    // The words below hold characters in memory order on little-endian
    // machines only.
    if (twice >= u64(detail::kFixed4ShortExponents) << 53 || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        return detail::formatFixed4General(v, out, mark);

    const detail::Fixed4Scale &scale = detail::kFixed4Scales.at[twice >> 53];
    const u32 *const quads = detail::kQuadDigits.at;
    const u64 m = bits & ((u64(1) << 52) - 1);
    const u64 n = (m * 625 + scale.nAdd) >> scale.nShift;
    const u64 whole = (m + scale.wAdd) >> scale.wShift; // below 2^26 + 1
    const u64 digits = u64(scale.wholeDigits) + u64(whole >= scale.threshold);
    const u32 fraction = u32(n) - u32(whole) * 10000; // modulo 2^32: n < 2^40
    const u32 high = u32((whole * 0xD1B71759u) >> 45); // whole / 10^4
    const u32 low = u32(whole) - high * 10000;
    const u64 text = u64(quads[high]) | u64(quads[low]) << 32;

    // A sign on negatives other than -0.
    *out = '-';
    out += bits > (u64(1) << 63);
    const u64 shown = text >> ((0 - 8 * digits) & 63); // by 64 - 8 * digits
    std::memcpy(out, &shown, 8);
    out += digits;
    *out = mark;
    std::memcpy(out + 1, &quads[fraction], 4);
    return out + 5;
}

} // namespace vorun
