#!/usr/bin/env bash
# CSV speed through the window: startConversion (its progress dialog, events
# every 1000 records) against vorun-convert --quiet on the same recording.
# usage: bench/window_bench.sh [BUILD_DIR=build] [RUNS=5] [SECONDS=300]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-300}
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work"
rec=$work/window$seconds.vorun
[[ -f $rec ]] || "$build/bench/vorun-mkrec" "$rec" "$seconds" 10000 3 1765000000000
"$build/bench/window_bench" "$rec" "$runs" "$build/bin/vorun-convert"
rm -f "$work/window$seconds.csv"
