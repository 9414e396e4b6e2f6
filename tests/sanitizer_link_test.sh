#!/usr/bin/env bash
# tembrix-convert's static link is chosen with the flags the build is given:
# CMAKE_CXX_FLAGS (or the linker's) that ask for a sanitizer keep the shared
# runtime the sanitizer needs, as TEMBRIX_SANITIZE does. Configures the
# source without the desktop program, the tests or the benchmarks, and reads
# the link command ninja would run; nothing is compiled.
# Usage: sanitizer_link_test.sh SOURCE_DIR CXX_COMPILER
set -euo pipefail

source_dir=$1
compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The link command of tembrix-convert in a build configured with these
# cache settings.
link_command() {
    rm -rf "$work/build"
    cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_BUILD_TYPE=Release -DTEMBRIX_BUILD_APP=OFF -DTEMBRIX_BUILD_TESTS=OFF \
        -DTEMBRIX_BUILD_BENCH=OFF "$@" >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log"
        exit 1
    }
    ninja -C "$work/build" -t commands bin/tembrix-convert | tail -n 1
}

# Without sanitizer flags the static link is taken where the toolchain has
# it (GCC on Linux); elsewhere there is nothing to check.
if ! link_command | grep -q -- -static-pie; then
    echo "no static link without sanitizer flags here: nothing to check"
    exit 77
fi
status=0
for settings in "-DCMAKE_CXX_FLAGS=-fsanitize=address" \
    "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=undefined" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address"; do
    if link_command "$settings" | grep -q -- -static-pie; then
        echo "$settings: tembrix-convert is still linked -static-pie"
        status=1
    fi
done
exit $status
