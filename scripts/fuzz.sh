#!/usr/bin/env bash
# Fuzzes one target for as long as asked, keeping what it learns.
#
# Usage: scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER_OPTION...]
#   TARGET   conversion (clipboard text through a whole run), table (table
#            files of any content and length), wide_set (fm_wide1.dat files)
#            or song_update (songs updated in place)
#   SECONDS  how long to run (default 3600); 0 runs until stopped
# Set FUZZ_JOBS to run that many fuzzing processes side by side.
#
# Builds build-asan/ first. New inputs collect in build-asan/fuzz/long/TARGET
# and carry over to the next run; an input that breaks something is saved as
# build-asan/fuzz/findings/TARGET-crash-... and can be replayed with
#   build-asan/bin/tembrix_fuzz_TARGET FILE
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan
target=${1:?usage: scripts/fuzz.sh conversion|table|wide_set|texts|song_update [SECONDS] [LIBFUZZER_OPTION...]}
seconds=${2:-3600}
shift $(($# < 2 ? $# : 2))

case $target in
    conversion) max_len=65536 ;;
    table) max_len=512 ;;
    wide_set) max_len=512 ;;
    texts) max_len=65536 ;;
    song_update) max_len=65536 ;;
    *)
        echo "fuzz.sh: no target '$target' (conversion, table, wide_set, texts, song_update)" >&2
        exit 2
        ;;
esac

"$root/scripts/sanitized-build.sh" "$build"

corpus=$build/fuzz/long/$target
findings=$build/fuzz/findings
mkdir -p "$corpus" "$findings"
options=(-max_len="$max_len" -max_total_time="$seconds" -print_final_stats=1
    -artifact_prefix="$findings/$target-")
if [[ -f $root/fuzz/$target.dict ]]; then
    options+=(-dict="$root/fuzz/$target.dict")
fi
if [[ -n ${FUZZ_JOBS:-} ]]; then
    options+=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
fi
exec "$build/bin/tembrix_fuzz_$target" "${options[@]}" "$@" "$corpus" "$root/fuzz/corpus/$target"
