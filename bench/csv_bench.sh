#!/usr/bin/env bash
# CSV speed: vorun-convert against a plain C fprintf loop, the straightforward
# toolkit loop, and a durable dd copy of the output (warm cache, same
# folder), on all CPUs and pinned to two; then its variants, --digits exact
# against a dd copy of its own output.
# usage: bench/csv_bench.sh [BUILD_DIR=build] [RUNS=5] [SECONDS=300]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-300}
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work"
rec=$work/csv300.vorun
[[ -f $rec ]] || "$build/bench/vorun-mkrec" "$rec" "$seconds" 10000 3 1765000000000

RUNS=$runs
source "$(dirname "$0")/timing.sh"

out=$work/out
mkdir -p "$out"

# One set of runs with every program on all CPUs, one with every program
# pinned to two (machines with two cores are common). The dd copy writes
# the same bytes durably (conv=fdatasync), as vorun-convert syncs its
# output before it replaces the target: the floor of a durable write.
run_set() { # label, pin command...
    local label=$1; shift
    echo "== $label" >&2
    ours=$(measure vorun-convert "$@" "$build/bin/vorun-convert" --quiet --output-dir "$out" "$rec")
    printf_t=$(measure printf-loop "$@" "$build/bench/csv_printf" "$rec" "$out/printf.csv")
    qt_t=$(measure toolkit-loop "$@" "$build/bench/csv_qtloop" "$rec" "$out/qt.csv")
    dd_t=$(measure dd-fdatasync "$@" dd if="$out/csv300.csv" of="$out/copy.csv" bs=1M conv=fdatasync status=none)
    printf '%s: vorun-convert %.3f s, printf loop %.3f s, toolkit loop %.3f s, dd fdatasync %.3f s (medians of %d)\n' \
        "$label" "$ours" "$printf_t" "$qt_t" "$dd_t" "$runs"
    printf '%s: printf loop / vorun-convert %.1fx   toolkit loop / vorun-convert %.1fx   vorun-convert / dd %.2fx\n' \
        "$label" "$(echo "$printf_t / $ours" | bc -l)" "$(echo "$qt_t / $ours" | bc -l)" "$(echo "$ours / $dd_t" | bc -l)"
}
run_set "all CPUs" env
plain=$ours
run_set "taskset -c 0,1" taskset -c 0,1
cmp -s "$out/csv300.csv" "$out/qt.csv" && echo "outputs: identical to the toolkit loop" >&2 || echo "outputs: DIFFER from the toolkit loop" >&2

# The spreadsheet-ready variants, each against the plain run.
mkdir -p "$out/variants"
comma_t=$(measure decimal-comma "$build/bin/vorun-convert" --quiet --decimal-comma --output-dir "$out/variants" "$rec")
dated_t=$(measure date-and-time "$build/bin/vorun-convert" --quiet --time datetime --time-zone Europe/Kyiv --output-dir "$out/variants" "$rec")
# Every digit: about twice the text, against a durable dd copy of its own
# output.
mkdir -p "$out/exact"
exact_t=$(measure digits-exact "$build/bin/vorun-convert" --quiet --digits exact --output-dir "$out/exact" "$rec")
exact_dd=$(measure dd-fdatasync-exact dd if="$out/exact/csv300.csv" of="$out/copy.csv" bs=1M conv=fdatasync status=none)
printf -- '--digits exact: %.3f s, %s bytes; dd fdatasync of it %.3f s; --digits exact / dd %.2fx, / plain %.2fx\n' \
    "$exact_t" "$(stat -c %s "$out/exact/csv300.csv")" "$exact_dd" "$(echo "$exact_t / $exact_dd" | bc -l)" \
    "$(echo "$exact_t / $plain" | bc -l)"
size=$(stat -c %s "$out/csv300.csv")
peak=$( { /usr/bin/time -f '%M' "$build/bin/vorun-convert" --quiet --output-dir "$out" "$rec" >/dev/null; } 2>&1 | tail -1)
echo "records: $((seconds * 10000 + 1)), output: $size bytes, vorun-convert peak RSS: ${peak} KiB"
printf 'decimal comma / plain: %.2fx   date and time (Europe/Kyiv) / plain: %.2fx\n' \
    "$(echo "$comma_t / $plain" | bc -l)" "$(echo "$dated_t / $plain" | bc -l)"
rm -f "$out/printf.csv" "$out/qt.csv" "$out/copy.csv"
rm -rf "$out/variants" "$out/exact"
