#!/usr/bin/env bash
# Installs the build twice, under a prefix of its own and under DESTDIR with
# another prefix, and runs the installed programs from an unrelated folder:
# each finds its table under <prefix>/share/tembrix from its own folder. Then
# removes each installation again with cmake/uninstall.cmake.
#
# Usage: install_test.sh BUILD_DIR CONFIG SOURCE_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
config=$2
source_dir=$(cd "$3" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tembrix-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/elsewhere"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

voices=$source_dir/examples/voices.txt

# install DESTDIR PREFIX: the installed tree's root in this file system.
install_into() {
    DESTDIR=$1 cmake --install "$build" --config "$config" --prefix "$2" >"$work/install.log" ||
        { cat "$work/install.log" >&2; fail "cmake --install failed"; }
}

uninstall_and_check() {
    local root=$1
    DESTDIR=$2 cmake -DTEMBRIX_MANIFEST="$build/install_manifest.txt" -P "$source_dir/cmake/uninstall.cmake" \
        >"$work/uninstall.log" || { cat "$work/uninstall.log" >&2; fail "uninstall failed"; }
    local left
    left=$(find "$root" -type f | head -n 5)
    [[ -z $left ]] || fail "files left after uninstalling: $left"
}

check_converter() {
    local root=$1
    local converter=$root/bin/tembrix-convert
    local table=$root/share/tembrix/fm_table1.dat
    [[ -x $converter ]] || fail "no $converter"
    [[ -f $table ]] || fail "no $table"
    local expected actual
    expected=$(cd "$work" && "$converter" --table "$table" "$voices" 2>>"$work/convert.log") || fail "conversion with --table failed"
    [[ -n $expected ]] || fail "nothing converted"
    # Started elsewhere, with no table named: found from the program's folder.
    actual=$(cd "$work/elsewhere" && "$converter" "$voices" 2>>"$work/convert.log") || fail "the installed converter found no table"
    [[ $actual == "$expected" ]] || fail "the installed converter gave another result"
    # The renderer needs no data files.
    local renderer=$root/bin/tembrix-render
    [[ -x $renderer ]] || fail "no $renderer"
    rm -rf "$work/rendered"
    (cd "$work/elsewhere" && "$renderer" --builtin @0 --out "$work/rendered" >/dev/null) ||
        fail "the installed renderer failed"
    [[ -s $work/rendered/builtin-00-violin.wav ]] || fail "the installed renderer wrote no WAV file"
}

# 1. Under DESTDIR, with a prefix that does not exist on this machine.
install_into "$work/dest" /opt/tembrix-test
check_converter "$work/dest/opt/tembrix-test"
uninstall_and_check "$work/dest" "$work/dest"

# 2. Under a prefix of its own, the desktop program included.
install_into "" "$work/prefix"
check_converter "$work/prefix"
if [[ -x $work/prefix/bin/Tembrix ]]; then
    status=0
    "$source_dir/tests/app/clipboard_e2e.sh" voices "$work/prefix/bin/Tembrix" \
        "$work/prefix/bin/tembrix-convert" || status=$?
    case $status in
    0) ;;
    77) echo "Tembrix not tried: no X server tools" ;;
    *) fail "the installed Tembrix did not convert the clipboard" ;;
    esac
fi
uninstall_and_check "$work/prefix" ""
echo "PASS"
