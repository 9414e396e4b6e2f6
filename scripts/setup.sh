#!/usr/bin/env bash
# Installs what Tembrix needs to build and run on Debian 12, then builds it:
# everything, or only the targets named. What the tests need on top is
# installed by scripts/test.sh.
# Usage: scripts/setup.sh [BUILD_DIR [TARGET...]]   (as root, or with sudo available)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
targets=("${@:2}")

packages=(
    # toolchain and build; gzip for the manual pages
    g++ cmake ninja-build pkg-config gzip
    # the command-line programs' argument parser (header-only)
    libcli11-dev
    # the desktop program: Qt 6 Widgets and a Japanese UI font; Qt's Wayland
    # platform, and what its clipboard check on Wayland is built with
    qt6-base-dev qt6-base-dev-tools libgl-dev fonts-noto-cjk
    qt6-wayland qt6-base-private-dev libwayland-dev
    # Qt Linguist's tools: the dialog's English catalogue, compiled at build time
    qt6-l10n-tools qt6-tools-dev
    # the clipboard keeper, a small X11 program of ours
    libxcb1-dev
)

"$root/scripts/install-packages.sh" "${packages[@]}"

# The configuration is one of CMakePresets.json (TEMBRIX_PRESET, default "default").
# shellcheck disable=SC2086  # TEMBRIX_CMAKE_ARGS holds words
cmake --preset "${TEMBRIX_PRESET:-default}" -S "$root" -B "$build" ${TEMBRIX_CMAKE_ARGS:-}
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" --target "${targets[@]}"
else
    cmake --build "$build"
fi
