#!/usr/bin/env bash
# The Debian package that scripts/package-deb.sh built: lintian finds no
# error, it holds what an installation needs, and its converter, unpacked into
# a scratch root, writes what the build's converter writes.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$(sed -n 's/^project(Tembrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb=$source_dir/dist/tembrix_${version}_amd64.deb

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[[ -f $deb ]] || fail "no $deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/tembrix-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Errors fail; warnings and the rest are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/tembrix-convert /usr/bin/tembrix-make-table /usr/bin/Tembrix \
    /usr/libexec/tembrix/tembrix-clipboard-keeper \
    /usr/share/tembrix/fm_table1.dat /usr/share/tembrix/fm_wide1.dat \
    /usr/share/applications/tembrix.desktop \
    /usr/share/icons/hicolor/scalable/apps/tembrix.svg \
    /usr/share/icons/hicolor/48x48/apps/tembrix.png \
    /usr/share/man/man1/tembrix-convert.1.gz /usr/share/man/man1/tembrix-make-table.1.gz \
    /usr/share/man/man1/Tembrix.1.gz /usr/share/doc/tembrix/changelog.gz \
    /usr/share/doc/tembrix/copyright; do
    grep -qx "$path" "$work/contents" || fail "$path is not in the package"
done
# Every program in /usr/bin has its manual page.
while read -r program; do
    grep -qx "/usr/share/man/man1/$program.1.gz" "$work/contents" ||
        fail "no manual page for $program"
done < <(sed -n 's|^/usr/bin/\(..*\)$|\1|p' "$work/contents")
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependency on Qt from the shared libraries"

dpkg -x "$deb" "$work/root"
grep -q "The Tembrix authors" "$work/root/usr/share/doc/tembrix/copyright" || fail "no copyright holder"

# The installed converter finds its data from its own folder and writes what
# the build's writes, in the default and the precise mode.
voices=$source_dir/examples/voices.txt
mkdir -p "$work/elsewhere"
for options in "" "--precise" "--whole-text --half"; do
    # shellcheck disable=SC2086  # the options are words
    (cd "$work/elsewhere" && "$work/root/usr/bin/tembrix-convert" $options "$voices" \
        >"$work/installed.out" 2>"$work/installed.err") || fail "installed converter failed: $options"
    # shellcheck disable=SC2086
    "$build/bin/tembrix-convert" $options "$voices" >"$work/build.out" 2>"$work/build.err"
    cmp "$work/build.out" "$work/installed.out" || fail "output differs: $options"
    cmp "$work/build.err" "$work/installed.err" || fail "status differs: $options"
    [[ -s $work/installed.out ]] || fail "nothing converted: $options"
done
echo "package: $(basename "$deb") ok"
