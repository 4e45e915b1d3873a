#!/usr/bin/env bash
# vorun-convert --plot over a 1 GB recording (warm cache) against the
# preview's overview pass over it, which --plot runs before it draws: PNG,
# SVG and PDF at 1600x900, each against the pass (target at most 2x).
# usage: bench/plot_bench.sh [BUILD_DIR=build] [RUNS=5]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work/plot"
big=$work/preview1g.vorun # 3355 s at 10 kHz, 3 channels: 1.07 GB, shared with preview_bench.sh
[[ -f $big ]] || "$build/bench/vorun-mkrec" "$big" 3355 10000 3 1765000000000
source "$(dirname "$0")/timing.sh"
RUNS=$runs
NAME_WIDTH=20
cat "$big" >/dev/null

pass_ms=$(QT_QPA_PLATFORM=offscreen "$build/bench/preview_bench" "$big" "$runs" pass 2>/dev/null \
    | sed -n 's/^overview pass: \([0-9.]*\) ms.*/\1/p')
printf 'overview pass: %.3f s (median of %d)\n' "$(echo "$pass_ms / 1000" | bc -l)" "$runs"
for format in png svg pdf; do
    t=$(measure "--plot .$format" "$build/bin/vorun-convert" --quiet --plot "$work/plot/big.$format" "$big")
    printf -- '--plot .%s: %.3f s, %d bytes: / overview pass %.2fx (target at most 2x)\n' "$format" "$t" \
        "$(stat -c %s "$work/plot/big.$format")" "$(echo "$t * 1000 / $pass_ms" | bc -l)"
done
