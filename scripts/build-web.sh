#!/usr/bin/env bash
# Builds the web page into dist/web/: index.html, tembrix.js (an ES module
# with the JavaScript interface) and tembrix.wasm (the conversion core,
# compiled by Debian's emscripten through the same CMake build), the page's
# script, style and service worker, and the tables fm_table1.dat and
# fm_wide1.dat from the native generator.
# Usage: scripts/build-web.sh   (as root, or with sudo available)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
native=$root/build
web=$root/build-web
dist=$root/dist/web

packages=(g++ cmake ninja-build emscripten libcli11-dev)
"$root/scripts/install-packages.sh" "${packages[@]}"

# emscripten's JavaScript tools take their modules from Debian's node
# packages, which a node from elsewhere does not look in.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# The tables are the same files on every platform: the native generator
# makes them.
if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake --preset default -S "$root" -B "$native"
fi
cmake --build "$native" --target tembrix_fm_table tembrix_wide_set

emcmake cmake --preset web -S "$root" -B "$web" \
    -DTEMBRIX_WEB_TABLE_DIR="$native/bin" >/dev/null
cmake --build "$web" --target tembrix_web tembrix_chip

rm -rf "$dist"
cmake --install "$web" --prefix "$dist" >/dev/null
du -sh "$dist"
