#pragma once
// The exact number text as it was written before its digits came from
// Dragonbox: the shortest digits of std::to_chars, laid out in fixed or
// scientific form. Kept unchanged as the reference the formatter's tests
// and bench_fixed compare every byte with.

#include "export/fixedformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vorun {
namespace reference {

inline char *zeros(char *out, int count)
{
    std::memset(out, '0', size_t(count));
    return out + count;
}

inline char *formatExact(double v, char *out, char mark = '.', int minDecimals = 0)
{
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    // The shortest digits in scientific form: "-d.ddde-xx" (at most 24
    // characters), then laid out in fixed notation when that is as short.
    char sci[32];
    const std::to_chars_result r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char *p = sci;
    const bool negative = *p == '-';
    p += negative;
    if (*p == 'i') { // inf
        std::memcpy(out, sci, size_t(r.ptr - sci));
        return out + (r.ptr - sci);
    }
    char digits[20];
    int count = 0;
    digits[count++] = *p++;
    const char *e = p;
    if (*p == '.') {
        for (++p; *p != 'e'; ++p)
            digits[count++] = *p;
        e = p;
    }
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, exponent);

    // Fixed: the integer digits (at least "0"), then the decimals.
    const int whole = exponent >= 0 ? exponent + 1 : 0;
    const int decimals = std::max(count - exponent - 1, minDecimals);
    const int digitCount = std::max(whole, 1) + decimals;
    const int length = int(negative) + digitCount + (decimals > 0 ? 1 : 0);
    if (length > kMaxExactFixedChars || digitCount > kMaxExactFixedDigits) {
        const size_t n = size_t(r.ptr - sci);
        std::memcpy(out, sci, n);
        if (count > 1)
            out[negative + 1] = mark;
        return out + n;
    }
    if (negative)
        *out++ = '-';
    if (whole == 0) {
        *out++ = '0';
    } else if (whole <= count) {
        std::memcpy(out, digits, size_t(whole));
        out += whole;
    } else {
        std::memcpy(out, digits, size_t(count));
        out = zeros(out + count, whole - count);
    }
    if (decimals == 0)
        return out;
    *out++ = mark;
    // The digits after the point: zeros up to the first digit when the
    // value is below 1, the rest of the digits, then zeros to the count.
    const int leading = whole == 0 ? -exponent - 1 : 0;
    out = zeros(out, leading);
    const int from = whole == 0 ? 0 : std::min(whole, count);
    std::memcpy(out, digits + from, size_t(count - from));
    out += count - from;
    return zeros(out, decimals - leading - (count - from));
}

} // namespace reference
} // namespace vorun
