#!/usr/bin/env bash
# Installs what Tembrix needs to build, test and run on Debian 12, then builds it:
# everything, or only the targets named.
# Usage: scripts/setup.sh [BUILD_DIR [TARGET...]]   (as root, or with sudo available)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
targets=("${@:2}")

packages=(
    # toolchain and build
    g++ cmake ninja-build pkg-config
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the desktop program: Qt 6 Widgets and a Japanese UI font; Qt's Wayland
    # platform, and what its clipboard check on Wayland is built with
    qt6-base-dev qt6-base-dev-tools libgl-dev fonts-noto-cjk
    qt6-wayland qt6-base-private-dev libwayland-dev
    # the clipboard keeper, a small X11 program of ours
    libxcb1-dev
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
    # the Windows programs: the mingw-w64 cross compiler (its posix threads
    # variant has std::jthread), zip for the package, and Wine with its fonts
    # for their tests; ImageMagick's import for the Windows screenshot
    g++-mingw-w64-x86-64-posix zip wine64 wine fonts-wine imagemagick
)

"$root/scripts/install-packages.sh" "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TEMBRIX_CMAKE_ARGS:-}
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" --target "${targets[@]}"
else
    cmake --build "$build"
fi
