#!/usr/bin/env bash
# Sheet titles: vorun-convert --format xlsx making 10,000 sheets that all ask
# for one title (a recording whose time stamps are all far out of range:
# every record starts a sheet, each titled from the same clamped second)
# against 10,000 sheets of distinct titles (a record per second, a sheet per
# second). Making titles distinct is linear, so the ratio stays near 1.
# usage: bench/titles_bench.sh [BUILD_DIR=build] [RUNS=3]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
work=${BENCH_DIR:-$build/bench-data}
out=$work/titles-out
mkdir -p "$work" "$out"

# 10,000 records of three channels: time stamps 1e300 (one title) or 0..9999.
/usr/bin/python3 - "$work/same-title.vorun" "$work/own-titles.vorun" <<'PY'
import struct, sys
head = bytearray(512)
struct.pack_into('<iibBh', head, 0, 2, 0, 3, 7, 10000)  # 1 record per second
for path, stamp in ((sys.argv[1], lambda i: 1e300), (sys.argv[2], lambda i: float(i))):
    body = b''.join(struct.pack('<4d', stamp(i), 1.0, 2.0, 3.0) for i in range(10000))
    open(path, 'wb').write(bytes(head) + body + bytes(120))
PY

source "$(dirname "$0")/timing.sh"
measure() { # name, file
    local samples=() i
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -f '%e' -o "$work/time.txt" "$build/bin/vorun-convert" --quiet --format xlsx --sheet-size 1 \
            --max-sheets 10000 --output-dir "$out" "$2" 2>/dev/null
        samples+=("$(cat "$work/time.txt")")
    done
    local t
    t=$(printf '%s\n' "${samples[@]}" | median)
    printf '%-32s median %7.3f s of %d\n' "$1" "$t" "$runs" >&2
    echo "$t"
}
same=$(measure "10,000 sheets, one title" "$work/same-title.vorun")
own=$(measure "10,000 sheets, distinct titles" "$work/own-titles.vorun")
awk -v a="$same" -v b="$own" 'BEGIN { printf "one title / distinct titles: %.2f\n", (b > 0 ? a / b : 0) }'
