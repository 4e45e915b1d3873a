#!/usr/bin/env bash
# Sets up, builds and runs the converter on a Debian 12 machine.
#   ./build.sh run    install what is missing, build, start the program
#   ./build.sh test   install what is missing, build, run every test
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
    ;;
*)
    echo "usage: ./build.sh run|test" >&2
    exit 2
    ;;
esac
