#!/usr/bin/env bash
# XLSX speed: vorun-convert --format xlsx on a 10 kHz three-channel recording
# of 100 s (1,000,001 rows of four numbers, one sheet) against libxlsxwriter
# (C, constant_memory) and Python's XlsxWriter (constant_memory) writing the
# same rows and sheets; then file sizes, peak memory and how peak memory
# grows with the number of rows. Outputs go to one folder on disk.
# usage: bench/xlsx_bench.sh [BUILD_DIR=build] [RUNS=5] [PY_RUNS=1]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
pyruns=${3:-1}
work=${BENCH_DIR:-$build/bench-data}
out=$work/xlsx-out
mkdir -p "$work" "$out"
rec=$work/xlsx100.vorun
[[ -f $rec ]] || "$build/bench/vorun-mkrec" "$rec" 100 10000 3 1765000000000

source "$(dirname "$0")/timing.sh"
run1() { # prints "seconds peakKiB" of one run of "$@"
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null
    cat "$work/time.txt"
}
measure() { # name, runs, command...
    local name=$1 n=$2; shift 2
    local samples=() i
    for ((i = 0; i < n; ++i)); do samples+=("$(run1 "$@")"); done
    local t m
    t=$(printf '%s\n' "${samples[@]}" | awk '{print $1}' | median)
    m=$(printf '%s\n' "${samples[@]}" | awk '{print $2}' | sort -n | tail -1)
    printf '%-22s median %7.3f s of %d   peak RSS %7d KiB\n' "$name" "$t" "$n" "$m" >&2
    echo "$t $m"
}

"$build/bin/vorun-convert" --quiet --format xlsx --output-dir "$out" "$rec" # warm up
read -r ours oursMem < <(measure "vorun-convert" "$runs" "$build/bin/vorun-convert" --quiet --format xlsx --output-dir "$out" "$rec")
read -r lxw lxwMem < <(measure "libxlsxwriter (C)" "$runs" "$build/bench/xlsx_lxw" "$rec" "$out/lxw.xlsx")
# The layer's own check of its output: openpyxl reads the last row back.
/usr/bin/python3 - "$out/xlsx100.xlsx" <<'PY' >&2
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
print("openpyxl: %s, %d rows" % (ws.title, ws.max_row))
PY
read -r py pyMem < <(measure "XlsxWriter (Python)" "$pyruns" /usr/bin/python3 "$(dirname "$0")/xlsx_xlsxwriter.py" "$rec" "$out/py.xlsx")

size() { stat -c %s "$1"; }
ourSize=$(size "$out/xlsx100.xlsx"); lxwSize=$(size "$out/lxw.xlsx"); pySize=$(size "$out/py.xlsx")
echo "rows: 1000001 x 4 numbers, one sheet"
printf 'sizes: vorun-convert %d, libxlsxwriter %d, XlsxWriter %d bytes; ours / libxlsxwriter %.3f\n' \
    "$ourSize" "$lxwSize" "$pySize" "$(echo "$ourSize / $lxwSize" | bc -l)"
printf 'speed: libxlsxwriter / ours %.1fx, XlsxWriter / ours %.1fx\n' \
    "$(echo "$lxw / $ours" | bc -l)" "$(echo "$py / $ours" | bc -l)"

# Peak anonymous memory of a run (heap, stacks; without the pages of the
# mapped recording, which the peak RSS above counts), sampled every 5 ms.
peak_anon() {
    "$@" >/dev/null &
    local pid=$! peak=0 v
    while kill -0 "$pid" 2>/dev/null; do
        v=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [[ -n $v && $v -gt $peak ]] && peak=$v
        sleep 0.005
    done
    wait "$pid"
    echo "$peak"
}

# Peak memory against rows: 10 s, 100 s, 300 s and 1000 s (sheets of 100 s).
for s in 10 300 1000; do
    r=$work/xlsx$s.vorun
    [[ -f $r ]] || "$build/bench/vorun-mkrec" "$r" "$s" 10000 3 1765000000000
done
for s in 10 100 300 1000; do
    read -r t m < <(run1 "$build/bin/vorun-convert" --quiet --format xlsx --output-dir "$out" "$work/xlsx$s.vorun")
    a=$(peak_anon "$build/bin/vorun-convert" --quiet --format xlsx --output-dir "$out" "$work/xlsx$s.vorun")
    printf 'vorun-convert, %5d s (%8d rows): %6.2f s, peak RSS %6d KiB (anonymous %6d KiB), %d bytes\n' \
        "$s" "$((s * 10000 + 1))" "$t" "$m" "$a" "$(size "$out/xlsx$s.xlsx")"
done
rm -f "$out"/*.xlsx
