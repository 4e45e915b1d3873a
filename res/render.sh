#!/usr/bin/env bash
# Renders the SVG sources of the images to the PNGs that the program holds
# as resources. The PNGs are committed, so the build itself needs no
# renderer; run this (it needs rsvg-convert, Debian's librsvg2-bin) after
# changing a drawing and commit both.
set -euo pipefail
cd "$(dirname "$0")"
render() { rsvg-convert --width "$2" --height "$3" --output "$4" "$1"; }
render settings.svg          32 32 settings.png
render vorun-converter.svg   64 64 vorun-converter64.png
render velmorant_logo.svg   100 19 velmorant_logo.png
render qt-logo.svg           40 48 qt-logo.png
