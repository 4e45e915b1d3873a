#pragma once
// The four-decimal number text as it was written before its fast path: kept
// unchanged as the reference the formatter's tests and bench_fixed compare
// every byte with.

#include <cstdint>
#include <cstring>

namespace vorun {
namespace reference {

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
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

// ".dddd" for 0 <= f < 10^4, with mark as the point.
inline char *writeDecimals(char *out, unsigned f, char mark)
{
    out[0] = mark;
    putPair(out + 1, f / 100);
    putPair(out + 3, f % 100);
    return out + 5;
}

inline char *writeZeroDecimals(char *out, char mark)
{
    std::memcpy(out, ".0000", 5);
    *out = mark;
    return out + 5;
}

// The integer m * 2^e (m < 2^53, 11 < e <= 971) followed by ".0000".
inline char *writeHugeInteger(char *out, u64 m, int e, char mark)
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
    return writeZeroDecimals(out + n, mark);
}

} // namespace

inline char *formatFixed4(double v, char *out, char mark = '.')
{
    u64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7FF);
    u64 m = bits & ((u64(1) << 52) - 1);

    if (biased == 0x7FF) {
        if (m != 0) {
            std::memcpy(out, "nan", 3);
            return out + 3;
        }
        if (negative)
            *out++ = '-';
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    if (biased == 0 && m == 0) {
        *out++ = '0';
        return writeZeroDecimals(out, mark);
    }
    if (negative)
        *out++ = '-';

    int e;
    if (biased == 0) {
        e = 1 - 1075; // subnormal
    } else {
        m |= u64(1) << 52;
        e = biased - 1075;
    }

    if (e < 0) {
        const int s = -e;
        if (s > 67) {
            // m * 10^4 < 2^67 <= 2^(s-1): below half of 10^-4.
            *out++ = '0';
            return writeZeroDecimals(out, mark);
        }
        const u128 scaled = u128(m) * 10000u;
        const u128 n = ((scaled >> (s - 1)) + 1) >> 1;
        if ((n >> 64) == 0) {
            const u64 n64 = u64(n);
            out = writeUnsigned(out, n64 / 10000);
            return writeDecimals(out, unsigned(n64 % 10000), mark);
        }
        // Only above about 1.8e15.
        out = writeUnsigned(out, u64(n / 10000));
        return writeDecimals(out, unsigned(u64(n % 10000)), mark);
    }
    if (e <= 11) {
        out = writeUnsigned(out, m << e);
        return writeZeroDecimals(out, mark);
    }
    return writeHugeInteger(out, m, e, mark);
}

} // namespace reference
} // namespace vorun
