#!/usr/bin/env bash
# run.sh FUZZER WORK RUNS CORPUS...
# A reproducible fuzzing run: RUNS inputs from seed 1, starting from a fresh
# working corpus in WORK (new inputs go there, never into the committed
# corpus), crash inputs in WORK/artifacts. RUNS of -1 fuzzes until stopped.
set -euo pipefail
fuzzer=$1 work=$2 runs=$3
shift 3
# No toolkit GUI runs here, so the leak suppressions need no full stacks:
# fast unwinding doubles the speed.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}fast_unwind_on_malloc=1"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" "$work/files"
# The same run every time: libFuzzer's seed is fixed, and the addresses that
# its comparison tracing picks up as dictionary words are made fixed too (no
# address-space randomisation), as is the toolkit's hash seed and the folder
# the target writes its files to.
export QT_HASH_SEED=0
export VORUN_FUZZ_WORK="$work/files"
exec setarch "$(uname -m)" --addr-no-randomize "$fuzzer" -seed=1 -reload=0 -runs="$runs" -timeout=20 -rss_limit_mb=4096 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$@"
