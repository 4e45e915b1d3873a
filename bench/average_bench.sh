#!/usr/bin/env bash
# Averaging speed: vorun-convert to CSV on a 10 kHz, three-channel recording,
# plain against rows of means over 1 ms (10 records), with and without each
# channel's minimum and maximum (warm cache, same folder), on all CPUs,
# pinned to two and pinned to one.
# usage: bench/average_bench.sh [BUILD_DIR=build] [RUNS=5] [SECONDS=300]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-300}
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work"
rec=$work/csv300.vorun
[[ -f $rec ]] || "$build/bench/vorun-mkrec" "$rec" "$seconds" 10000 3 1765000000000
source "$(dirname "$0")/timing.sh"

out=$work/average
measure() { # name, output folder, pin command, options...
    local name=$1 dir=$2 pin=$3; shift 3
    mkdir -p "$dir"
    local cmd=($pin "$build/bin/vorun-convert" --quiet --output-dir "$dir" "$@" "$rec")
    "${cmd[@]}" >/dev/null # warm up
    local t; t=$(for _ in $(seq "$runs"); do timeit "${cmd[@]}"; done | median)
    printf '%-22s %8.3f s  %11d bytes\n' "$name" "$t" "$(stat -c %s "$dir/csv300.csv")" >&2
    echo "$t"
}
run_set() { # label, pin command
    local label=$1 pin=$2
    echo "== $label" >&2
    local plain mean minmax
    plain=$(measure plain "$out/plain" "$pin")
    mean=$(measure "average 1 ms" "$out/mean" "$pin" --average 0.001)
    minmax=$(measure "average 1 ms, min-max" "$out/minmax" "$pin" --average 0.001 --min-max)
    printf '%s: plain %.3f s, average %.3f s, average with min-max %.3f s (medians of %d)\n' \
        "$label" "$plain" "$mean" "$minmax" "$runs"
    printf '%s: average / plain %.2fx   average with min-max / plain %.2fx\n' \
        "$label" "$(echo "$mean / $plain" | bc -l)" "$(echo "$minmax / $plain" | bc -l)"
}
run_set "all CPUs" env
run_set "taskset -c 0,1" "taskset -c 0,1"
run_set "taskset -c 0" "taskset -c 0"
peak=$( { /usr/bin/time -f '%M' "$build/bin/vorun-convert" --quiet --output-dir "$out/minmax" --average 0.001 --min-max "$rec" >/dev/null; } 2>&1 | tail -1)
echo "records: $((seconds * 10000 + 1)), rows averaged: $((seconds * 1000 + 1)), peak RSS with min-max: ${peak} KiB"
rm -rf "$out"
