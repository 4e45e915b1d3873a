#!/usr/bin/python3
"""The plain reference for averaged rows. Each input line is one interval:
its values as float.hex(). Each output line is the interval's mean, minimum
and maximum as float.hex(). Every double is a whole multiple of 2^-1074, so
the sum is taken exactly as an integer in those units and divided by the
count once (Python's integer division is correctly rounded). A NaN makes
all three NaN; infinities follow IEEE arithmetic."""
import math
import sys

SCALE = 1 << 1074


def units(v):
    num, den = v.as_integer_ratio()
    return num * (SCALE // den)


for line in sys.stdin:
    values = [float.fromhex(x) for x in line.split()]
    if any(math.isnan(v) for v in values):
        print("nan nan nan")
        continue
    infinities = {v for v in values if math.isinf(v)}
    if len(infinities) == 2:
        mean = math.nan
    elif infinities:
        mean = infinities.pop()
    else:
        mean = sum(units(v) for v in values) / (SCALE * len(values))
        if mean == 0 and all(math.copysign(1, v) < 0 for v in values):
            mean = -0.0
    print(mean.hex(), min(values).hex(), max(values).hex())
