#include "export/fixedformat.h"

#include "export/shortestdecimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The toolkit prints 'f' with four decimals from the exact binary value of
// the double, rounding a tie at the fifth decimal away from zero (0.03125
// gives 0.0313), with every integer digit of large magnitudes, "nan" for
// any NaN, "inf"/"-inf", no sign on a zero and a sign on negatives that
// round to zero (-0.00004 gives -0.0000). Other counts of decimals d take
// the same rules.
//
// A finite double is m * 2^e with an integer m < 2^53. Here v * 10^d is
// rounded to an integer N with integer arithmetic alone, so the result is
// exact for every input:
//  - e < 0: m * 10^d < 2^110 fits in 128 bits; N is that product shifted
//    right by -e, plus one when the first bit shifted out is set (the
//    remainder is at least one half: ties go up).
//  - 0 <= e <= 11: v is an integer below 2^64.
//  - e > 11: v is an integer of up to 309 digits, printed from a small
//    fixed-size big number on the stack.
// Nothing allocates.

namespace vorun {

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using u8 = std::uint8_t;
using u128 = unsigned __int128;

constexpr char kPairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

constexpr u64 kPow10[20] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

inline int digitCount(u64 n)
{
    // floor(log10(2) * bit length) is the count or one too many.
    const int t = ((64 - __builtin_clzll(n | 1)) * 1233) >> 12;
    return t + (n >= kPow10[t]);
}

inline void putPair(char *p, unsigned two)
{
    std::memcpy(p, kPairs + 2 * two, 2);
}

// Writes n in decimal (at least one digit).
inline char *writeUnsigned(char *out, u64 n)
{
    const int count = n < 10 ? 1 : digitCount(n);
    char *p = out + count;
    while (n >= 100) {
        p -= 2;
        putPair(p, unsigned(n % 100));
        n /= 100;
    }
    if (n >= 10)
        putPair(p - 2, unsigned(n));
    else
        p[-1] = char('0' + n);
    return out + count;
}

// The integer m * 2^e (m < 2^53, 11 < e <= 971) in decimal.
char *writeHugeDigits(char *out, u64 m, int e)
{
    // Base-2^32 digits, least significant first: 53 + 971 bits need 32.
    constexpr int kLimbs = 34;
    u32 limb[kLimbs] = {};
    const int word = e / 32, bit = e % 32;
    const u128 shifted = u128(m) << bit; // below 2^85: three limbs
    limb[word] = u32(shifted);
    limb[word + 1] = u32(shifted >> 32);
    limb[word + 2] = u32(shifted >> 64);
    int used = word + 3;
    while (used > 0 && limb[used - 1] == 0)
        --used;

    // Peel off nine decimal digits at a time, last ones first.
    char digits[320];
    char *p = digits + sizeof digits;
    while (used > 0) {
        u64 rem = 0;
        for (int i = used - 1; i >= 0; --i) {
            const u64 cur = (rem << 32) | limb[i];
            limb[i] = u32(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        while (used > 0 && limb[used - 1] == 0)
            --used;
        u32 chunk = u32(rem);
        if (used > 0) {
            for (int i = 0; i < 9; ++i) {
                *--p = char('0' + chunk % 10);
                chunk /= 10;
            }
        } else {
            do {
                *--p = char('0' + chunk % 10);
                chunk /= 10;
            } while (chunk);
        }
    }
    const size_t n = size_t(digits + sizeof digits - p);
    std::memcpy(out, p, n);
    return out + n;
}

// The point and `decimals` digits of f < 10^decimals, leading zeros kept;
// nothing for no decimals.
char *writeFraction(char *out, u64 f, int decimals, char mark)
{
    if (decimals == 0)
        return out;
    *out = mark;
    char *p = out + 1 + decimals;
    int k = decimals;
    for (; k > 9; k -= 2) {
        p -= 2;
        putPair(p, unsigned(f % 100));
        f /= 100;
    }
    // The last nine digits at most, in 32 bits.
    u32 g = u32(f);
    for (; k >= 2; k -= 2) {
        p -= 2;
        putPair(p, g % 100);
        g /= 100;
    }
    if (k != 0)
        p[-1] = char('0' + g);
    return out + 1 + decimals;
}

char *writeZeros(char *out, int count)
{
    std::memset(out, '0', size_t(count));
    return out + count;
}

// "nan" for any NaN (m != 0), "inf" or "-inf" for the infinities.
inline char *writeNonFinite(bool negative, u64 m, char *out)
{
    if (m != 0) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (negative)
        *out++ = '-';
    std::memcpy(out, "inf", 3);
    return out + 3;
}

// Every double with 0 to kMaxDecimals decimals: the rule above step by
// step. Inline into its two callers, formatFixed4's with its count of
// decimals known.
__attribute__((always_inline)) inline char *formatFixedSteps(double v, int decimals, char *out, char mark)
{
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7FF);
    u64 m = bits & ((u64(1) << 52) - 1);

    if (biased == 0x7FF)
        return writeNonFinite(negative, m, out);
    if (biased == 0 && m == 0) {
        *out++ = '0';
        return writeFraction(out, 0, decimals, mark);
    }
    if (negative)
        *out++ = '-';
    int e = 1 - 1075; // subnormal
    if (biased != 0) {
        m |= u64(1) << 52;
        e = biased - 1075;
    }
    if (e < 0) {
        // m * 10^d < 2^110: past a shift of 111 the value is below half a
        // unit.
        const int s = -e;
        if (s > 111) {
            *out++ = '0';
            return writeFraction(out, 0, decimals, mark);
        }
        const u64 unit = kPow10[decimals];
        const u128 n = (((u128(m) * unit) >> (s - 1)) + 1) >> 1;
        // The whole part is below 2^53; N passes 2^64 only from about
        // 1.8e15 / 10^(d - 4) on.
        if ((n >> 64) == 0) {
            const u64 n64 = u64(n);
            out = writeUnsigned(out, n64 / unit);
            return writeFraction(out, n64 % unit, decimals, mark);
        }
        out = writeUnsigned(out, u64(n / unit));
        return writeFraction(out, u64(n % unit), decimals, mark);
    }
    out = e <= 11 ? writeUnsigned(out, m << e) : writeHugeDigits(out, m, e);
    if (decimals == 0)
        return out;
    *out++ = mark;
    return writeZeros(out, decimals);
}

} // namespace

namespace detail {

// The text of each g < 10^4 as four digits, the first in the lowest byte
// (formatFixed4, formatExact).
constexpr QuadDigits makeQuadDigits()
{
    QuadDigits q{};
    for (u32 g = 0; g < 10000; ++g)
        q.at[g] = u32('0' + g / 1000) | u32('0' + g / 100 % 10) << 8 | u32('0' + g / 10 % 10) << 16
            | u32('0' + g % 10) << 24;
    return q;
}
constexpr QuadDigits kQuadDigits = makeQuadDigits();

// formatFixed4's entries for magnitudes below 2^26, by biased exponent b (m
// the 52 stored bits of the fraction, without the hidden one):
//  - n = round(v * 10^4) = (m * 625 + nAdd) >> nShift: the hidden bit times
//    625 and the half for the rounding added in one, the shift 1071 - b;
//    (2^52 + m) * 625 < 2^63, the half at most 2^62, so the sum fits; below
//    2^-15 (b <= 1007) everything rounds to zero: the shift is 63, no half.
//  - whole = floor(n / 10^4) = (m + wAdd) >> wShift without n: with S =
//    1075 - b, n / 10^4 = floor(x * 10^4 / 2^S + 1/2) / 10^4 for the
//    integer x = 2^52 + m, whose floor is floor((x + 2^S / 20000) / 2^S),
//    and the fraction of the addend drops out: x is an integer and the
//    steps of the floor are multiples of 2^S. So wAdd = 2^52 + floor(2^S /
//    20000); past S = 63 (below 2^-11) the whole part is 0.
//  - its count of digits (at least one): floor(v) has the bit length b -
//    1022, so the count is t + (whole >= 10^t) with t = floor((b - 1022) *
//    log10(2)), also where the rounding carries whole to the next power of
//    two; below 1 it is one digit.
// Each text's length is thus known from the exponent and one comparison,
// long before its digits.
constexpr Fixed4Scales makeFixed4Scales()
{
    Fixed4Scales scales{};
    constexpr u64 hidden = u64(1) << 52;
    for (int b = 0; b < int(kFixed4ShortExponents); ++b) {
        Fixed4Scale &e = scales.at[b];
        e.nShift = u8(b > 1007 ? 1071 - b : 63);
        e.nAdd = hidden * 625 + (b > 1007 ? u64(1) << (1070 - b) : 0);
        const int s = 1075 - b;
        e.wShift = u8(s > 63 ? 63 : s);
        e.wAdd = hidden + (s > 63 ? 0 : (u64(1) << s) / 20000);
        const int bitLength = b - 1022;
        if (bitLength <= 0) {
            e.wholeDigits = 1;
            e.threshold = ~u32(0);
        } else {
            const int t = (bitLength * 1233) >> 12;
            e.wholeDigits = u8(t);
            e.threshold = u32(kPow10[t]);
        }
    }
    return scales;
}
constexpr Fixed4Scales kFixed4Scales = makeFixed4Scales();

// Out of line, so that the inlined short path stays small and saves no
// registers.
__attribute__((noinline)) char *formatFixed4General(double v, char *out, char mark)
{
    return formatFixedSteps(v, 4, out, mark);
}

} // namespace detail

char *formatFixed(double v, int decimals, char *out, char mark)
{
    return decimals == 4 ? formatFixed4(v, out, mark) : formatFixedSteps(v, decimals, out, mark);
}

namespace {

// Whether the fixed text of an exact value fits: kMaxExactFixedChars and
// kMaxExactFixedDigits.
inline bool exactFixedFits(int negative, int intDigits, int decimals)
{
    return negative + intDigits + decimals + (decimals > 0) <= kMaxExactFixedChars
        && intDigits + decimals <= kMaxExactFixedDigits;
}

// to_chars' scientific form of m * 10^(x - count + 1) (m of count digits,
// no trailing zeros; 0 for a zero), "-d.ddde-xx": two exponent digits at
// least. Kept out of formatExact, whose short path then saves fewer
// registers.
__attribute__((noinline)) char *writeScientific(bool negative, u64 m, int count, int x, char *out, char mark)
{
    char digits[20];
    writeUnsigned(digits, m);
    if (negative)
        *out++ = '-';
    *out++ = digits[0];
    if (count > 1) {
        *out++ = mark;
        std::memcpy(out, digits + 1, size_t(count - 1));
        out += count - 1;
    }
    *out++ = 'e';
    *out++ = x < 0 ? '-' : '+';
    const unsigned ax = unsigned(x < 0 ? -x : x);
    if (ax >= 100)
        *out++ = char('0' + ax / 100);
    putPair(out, ax % 100);
    return out + 2;
}

// NaN, the infinities and the zeros by the rules of formatExact: a zero is
// "0" (with its sign) and minDecimals zeros after the point, in the
// scientific form where that passes kMaxExactFixedDigits.
__attribute__((noinline)) char *formatExactSpecial(u64 bits, char *out, char mark, int minDecimals)
{
    const bool negative = bits >> 63;
    if ((bits << 1) != 0)
        return writeNonFinite(negative, bits & 0xFFFFFFFFFFFFFull, out);
    if (!exactFixedFits(negative, 1, minDecimals))
        return writeScientific(negative, 0, 1, 0, out, mark);
    if (negative)
        *out++ = '-';
    *out++ = '0';
    return writeFraction(out, 0, minDecimals, mark);
}

} // namespace

// The shortest digits that read back to v, the closest to it among them, a
// tie to the even last digit: to_chars' digits, from Dragonbox in a third
// of the time. m (below 10^17) has no trailing zeros, so its digits are
// those of the scientific form; x is the exponent of the first. The fixed
// text has its integer digits (at least "0"), then the decimals; their
// digits are the first intDigits + decimals (at most 17) of the zeros
// before the first digit, below 1, followed by the digits and zeros: the
// 17 digits of q, with its leading zeros. They go out as the first digit
// and 16 bytes looked up four at a time in the table of four-digit texts,
// then the decimals once more as the 16 bytes shifted by the integer
// digits, right of the mark: stores of registers, with no branch past the
// choice of the form and no load of bytes just stored.
char *formatExact(double v, char *out, char mark, int minDecimals)
{
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull || (bits << 1) == 0)
        return formatExactSpecial(bits, out, mark, minDecimals);
    const auto decimal = shortestDecimal(std::fabs(v));
    const u64 m = decimal.significand;
    const int count = digitCount(m);
    const int x = decimal.exponent + count - 1;
    const int intDigits = x >= 0 ? x + 1 : 1;
    const int decimals = std::max(-decimal.exponent, minDecimals); // count - x - 1 = -exponent
    const int negative = int(bits >> 63);
    if (!exactFixedFits(negative, intDigits, decimals))
        return writeScientific(negative, m, count, x, out, mark);
    // The 17 digits of q: the first, then two words of eight.
    const u64 q = m * kPow10[x >= 0 ? 17 - count : 16 + decimal.exponent];
    const u64 first = q / 10000000000000000ull;
    const u64 rest = q - first * 10000000000000000ull;
    const u32 high = u32(rest / 100000000), low = u32(rest) - high * 100000000u;
    const u32 high4 = u32((u64(high) * 0xD1B71759u) >> 45), low4 = u32((u64(low) * 0xD1B71759u) >> 45); // / 10^4
    const u64 digits1 = u64(detail::kQuadDigits.at[high4]) | u64(detail::kQuadDigits.at[high - high4 * 10000]) << 32;
    const u64 digits9 = u64(detail::kQuadDigits.at[low4]) | u64(detail::kQuadDigits.at[low - low4 * 10000]) << 32;
    *out = '-';
    out += negative;
    out[0] = char('0' + first);
    std::memcpy(out + 1, &digits1, 8);
    std::memcpy(out + 9, &digits9, 8);
    out[intDigits] = mark;
    const u128 decimalsTail = (u128(digits9) << 64 | digits1) >> (8 * std::min(intDigits - 1, 15));
    std::memcpy(out + intDigits + 1, &decimalsTail, 16);
    return out + intDigits + (decimals > 0 ? decimals + 1 : 0);
}

double smallestShown(int decimals)
{
    // Near half a unit of the last digit; the formatter's own text decides
    // the last step either side.
    double v = 0.5 / double(kPow10[decimals]);
    char text[kMaxNumberChars];
    auto zero = [&](double x) {
        const char *end = formatFixed(x, decimals, text);
        for (const char *c = text; c < end; ++c)
            if (*c >= '1' && *c <= '9')
                return false;
        return true;
    };
    while (zero(v))
        v = std::nextafter(v, HUGE_VAL);
    while (!zero(std::nextafter(v, 0.0)))
        v = std::nextafter(v, 0.0);
    return v;
}

bool roundScaled(double v, int decimals, long long &n)
{
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7FF);
    u64 m = bits & ((u64(1) << 52) - 1);
    if (biased == 0x7FF || decimals < 0 || decimals > 4)
        return false;
    if (biased == 0 && m == 0) {
        n = 0;
        return true;
    }
    int e = 1 - 1075;
    if (biased != 0) {
        m |= u64(1) << 52;
        e = biased - 1075;
    }
    const u64 scale = kPow10[decimals];
    u128 r;
    if (e < 0) {
        const int s = -e;
        if (s > 67) {
            r = 0; // m * 10^4 < 2^67: below one half
        } else {
            // Ties go up in magnitude, as in formatFixed4.
            r = (((u128(m) * scale) >> (s - 1)) + 1) >> 1;
        }
    } else {
        if (e > 9) // at least 2^62
            return false;
        r = (u128(m) << e) * scale;
    }
    if (r >= (u128(1) << 62))
        return false;
    n = negative ? -(long long)(r) : (long long)(r);
    return true;
}

} // namespace vorun
