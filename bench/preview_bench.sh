#!/usr/bin/env bash
# The preview: the overview pass over a 1 GB recording (warm cache) against
# reading it once with cat, the envelope and the whole redraw at 1920 px at
# zooms from the whole recording down to a few records, and the peak memory
# of the pass on recordings of 0.1, 1 and 2 GB (the pyramid stops growing at
# 2^18 blocks, about 1 GB of three-channel records).
# usage: bench/preview_bench.sh [BUILD_DIR=build] [RUNS=5]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work"
big=$work/preview1g.vorun     # 3355 s at 10 kHz, 3 channels: 1.07 GB
small=$work/preview100m.vorun # 335 s: 0.107 GB
double=$work/preview2g.vorun  # 6710 s: 2.15 GB
[[ -f $big ]] || "$build/bench/vorun-mkrec" "$big" 3355 10000 3 1765000000000
[[ -f $small ]] || "$build/bench/vorun-mkrec" "$small" 335 10000 3 1765000000000
[[ -f $double ]] || "$build/bench/vorun-mkrec" "$double" 6710 10000 3 1765000000000

source "$(dirname "$0")/timing.sh"
cat "$big" >/dev/null # warm the cache
cat_ms=$(for _ in $(seq "$runs"); do
    echo "$(timeit cat "$big") * 1000" | bc -l
done | median)

export QT_QPA_PLATFORM=offscreen
out=$("$build/bench/preview_bench" "$big" "$runs" 2>/dev/null)
echo "$out"
pass_ms=$(sed -n 's/^overview pass: \([0-9.]*\) ms.*/\1/p' <<<"$out")
redraw_ms=$(sed -n 's/^worst redraw: \([0-9.]*\) ms/\1/p' <<<"$out")
peak_of() { "$build/bench/preview_bench" "$1" 1 pass 2>/dev/null | sed -n 's/^peak RSS after the pass: \([0-9]*\) KiB/\1/p'; }
peak_small=$(peak_of "$small")
peak_big=$(peak_of "$big")
peak_double=$(peak_of "$double")

printf 'cat of %s: %.1f ms (median of %d)\n' "$(stat -c %s "$big") bytes" "$cat_ms" "$runs"
printf 'overview pass / cat: %.2fx (target at most 2x)\n' "$(echo "$pass_ms / $cat_ms" | bc -l)"
printf 'worst redraw at 1920 px: %.1f ms (target under 50 ms): %.2fx of the budget\n' "$redraw_ms" "$(echo "$redraw_ms / 50" | bc -l)"
printf 'peak RSS of the pass: %s KiB on 0.1 GB, %s KiB on 1 GB, %s KiB on 2 GB: 2 GB / 1 GB %.2fx, 1 GB / 0.1 GB %.2fx\n' \
    "$peak_small" "$peak_big" "$peak_double" "$(echo "$peak_double / $peak_big" | bc -l)" "$(echo "$peak_big / $peak_small" | bc -l)"
