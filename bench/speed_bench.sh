#!/usr/bin/env bash
# The speed figures side by side in one run, each against its peers, as
# ratios, pinned with taskset and unpinned, with the load average at the
# time of each row (the machine may be shared):
#  - CSV of 300 s (10 kHz, three channels) against a C fprintf loop, the
#    straightforward toolkit loop and a durable dd copy of the output;
#    --digits exact against a dd copy of its own output, where the option
#    exists;
#  - HDF5 --compress against numpy + h5py gzip and against our own
#    uncompressed HDF5, and how much two CPUs gain over one (at 300 s and
#    at 3000 s);
#  - XLSX of 1,000,001 rows against libxlsxwriter (time and size);
#  - peak memory of MAT and HDF5 at 30, 300, 3000 and 6000 s, against 30 s.
# Times are medians of RUNS runs after a warm-up (the slow peers: of
# PEER_RUNS). BEFORE=DIR: the vorun-convert of another build folder (an
# earlier version) runs beside ours in every row.
# PINS: the pinned CPU sets, as name=cpus (default all CPUs, 8=0-7, 2=0,1,
# 1=0); "all" runs unpinned.
# usage: bench/speed_bench.sh [BUILD_DIR=build] [RUNS=5] [PEER_RUNS=3]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
peerRuns=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_DIR:-$build/bench-data}
out=$work/speed-out
mkdir -p "$out/before"
convert=$build/bin/vorun-convert
before=${BEFORE:+$BEFORE/bin/vorun-convert}
py=/usr/bin/python3
pins=${PINS:-all=- 8=0-7 2=0,1 1=0}
NAME_WIDTH=28
source "$here/timing.sh"

recording() { # seconds: the path of a 10 kHz three-channel recording that long
    local r=$work/speed$1.vorun
    [[ -f $r ]] || "$build/bench/vorun-mkrec" "$r" "$1" 10000 3 1765000000000
    echo "$r"
}
rec=$(recording 300)
xrec=$(recording 100)
load() { cut -d' ' -f1 /proc/loadavg; }
ratio() { echo "$1 / $2" | bc -l; }
on() { # cpus, command...: the command on those CPUs ("-": unpinned)
    local cpus=$1; shift
    if [[ $cpus == - ]]; then "$@"; else taskset -c "$cpus" "$@"; fi
}
timed() { # name, runs, cpus, command...: median seconds
    local name=$1 n=$2 cpus=$3; shift 3
    RUNS=$n measure "$name" on "$cpus" "$@"
}
beside() { # label, our time, cpus, args...: the earlier build's time beside ours (also in $besideTime)
    besideTime=""
    [[ -n $before ]] || return 0
    local label=$1 ours=$2 cpus=$3; shift 3
    local t; t=$(timed "before: $label" "$runs" "$cpus" "$before" --quiet --output-dir "$out/before" "$@")
    besideTime=$t
    printf '    before %.3f s, before / now %.2fx\n' "$t" "$(ratio "$t" "$ours")"
}
echo "build: $convert${before:+, beside $before}; runs: $runs (peers $peerRuns); $(nproc) CPUs"

echo "== CSV, 300 s, 3,000,001 rows"
for pin in $pins; do
    name=${pin%%=*} cpus=${pin#*=}
    l=$(load)
    ours=$(timed "vorun-convert ($name)" "$runs" "$cpus" "$convert" --quiet --output-dir "$out" "$rec")
    pf=$(timed "fprintf loop ($name)" "$peerRuns" "$cpus" "$build/bench/csv_printf" "$rec" "$out/printf.csv")
    qt=$(timed "toolkit loop ($name)" "$peerRuns" "$cpus" "$build/bench/csv_qtloop" "$rec" "$out/qt.csv")
    dd=$(timed "dd fdatasync ($name)" "$runs" "$cpus" dd if="$out/speed300.csv" of="$out/copy" bs=1M conv=fdatasync status=none)
    printf 'CSV, %s CPUs: ours %.3f s; fprintf %.3f s (%.1fx), toolkit %.3f s (%.1fx); dd %.3f s (ours %.2fx of it); load %s\n' \
        "$name" "$ours" "$pf" "$(ratio "$pf" "$ours")" "$qt" "$(ratio "$qt" "$ours")" "$dd" "$(ratio "$ours" "$dd")" "$l"
    beside "CSV ($name)" "$ours" "$cpus" "$rec"
    mkdir -p "$out/exact"
    if "$convert" --quiet --digits exact --output-dir "$out/exact" "$rec" >/dev/null 2>&1; then
        ex=$(timed "--digits exact ($name)" "$runs" "$cpus" "$convert" --quiet --digits exact --output-dir "$out/exact" "$rec")
        exdd=$(timed "dd of exact ($name)" "$runs" "$cpus" dd if="$out/exact/speed300.csv" of="$out/copy" bs=1M conv=fdatasync status=none)
        printf 'CSV --digits exact, %s CPUs: %.3f s, dd of its output %.3f s (ours %.2fx of it)\n' \
            "$name" "$ex" "$exdd" "$(ratio "$ex" "$exdd")"
        # An earlier build without the option is left out of this row.
        if [[ -n $before ]] && "$before" --quiet --digits exact --output-dir "$out/before" "$rec" >/dev/null 2>&1; then
            beside "--digits exact ($name)" "$ex" "$cpus" --digits exact "$rec"
        fi
    fi
done
rm -f "$out/printf.csv" "$out/qt.csv" "$out/copy"
rm -rf "$out/exact"

echo "== HDF5 --compress, 300 s"
mkdir -p "$out/z"
declare -A z zb zl
for pin in $pins; do
    name=${pin%%=*} cpus=${pin#*=}
    l=$(load)
    z[$name]=$(timed "h5 --compress ($name)" "$runs" "$cpus" "$convert" --quiet --format h5 --compress --output-dir "$out/z" "$rec")
    plain=$(timed "h5 ($name)" "$runs" "$cpus" "$convert" --quiet --format h5 --output-dir "$out" "$rec")
    peer=$(timed "numpy + h5py gzip ($name)" "$peerRuns" "$cpus" "$py" "$here/columns_peers.py" h5z "$rec" "$out/peer.h5")
    printf 'HDF5 --compress, %s CPUs: ours %.3f s; numpy + h5py gzip %.3f s (%.1fx); uncompressed ours %.3f s (compressed %.2fx of it); load %s\n' \
        "$name" "${z[$name]}" "$peer" "$(ratio "$peer" "${z[$name]}")" "$plain" "$(ratio "${z[$name]}" "$plain")" "$l"
    beside "h5 --compress ($name)" "${z[$name]}" "$cpus" --format h5 --compress "$rec"
    zb[$name]=$besideTime
done
if [[ -n ${z[1]:-} && -n ${z[2]:-} ]]; then
    printf 'HDF5 --compress: one CPU / two CPUs %.2fx' "$(ratio "${z[1]}" "${z[2]}")"
    [[ -n ${zb[1]:-} && -n ${zb[2]:-} ]] && printf ' (before: %.2fx)' "$(ratio "${zb[1]}" "${zb[2]}")"
    echo
fi
# The same on ten times the work: the start (loading the library) and the
# end (closing the file, the final sync) weigh a tenth as much.
if [[ " $pins " == *" 1="* && " $pins " == *" 2="* ]]; then
    long=$(recording 3000)
    for pin in $pins; do
        name=${pin%%=*} cpus=${pin#*=}
        [[ $name == 1 || $name == 2 ]] || continue
        zl[$name]=$(timed "h5 --compress 3000 s ($name)" 3 "$cpus" "$convert" --quiet --format h5 --compress --output-dir "$out/z" "$long")
    done
    printf 'HDF5 --compress, 3000 s: one CPU %.3f s, two CPUs %.3f s: %.2fx; load %s\n' \
        "${zl[1]}" "${zl[2]}" "$(ratio "${zl[1]}" "${zl[2]}")" "$(load)"
    rm -f "$out/z/speed3000.h5"
fi
printf 'sizes: ours --compress %d, numpy + h5py gzip %d, uncompressed %d bytes\n' \
    "$(stat -c %s "$out/z/speed300.h5")" "$(stat -c %s "$out/peer.h5")" "$(stat -c %s "$out/speed300.h5")"
rm -rf "$out/z" "$out/peer.h5" "$out/speed300.h5"

echo "== XLSX, 100 s, 1,000,001 rows"
for pin in $pins; do
    name=${pin%%=*} cpus=${pin#*=}
    [[ $name == all || $name == 2 ]] || continue
    l=$(load)
    ours=$(timed "xlsx ($name)" "$runs" "$cpus" "$convert" --quiet --format xlsx --output-dir "$out" "$xrec")
    lxw=$(timed "libxlsxwriter ($name)" "$peerRuns" "$cpus" "$build/bench/xlsx_lxw" "$xrec" "$out/lxw.xlsx")
    printf 'XLSX, %s CPUs: ours %.3f s; libxlsxwriter %.3f s (%.1fx); size ours / libxlsxwriter %.3f; load %s\n' \
        "$name" "$ours" "$lxw" "$(ratio "$lxw" "$ours")" \
        "$(ratio "$(stat -c %s "$out/speed100.xlsx")" "$(stat -c %s "$out/lxw.xlsx")")" "$l"
    beside "xlsx ($name)" "$ours" "$cpus" --format xlsx "$xrec"
done
rm -f "$out"/*.xlsx "$out/before"/*.xlsx

echo "== Peak memory against the recording's length"
peak() { # peak RSS in KiB: the median of three runs of "$@"
    for _ in 1 2 3; do
        { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -1
    done | median
}
for format in mat h5; do
    for c in "$convert" $before; do
        line="" first=0 most=0
        for s in 30 300 3000 6000; do
            m=$(peak "$c" --quiet --format "$format" --output-dir "$out" "$(recording "$s")")
            ((first)) || first=$m
            ((m - first > most)) && most=$((m - first))
            line+=$(printf ' %d s %d KiB,' "$s" "$m")
            rm -f "$out/speed$s.$format"
        done
        label=$([[ $c == "$convert" ]] && echo ours || echo before)
        printf '%s peak RSS (%s):%s most above 30 s: %d KiB; load %s\n' "$format" "$label" "${line%,}" "$most" "$(load)"
    done
done
rm -rf "$out"
