#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors and runs every test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

TEMBRIX_CMAKE_ARGS="-DTEMBRIX_WERROR=ON" "$root/scripts/setup.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
