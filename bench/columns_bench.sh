#!/usr/bin/env bash
# MAT and HDF5 outputs: vorun-convert --format h5 / mat against what a
# Python user writes (numpy.fromfile + h5py, numpy.fromfile +
# scipy.io.savemat without compression), time and peak memory, on the
# 300 s, 10 kHz, three-channel recording and on one a tenth as long (memory
# against the recording's length); and --compress: its time and size.
# usage: bench/columns_bench.sh [BUILD_DIR=build] [RUNS=5] [SECONDS=300]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-300}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work/columns"
out=$work/columns
long=$work/columns$seconds.vorun
short=$work/columns$((seconds / 10)).vorun
[[ -f $long ]] || "$build/bench/vorun-mkrec" "$long" "$seconds" 10000 3 1765000000000
[[ -f $short ]] || "$build/bench/vorun-mkrec" "$short" $((seconds / 10)) 10000 3 1765000000000
py=/usr/bin/python3
convert=$build/bin/vorun-convert

RUNS=$runs
NAME_WIDTH=22
source "$here/timing.sh"

peak() { # peak RSS in KiB of one run of "$@"
    { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -1
}
ratio() { echo "$1 / $2" | bc -l; }

ours_h5() { "$convert" --quiet --format h5 --output-dir "$out" "$1"; }
ours_h5z() { "$convert" --quiet --format h5 --compress --output-dir "$out/z" "$1"; }
ours_mat() { "$convert" --quiet --format mat --output-dir "$out" "$1"; }
mkdir -p "$out/z"

h5_t=$(measure "vorun-convert h5" ours_h5 "$long")
h5z_t=$(measure "vorun-convert h5 -z" ours_h5z "$long")
mat_t=$(measure "vorun-convert mat" ours_mat "$long")
pyh5_t=$(measure "numpy + h5py" "$py" "$here/columns_peers.py" h5 "$long" "$out/peer.h5")
pymat_t=$(measure "numpy + savemat" "$py" "$here/columns_peers.py" mat "$long" "$out/peer.mat")

name=$(basename "$long" .vorun)
size_rec=$(stat -c %s "$long")
size_h5=$(stat -c %s "$out/$name.h5")
size_h5z=$(stat -c %s "$out/z/$name.h5")
size_mat=$(stat -c %s "$out/$name.mat")
echo "recording: $size_rec bytes; h5 $size_h5, h5 --compress $size_h5z, mat $size_mat bytes"
printf 'time (medians of %d): numpy+h5py / vorun h5 %.2fx   savemat / vorun mat %.2fx   --compress / plain h5 %.2fx, size %.3f of plain\n' \
    "$runs" "$(ratio "$pyh5_t" "$h5_t")" "$(ratio "$pymat_t" "$mat_t")" "$(ratio "$h5z_t" "$h5_t")" "$(ratio "$size_h5z" "$size_h5")"

# Peak memory on both lengths: ours stays, theirs grows with the recording.
for rec in "$short" "$long"; do
    label=$(basename "$rec" .vorun)
    a=$(peak "$convert" --quiet --format h5 --output-dir "$out" "$rec")
    b=$(peak "$convert" --quiet --format mat --output-dir "$out" "$rec")
    c=$(peak "$py" "$here/columns_peers.py" h5 "$rec" "$out/peer.h5")
    d=$(peak "$py" "$here/columns_peers.py" mat "$rec" "$out/peer.mat")
    printf '%s peak RSS: vorun h5 %d KiB, vorun mat %d KiB, numpy+h5py %d KiB (%.1fx), numpy+savemat %d KiB (%.1fx)\n' \
        "$label" "$a" "$b" "$c" "$(ratio "$c" "$a")" "$d" "$(ratio "$d" "$b")"
done
rm -rf "$out"
