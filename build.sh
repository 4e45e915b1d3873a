#!/usr/bin/env bash
# Sets up, builds and runs the converter on a Debian 12 machine.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test, build
#                     once as a packager does (build-notests/, no tests,
#                     benchmarks or fuzz targets), then build again with
#                     AddressSanitizer and UndefinedBehaviorSanitizer
#                     (build-asan/, clang) and run every test there too, the
#                     fuzz targets included (fuzz/README.md), and once more
#                     with ThreadSanitizer (build-tsan/, clang) for the tests
#                     of the threaded writers, the pass and vorun-convert
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-run}

install_packages() {
    local missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < debian-packages.txt
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=()
        [[ $(id -u) -eq 0 ]] || sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j"$(nproc)"
}

# Any sanitizer report fails the test that raised it. Leaks inside the
# toolkit and system libraries are listed in tests/sanitizers/lsan.supp;
# the toolkit has no frame pointers, so allocation stacks are unwound fully
# for those entries to match.
sanitizer_env() {
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
}

# The packager's build: nothing of the tests' may be needed by the program.
build_without_tests() {
    cmake -S . -B build-notests -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build build-notests -j"$(nproc)"
}

build_sanitized() {
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORUN_SANITIZE=ON -DVORUN_FUZZ=ON
    cmake --build build-asan -j"$(nproc)"
}

# The tests whose code runs on the worker threads: the writers, the pass,
# the conversion faults, vorun-convert, the compressed HDF5 columns (deflated
# in blocks on the workers), the figures of a range (summed in
# blocks on the workers), the preview's panel of them (its own thread) and
# the atomic output (a replaced output is closed on a thread of its own).
# The worker pool is on: the machine's CPUs size it, and these tests also
# ask for workers outright.
tsan_tests='^tst_(pass|cpus|writeback|csv|chunkdeflate|columnoutputs|xlsxlayer|xlsxwriter|convertfaults|cli|stats|clireport|preview|atomicoutput)$'

build_tsan() {
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORUN_TSAN=ON
    cmake --build build-tsan -j"$(nproc)" --target vorun-convert tst_pass tst_cpus tst_writeback tst_csv tst_chunkdeflate tst_columnoutputs tst_xlsxlayer \
        tst_xlsxwriter tst_convertfaults tst_cli \
        tst_stats tst_clireport tst_preview tst_atomicoutput
}

install_packages
build

case "$mode" in
run)
    if [[ -x build/bin/vorun-converter ]]; then
        exec build/bin/vorun-converter
    fi
    mkdir -p build/sample-output
    build/bin/vorun-convert --header --output-dir build/sample-output samples/sample.vorun
    echo "The sample recording was converted; the output is in build/sample-output/."
    ;;
test)
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    build_without_tests
    build_sanitized
    sanitizer_env
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
    build_tsan
    # handle_sigbus=0: the walk's copies out of a mapping catch the SIGBUS of
    # a recording cut short under them; the sanitizer's own deadly-signal
    # handler would take the fault first and end the process.
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:handle_sigbus=0:suppressions=$PWD/tests/sanitizers/tsan.supp" \
        ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -R "$tsan_tests"
    ;;
*)
    echo "usage: ./build.sh run|test" >&2
    exit 2
    ;;
esac
