#!/usr/bin/env bash
# The figures of a range: vorun-convert --stats against the CSV conversion
# of the same range (a 10 kHz, three-channel recording, warm cache), on all
# CPUs and pinned to two; and --stats over a 1 GB recording against cat of
# it, with the peak memory of both sizes (constant memory: the same peak).
# usage: bench/stats_bench.sh [BUILD_DIR=build] [RUNS=5] [SECONDS=300]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-300}
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work/stats"
rec=$work/csv300.vorun
big=$work/preview1g.vorun # 3355 s: 1.07 GB, shared with preview_bench.sh
[[ -f $rec ]] || "$build/bench/vorun-mkrec" "$rec" "$seconds" 10000 3 1765000000000
[[ -f $big ]] || "$build/bench/vorun-mkrec" "$big" 3355 10000 3 1765000000000
source "$(dirname "$0")/timing.sh"
RUNS=$runs
NAME_WIDTH=24
convert=$build/bin/vorun-convert

run_set() { # label, pin command
    local label=$1 pin=$2
    echo "== $label" >&2
    local csv stats
    csv=$(measure "csv" $pin "$convert" --quiet --output-dir "$work/stats" "$rec")
    stats=$(measure "--stats" $pin "$convert" --quiet --stats "$rec")
    printf '%s: csv %.3f s, --stats %.3f s (medians of %d): --stats / csv %.2fx (target at most 1x)\n' \
        "$label" "$csv" "$stats" "$runs" "$(echo "$stats / $csv" | bc -l)"
}
run_set "all CPUs" env
run_set "taskset -c 0,1" "taskset -c 0,1"

cat "$big" >/dev/null
cat_s=$(measure "cat 1 GB" cat "$big")
big_s=$(measure "--stats 1 GB" "$convert" --quiet --stats "$big")
peak() { /usr/bin/time -f %M "$convert" --quiet --stats "$1" 2>&1 >/dev/null | tail -n1; }
printf '1 GB: --stats %.3f s (target under 1 s), cat %.3f s: --stats / cat %.2fx\n' \
    "$big_s" "$cat_s" "$(echo "$big_s / $cat_s" | bc -l)"
printf 'peak RSS of --stats: %s KiB on %s s, %s KiB on 1 GB\n' "$(peak "$rec")" "$seconds" "$(peak "$big")"
