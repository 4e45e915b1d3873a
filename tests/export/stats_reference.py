#!/usr/bin/python3
"""The plain reference for the figures of a range. Each input line is the
sample period (units of 100 us) and then one channel's values as
float.hex(). Each output line holds, as float.hex() where a double:
count, NaN count, minimum, maximum, mean, charge (value times period, uC),
RMS and SD from exact fractions, and the RMS as math.fsum gives it. Sums,
means and the charge are exact fractions rounded once (Python's division
of integers rounds correctly); square roots are taken of integers scaled
far past a double's digits. NaN values are left out; infinities follow
IEEE arithmetic (as do zeros: -0 alone sums to -0), and the SD beside one is NaN."""
import math
import sys
from fractions import Fraction


def root(q):
    """The double nearest the square root of the fraction q >= 0."""
    if q == 0:
        return 0.0
    # Scale by 4^e so that the integer root holds some 200 bits; the cut
    # below that cannot move the rounding (an exact tie has an exact root).
    e = max(0, (400 - (q.numerator.bit_length() - q.denominator.bit_length())) // 2)
    s = math.isqrt(q.numerator * 4 ** e // q.denominator)
    return float(Fraction(s, 2 ** e))


nan = float("nan")
for line in sys.stdin:
    fields = line.split()
    period = int(fields[0])
    values = [float.fromhex(x) for x in fields[1:]]
    kept = [v for v in values if not math.isnan(v)]
    n = len(kept)
    out = [str(n), str(len(values) - n)]
    if n == 0:
        out += ["nan"] * 7
    else:
        infinities = {v for v in kept if math.isinf(v)}
        if infinities:
            mean = nan if len(infinities) == 2 else infinities.pop()
            charge = mean
            rms, sd, fsum_rms = math.inf, nan, math.inf
        else:
            total = sum(Fraction(v) for v in kept)
            squares = sum(Fraction(v) ** 2 for v in kept)
            mean = float(total / n)
            charge = float(total * period / 10000)
            if total == 0 and all(math.copysign(1, v) < 0 for v in kept):
                mean = charge = -0.0  # IEEE: a sum of -0 alone is -0
            rms = root(squares / n)
            sd = root(squares / n - (total / n) ** 2)
            try:
                fsum_rms = math.sqrt(math.fsum(v * v for v in kept) / n)
            except OverflowError:
                fsum_rms = math.inf
        out += [min(kept).hex(), max(kept).hex(), mean.hex(), charge.hex(), rms.hex(), sd.hex(),
                fsum_rms.hex()]
    print(" ".join(out))
