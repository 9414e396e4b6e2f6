#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the libFuzzer targets, into build-asan/.
# Needs the packages of scripts/setup.sh and scripts/test.sh.
# Usage: scripts/sanitized-build.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTEMBRIX_WERROR=ON -DTEMBRIX_BUILD_FUZZ=ON \
    -DTEMBRIX_BUILD_BENCH=OFF
cmake --build "$build"
