#!/usr/bin/env bash
# Folders of many short recordings: 1000 recordings of one second (10 kHz,
# three channels) converted by vorun-convert, files at once by default and
# one at a time, against a shell loop of the fprintf program (CSV) and
# against one workbook holding the same rows (XLSX, one 1000-second
# recording); then peak memory with N files at once, and for one recording
# of 30 and of 300 seconds (memory stays flat in the length).
# usage: bench/folder_bench.sh [BUILD_DIR=build] [RUNS=3] [FILES=1000]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
files=${3:-1000}
work=${BENCH_DIR:-$build/bench-data}
folder=$work/folder$files
mkdir -p "$folder"
if [[ ! -f $folder/r$((files - 1)).vorun ]]; then
    for ((i = 0; i < files; ++i)); do "$build/bench/vorun-mkrec" "$folder/r$i.vorun" 1 10000 3 1765000000000; done
fi
long=$work/long$files.vorun
[[ -f $long ]] || "$build/bench/vorun-mkrec" "$long" "$files" 10000 3 1765000000000
rec30=$work/csv30.vorun
[[ -f $rec30 ]] || "$build/bench/vorun-mkrec" "$rec30" 30 10000 3 1765000000000
rec300=$work/csv300.vorun
[[ -f $rec300 ]] || "$build/bench/vorun-mkrec" "$rec300" 300 10000 3 1765000000000
out=$work/folder-out
rm -rf "$out"
mkdir -p "$out/csv" "$out/csv1" "$out/printf" "$out/xlsx" "$out/xlsx1" "$out/one"

RUNS=$runs NAME_WIDTH=26
source "$(dirname "$0")/timing.sh"
peak() { { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -1; }
printf_loop() {
    local f
    for f in "$folder"/*.vorun; do
        "$build/bench/csv_printf" "$f" "$out/printf/$(basename "$f" .vorun).csv"
    done
}
vc=$build/bin/vorun-convert

csv=$(measure "csv, files at once" "$vc" --quiet --output-dir "$out/csv" "$folder")
csv1=$(measure "csv, one at a time" "$vc" --quiet --jobs 1 --output-dir "$out/csv1" "$folder")
loop=$(measure "csv, fprintf shell loop" printf_loop)
xlsx=$(measure "xlsx, files at once" "$vc" --quiet --format xlsx --output-dir "$out/xlsx" "$folder")
xlsx1=$(measure "xlsx, one at a time" "$vc" --quiet --format xlsx --jobs 1 --output-dir "$out/xlsx1" "$folder")
one=$(measure "xlsx, one workbook" "$vc" --quiet --format xlsx --output-dir "$out/one" "$long")
diff -rq "$out/csv" "$out/csv1" >/dev/null && echo "csv outputs: the same files at once and one at a time" >&2 \
    || echo "csv outputs: DIFFER between files at once and one at a time" >&2

echo "$files recordings of 1 s; one workbook of $((files * 10000 + 1)) rows; medians of $runs runs; $(nproc) CPUs"
printf 'csv: fprintf loop / vorun-convert %.1fx (one at a time: %.1fx)\n' \
    "$(echo "$loop / $csv" | bc -l)" "$(echo "$loop / $csv1" | bc -l)"
printf 'xlsx: vorun-convert / one workbook %.2fx (one at a time: %.2fx)\n' \
    "$(echo "$xlsx / $one" | bc -l)" "$(echo "$xlsx1 / $one" | bc -l)"
for jobs in 1 4 16; do
    printf 'peak RSS, %2d at once: csv %6d KiB   xlsx %6d KiB\n' "$jobs" \
        "$(peak "$vc" --quiet --jobs "$jobs" --output-dir "$out/csv" "$folder")" \
        "$(peak "$vc" --quiet --format xlsx --jobs "$jobs" --output-dir "$out/xlsx" "$folder")"
done
printf 'peak RSS, one recording: csv 30 s %d KiB, 300 s %d KiB; xlsx %d s %d KiB\n' \
    "$(peak "$vc" --quiet --output-dir "$out/one" "$rec30")" "$(peak "$vc" --quiet --output-dir "$out/one" "$rec300")" \
    "$files" "$(peak "$vc" --quiet --format xlsx --output-dir "$out/one" "$long")"
rm -rf "$out"
