#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the libFuzzer targets, into build-asan/.
# Needs the packages of scripts/setup.sh and scripts/test.sh.
# Usage: scripts/sanitized-build.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-asan}

cmake --preset asan -S "$root" -B "$build"
cmake --build "$build"
