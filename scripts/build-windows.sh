#!/usr/bin/env bash
# Builds the Windows programs (Tembrix.exe, tembrix-convert.exe,
# tembrix-render.exe, tembrix-make-table.exe) with Debian's mingw-w64 cross compiler into
# build-windows/, and packs them with the data files (fm_table1.dat and the
# wide patch set fm_wide1.dat), a short README and the licence into
# dist/tembrix-<version>-windows-x64.zip.
# Usage: scripts/build-windows.sh   (as root, or with sudo available)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
native=$root/build
cross=$root/build-windows

# libcli11-dev: the argument parser's headers, used by both builds.
packages=(g++ cmake ninja-build g++-mingw-w64-x86-64-posix zip libcli11-dev)
"$root/scripts/install-packages.sh" "${packages[@]}"

# The table and the wide patch set of precise matching are the same files on
# every platform: the native generator makes them.
# Both builds use the same optimisation (the package strips the debug data).
if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake --preset default -S "$root" -B "$native"
fi
cmake --build "$native" --target tembrix_fm_table tembrix_wide_set

cmake --preset windows -S "$root" -B "$cross"
cmake --build "$cross"

version=$(sed -n 's/^project(Tembrix VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=tembrix-$version-windows-x64
stage=$root/dist/$name
rm -rf "$stage" "$root/dist/$name.zip"
mkdir -p "$stage"
for program in Tembrix tembrix-convert tembrix-render tembrix-make-table; do
    x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$cross/bin/$program.exe"
done
cp "$native/bin/fm_table1.dat" "$native/bin/fm_wide1.dat" "$stage/"
# Notepad on older Windows wants CR LF.
sed 's/$/\r/' "$root/win32/README-windows.txt" >"$stage/README.txt"
for licence in LICENSE LICENSE.txt LICENSE.md COPYING; do
    if [ -f "$root/$licence" ]; then
        sed 's/$/\r/' "$root/$licence" >"$stage/LICENSE.txt"
    fi
done
(cd "$root/dist" && zip -q -r -X "$name.zip" "$name")
echo "$root/dist/$name.zip"
