#pragma once
// An exact sum of doubles and its correctly rounded mean.
//
// Every value is added without rounding into a fixed-point accumulator
// whose bits run from 2^-1074 (the smallest subnormal) to far above the
// largest double, so no sum of finite values can overflow or lose a bit,
// however the values cancel. The mean is then the exact sum divided by the
// count, rounded once to the nearest double (ties to even).
//
// The accumulator is a row of 32-bit chunks kept in signed 64-bit limbs:
// a value touches three neighbouring limbs and carries wait until the
// mean is taken (or a billion values have gone in), so adding costs a few
// instructions and no allocation.

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorun {

class ExactSum {
public:
    ExactSum();

    void add(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        signs_ &= bits;
        if ((bits << 1) == 0)
            return; // a zero adds nothing; signs_ keeps whether all were -0
        const unsigned e = unsigned(bits >> 52) & 0x7FF;
        if (e == 0x7FF) {
            special(bits);
            return;
        }
        std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
        unsigned p = 0; // bit position of m's lowest bit, in units of 2^-1074
        if (e) {
            m |= std::uint64_t(1) << 52;
            p = e - 1;
        }
        const unsigned k = p >> 5;
        const unsigned __int128 w = static_cast<unsigned __int128>(m) << (p & 31);
        // Branch-free sign: x ^ s - s is x for s == 0 and -x for s == -1.
        const std::int64_t s = -std::int64_t(bits >> 63);
        const std::int64_t c0 = std::int64_t(std::uint64_t(w) & 0xFFFFFFFFu);
        const std::int64_t c1 = std::int64_t(std::uint64_t(w) >> 32);
        const std::int64_t c2 = std::int64_t(std::uint64_t(w >> 64));
        limb_[k] += (c0 ^ s) - s;
        limb_[k + 1] += (c1 ^ s) - s;
        limb_[k + 2] += (c2 ^ s) - s;
        if (int(k) < lo_)
            lo_ = int(k);
        if (int(k) + 2 > hi_)
            hi_ = int(k) + 2;
        if (++pending_ == kCarryEvery)
            propagate();
    }

    // Adds the values another sum holds, as if each had been added here.
    void add(const ExactSum &other);

    // The sum times mul (below 2^31) divided by div (>= 1), rounded once to
    // the nearest double (ties to even), with the specials of takeMean();
    // the sum stays. quotient(1, n) is the mean of n values.
    double quotient(std::uint32_t mul, std::uint64_t div) const;

    // The exact sum of the finite values added, as a whole number of
    // 2^-1074: its magnitude in 32-bit chunks, the lowest first (empty for
    // zero), and its sign.
    void exactValue(std::vector<std::uint32_t> &magnitude, bool &negative) const;

    // A NaN was added since the last take.
    bool hasNaN() const { return specials_ & kNaN; }

    // The mean of the values added since the last take, counted as n (>= 1;
    // zeros count though they leave no trace), correctly rounded; then the
    // sum starts afresh. A NaN, or +inf together with -inf, gives NaN; an
    // infinity otherwise gives itself; an exact zero is -0 only when every
    // value was -0.
    double takeMean(std::uint64_t n);

private:
    // Each limb takes at most 2^32 per value, so a billion values fit in
    // its 63 bits before the carries must move up.
    static constexpr std::uint32_t kCarryEvery = 1u << 30;
    // 2098 bits hold every double's bits (2^-1074 up to 2^1024); three more
    // limbs take the growth of a sum of up to 2^64 values and its sign.
    static constexpr int kLimbs = 72;
    enum : unsigned { kNaN = 1, kPosInf = 2, kNegInf = 4 };

    void special(std::uint64_t bits);
    void propagate();
    double roundedQuotient(std::uint64_t n);
    void clear();

    std::int64_t limb_[kLimbs];
    int lo_;              // lowest limb touched since the last take
    int hi_;              // highest limb that may be nonzero
    std::uint32_t pending_ = 0;
    unsigned specials_ = 0;
    std::uint64_t signs_ = ~std::uint64_t(0); // AND of the values' bits
};

} // namespace vorun
