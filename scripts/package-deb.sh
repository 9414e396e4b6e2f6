#!/usr/bin/env bash
# Builds the Debian package dist/tembrix_<version>_amd64.deb with CPack from a
# build of its own (build-deb/, installed under /usr): the programs, the data,
# the desktop entry and icons, the manual pages and the licence.
# Usage: scripts/package-deb.sh   (as root, or with sudo available)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-deb

# What building needs, and dpkg-shlibdeps for the package's dependencies.
packages=(
    g++ cmake ninja-build pkg-config libcli11-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-wayland qt6-base-private-dev libwayland-dev
    libxcb1-dev dpkg-dev file gzip
)
"$root/scripts/install-packages.sh" "${packages[@]}"

# shellcheck disable=SC2086  # TEMBRIX_CMAKE_ARGS holds words, as in setup.sh
cmake --preset deb -S "$root" -B "$build" ${TEMBRIX_CMAKE_ARGS:-}
cmake --build "$build"
(cd "$build" && cpack -G DEB >cpack.log) || {
    cat "$build/cpack.log" >&2
    exit 1
}
version=$(sed -n 's/^project(Tembrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
ls "$root/dist/tembrix_${version}_"*.deb
