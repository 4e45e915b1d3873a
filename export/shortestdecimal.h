#pragma once
// The shortest decimal digits of a double, from fmt's Dragonbox.

#include <cstdint>

namespace vorun {

// v = significand * 10^exponent read back: the shortest such significand
// (no trailing zeros), the closest to v among them, a tie to the even one.
struct ShortestDecimal {
    std::uint64_t significand;
    int exponent;
};

// For finite v > 0.
ShortestDecimal shortestDecimal(double v);

} // namespace vorun
