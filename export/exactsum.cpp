#include "export/exactsum.h"

#include <cmath>
#include <limits>

namespace vorun {

namespace {

constexpr std::int64_t kChunkMask = 0xFFFFFFFF;

int bitLength(unsigned __int128 q)
{
    const std::uint64_t high = std::uint64_t(q >> 64);
    if (high)
        return 128 - __builtin_clzll(high);
    const std::uint64_t low = std::uint64_t(q);
    return low ? 64 - __builtin_clzll(low) : 0;
}

} // namespace

ExactSum::ExactSum()
{
    for (std::int64_t &l : limb_)
        l = 0;
    lo_ = kLimbs;
    hi_ = -1;
}

void ExactSum::special(std::uint64_t bits)
{
    if (bits & ((std::uint64_t(1) << 52) - 1))
        specials_ |= kNaN;
    else
        specials_ |= (bits >> 63) ? kNegInf : kPosInf;
}

// Moves the carries up so that limbs lo_..hi_ each hold a chunk of 0 to
// 2^32 - 1, the sign left as -1 in the limb above when the sum is negative.
void ExactSum::propagate()
{
    pending_ = 0;
    if (lo_ > hi_)
        return;
    std::int64_t carry = 0;
    int i = lo_;
    for (; i <= hi_ || (carry != 0 && carry != -1); ++i) {
        const std::int64_t v = limb_[i] + carry;
        limb_[i] = v & kChunkMask;
        carry = v >> 32; // arithmetic: the floor of v / 2^32
    }
    if (carry) {
        limb_[i] = carry;
        hi_ = i;
    } else {
        hi_ = i - 1;
    }
    // A sign above a full chunk is the same number one limb lower, and a
    // zero on top is nothing: without this the sign of a negative sum
    // would climb a limb at every call, and merged sums call it often.
    while (hi_ > lo_ && limb_[hi_] == -1 && limb_[hi_ - 1] == kChunkMask) {
        limb_[hi_] = 0;
        limb_[--hi_] = -1;
    }
    while (hi_ >= lo_ && limb_[hi_] == 0)
        --hi_;
}

void ExactSum::clear()
{
    for (int i = lo_; i <= hi_; ++i)
        limb_[i] = 0;
    lo_ = kLimbs;
    hi_ = -1;
    pending_ = 0;
    specials_ = 0;
    signs_ = ~std::uint64_t(0);
}

double ExactSum::takeMean(std::uint64_t n)
{
    double r;
    if (specials_ & kNaN || (specials_ & kPosInf && specials_ & kNegInf))
        r = std::numeric_limits<double>::quiet_NaN();
    else if (specials_)
        r = specials_ & kPosInf ? std::numeric_limits<double>::infinity()
                                : -std::numeric_limits<double>::infinity();
    else if (lo_ > hi_)
        r = (signs_ >> 63) ? -0.0 : 0.0;
    else
        r = roundedQuotient(n);
    clear();
    return r;
}

void ExactSum::add(const ExactSum &other)
{
    ExactSum o(other);
    o.propagate();
    propagate();
    // Both now hold chunks below 2^32 (the top one a sign of -1 at most),
    // so a limb's sum is far from its bounds and carries may wait again.
    for (int i = o.lo_; i <= o.hi_; ++i)
        limb_[i] += o.limb_[i];
    if (o.lo_ < lo_)
        lo_ = o.lo_;
    if (o.hi_ > hi_)
        hi_ = o.hi_;
    pending_ = 2;
    specials_ |= o.specials_;
    signs_ &= o.signs_;
}

double ExactSum::quotient(std::uint32_t mul, std::uint64_t div) const
{
    ExactSum c(*this);
    c.propagate();
    if (mul != 1) {
        // Chunks below 2^32 times mul below 2^31 stay inside 63 bits; the
        // carries then spread the product over the limbs above.
        for (int i = c.lo_; i <= c.hi_; ++i)
            c.limb_[i] *= std::int64_t(mul);
        c.propagate();
    }
    return c.takeMean(div);
}

void ExactSum::exactValue(std::vector<std::uint32_t> &magnitude, bool &negative) const
{
    ExactSum c(*this);
    c.propagate();
    magnitude.clear();
    negative = false;
    if (c.lo_ > c.hi_)
        return;
    negative = c.limb_[c.hi_] < 0;
    std::uint64_t carry = 1;
    for (int i = 0; i <= c.hi_; ++i) {
        std::uint64_t v = i >= c.lo_ ? std::uint64_t(c.limb_[i]) & std::uint64_t(kChunkMask) : 0;
        if (negative) {
            v = (~v & std::uint64_t(kChunkMask)) + carry;
            carry = v >> 32;
            v &= std::uint64_t(kChunkMask);
        }
        magnitude.push_back(std::uint32_t(v));
    }
    while (!magnitude.empty() && magnitude.back() == 0)
        magnitude.pop_back();
    if (magnitude.empty())
        negative = false;
}

// The accumulated sum divided by n, rounded to nearest, ties to even.
double ExactSum::roundedQuotient(std::uint64_t n)
{
    propagate();
    if (hi_ < lo_)
        return 0.0; // the values cancelled exactly
    // The magnitude, chunk by chunk; a negative sum is negated in place.
    const bool negative = limb_[hi_] < 0;
    if (negative) {
        std::uint64_t carry = 1;
        for (int i = lo_; i < hi_; ++i) {
            const std::uint64_t v = (~std::uint64_t(limb_[i]) & std::uint64_t(kChunkMask)) + carry;
            limb_[i] = std::int64_t(v & std::uint64_t(kChunkMask));
            carry = v >> 32;
        }
        limb_[hi_] = std::int64_t(carry);
    }
    int top = hi_;
    while (top >= lo_ && limb_[top] == 0)
        --top;
    if (top < lo_)
        return 0.0; // the values cancelled exactly

    // Long division from the top chunk down, far enough for the quotient to
    // hold its first nonzero chunk and two more (65 to 96 bits: the 53 of a
    // double, a guard bit and room); what is left below only decides
    // whether the rest is zero.
    unsigned __int128 q = 0;
    std::uint64_t rem = 0;
    int base = top;
    int after = -1; // chunks taken after the first nonzero one
    for (int i = top; i >= 0; --i) {
        const std::uint64_t chunk = i >= lo_ ? std::uint64_t(limb_[i]) : 0;
        std::uint64_t digit;
        if (n <= 0xFFFFFFFFu) {
            const std::uint64_t num = (rem << 32) | chunk;
            digit = num / n;
            rem = num % n;
        } else {
            const unsigned __int128 num = (static_cast<unsigned __int128>(rem) << 32) | chunk;
            digit = std::uint64_t(num / n);
            rem = std::uint64_t(num % n);
        }
        q = (q << 32) | digit;
        base = i;
        if ((after >= 0 || digit) && ++after == 2)
            break;
    }
    bool sticky = rem != 0;
    for (int i = lo_; i < base && !sticky; ++i)
        sticky = limb_[i] != 0;

    // The quotient's lowest bit sits at 2^(32 base - 1074). Keep 53 bits
    // from its top, or down to 2^-1074 where the result is subnormal.
    const int length = bitLength(q);
    const int topBit = 32 * base + length - 1;
    const int lowBit = length == 0 || topBit < 52 ? 0 : topBit - 52;
    const int drop = lowBit - 32 * base; // 0 only when base is 0
    std::uint64_t significand;
    bool up;
    if (drop == 0) {
        significand = std::uint64_t(q);
        // n < 2^63, so 2 rem does not wrap.
        up = 2 * rem > n || (2 * rem == n && (significand & 1));
    } else {
        significand = std::uint64_t(q >> drop);
        const unsigned __int128 below = q & ((static_cast<unsigned __int128>(1) << drop) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
        up = below > half || (below == half && (sticky || (significand & 1)));
    }
    significand += up ? 1 : 0;
    // At most 2^53, so exact as a double; the scaling lands on the grid.
    const double magnitude = std::ldexp(double(significand), lowBit - 1074);
    return negative ? -magnitude : magnitude;
}

} // namespace vorun
