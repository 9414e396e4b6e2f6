#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors and runs every test; then
# builds the web page and tests it in headless Chromium; then builds the
# Windows programs and tests them under Wine; then runs the Linux
# tests again in a clang build under AddressSanitizer (with its leak checker)
# and UndefinedBehaviorSanitizer, together with short fuzz runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

TEMBRIX_CMAKE_ARGS="-DTEMBRIX_WERROR=ON" "$root/scripts/setup.sh" "$build"

# Every C++ source as .clang-format lays it out.
find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The web page: the core compiled with emscripten into dist/web/, then the
# page and its interface in headless Chromium against this build's
# tembrix-convert.
"$root/scripts/build-web.sh"
node "$root/tests/web/web_test.mjs" "$root/dist/web" "$build/bin/tembrix-convert"

# The Windows programs: cross-built with warnings as errors and packed, then
# tested under Wine against the Linux build.
"$root/scripts/build-windows.sh"
bash "$root/tests/win32/wine_tests.sh" "$build" "$root/build-windows"

"$root/scripts/sanitized-build.sh"
asan_checks=detect_leaks=1:detect_stack_use_after_return=1
asan_checks+=:check_initialization_order=1:strict_init_order=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan_checks}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)"
