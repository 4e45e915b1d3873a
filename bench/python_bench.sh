#!/usr/bin/env bash
# The Python module: records() of a 10 kHz, three-channel recording summed
# against numpy.fromfile, convert-then-h5py and CSV-then-pandas, in one
# Python process (bench/python_bench.py), warm cache.
# usage: bench/python_bench.sh [BUILD_DIR=build] [RUNS=5] [SECONDS=300]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
seconds=${3:-300}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_DIR:-$build/bench-data}
mkdir -p "$work/python"
rec=$work/python$seconds.vorun
[[ -f $rec ]] || "$build/bench/vorun-mkrec" "$rec" "$seconds" 10000 3 1765000000000
if [[ ! -d $build/python ]]; then
    echo "no Python module in $build (python3-dev and pybind11-dev are needed)" >&2
    exit 1
fi
echo "recording: $(stat -c %s "$rec") bytes, $((seconds * 10000 + 1)) records"
PYTHONPATH=$build/python /usr/bin/python3 "$here/python_bench.py" "$rec" "$build/bin/vorun-convert" "$work/python" "$runs"
rm -rf "$work/python"
