#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors and runs every test; then
# builds the web page and tests it in headless Chromium; then builds the
# Windows programs and tests them under Wine; then runs the Linux
# tests again in a clang build under AddressSanitizer (with its leak checker)
# and UndefinedBehaviorSanitizer, together with short fuzz runs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

# What the tests need beyond building and running (scripts/setup.sh installs that).
test_packages=(
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the desktop program's end-to-end tests: an X server and clipboard/keyboard tools
    xvfb xclip xdotool x11-utils procps coreutils diffutils
    # ... and a headless Wayland compositor with its clipboard/keyboard tools
    sway wl-clipboard wtype util-linux
    # the sanitizer build and the fuzz targets: clang with its runtimes, and
    # llvm-symbolizer for readable reports
    clang libclang-rt-14-dev llvm
    # the formatting check
    clang-format
    # the conversion report's browser test (headless Chromium)
    chromium
    # a song's update: its diff applied with patch
    patch
    # the Windows programs: the mingw-w64 cross compiler (its posix threads
    # variant has std::jthread), zip for the package, and Wine with its fonts
    # for their tests; ImageMagick's import for the Windows screenshot
    g++-mingw-w64-x86-64-posix zip wine64 wine fonts-wine imagemagick
    # the Debian package: dpkg-shlibdeps for its dependencies, lintian to check it
    dpkg-dev file lintian
)
"$root/scripts/install-packages.sh" "${test_packages[@]}"

# A build made by scripts/run.sh has the tests off.
TEMBRIX_PRESET=dev "$root/scripts/setup.sh" "$build"

# Every C++ source as .clang-format lays it out.
find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror

# A test that fails is run once more before the run fails: the X servers of
# the desktop tests have now and then refused their first client on a loaded
# machine ("Can't open display"), which a second run does not meet.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2

# The web page: the core compiled with emscripten into dist/web/, then the
# page and its interface in headless Chromium against this build's
# tembrix-convert.
"$root/scripts/build-web.sh"
node "$root/tests/web/web_test.mjs" "$root/dist/web" "$build/bin/tembrix-convert"
node "$root/tests/web/studio_test.mjs" "$root/dist/web" "$build/bin/tembrix-convert" \
    "$build/bin/tembrix-render"

# The Windows programs: cross-built with warnings as errors and packed, then
# tested under Wine against the Linux build.
"$root/scripts/build-windows.sh"
bash "$root/tests/win32/wine_tests.sh" "$build" "$root/build-windows"

# The Debian package: built, checked by lintian, unpacked into a scratch root,
# and its converter run against the build's.
"$root/scripts/package-deb.sh"
bash "$root/tests/package_test.sh" "$root" "$build"

"$root/scripts/sanitized-build.sh"
asan_checks=detect_leaks=1:detect_stack_use_after_return=1
asan_checks+=:check_initialization_order=1:strict_init_order=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan_checks}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)" --repeat until-pass:2
