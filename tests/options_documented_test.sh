#!/usr/bin/env bash
# Every option that a command-line program's --help names is in its manual
# page and in the Windows zip's README.
# Usage: options_documented_test.sh SOURCE_DIR PROGRAM...
set -euo pipefail

source_dir=$(cd "$1" && pwd)
shift
readme=$source_dir/win32/README-windows.txt
status=0
for program in "$@"; do
    name=$(basename "$program")
    # Manual pages escape their hyphens.
    page=$(sed 's/\\-/-/g' "$source_dir/man/$name.1.in")
    options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    [[ -n $options ]] || {
        echo "$name: --help names no option"
        status=1
    }
    for option in $options; do
        grep -q -- "$option\b" <<<"$page" || {
            echo "$name: $option is not in man/$name.1.in"
            status=1
        }
        # The README lists each program's options under the program's name,
        # in its Japanese and in its English part.
        for part in 日本語 English; do
            awk -v part="[$part]" -v name="$name.exe" -v option="$option" '
                /^\[/ { in_part = ($0 == part) }
                in_part && index($0, name) { inside = 1 }
                /^  tembrix-|^Tembrix\.exe|^\[|^Under Wine|^Wine/ && !index($0, name) { inside = 0 }
                in_part && inside && index($0, option) { found = 1 }
                END { exit !found }' "$readme" || {
                echo "$name: $option is not in the $part part of win32/README-windows.txt"
                status=1
            }
        done
    done
done
exit $status
