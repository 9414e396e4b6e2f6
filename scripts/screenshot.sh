#!/usr/bin/env bash
# Takes a picture of the Tembrix dialog on a virtual X server and writes it to
# docs/tembrix-dialog.png. Needs Xvfb, xdotool and ImageMagick's import. No
# window manager runs, so the picture is the dialog's inside, without a frame.
#
# Usage: scripts/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=${2:-$root/docs/tembrix-dialog.png}
tembrix=$build/bin/Tembrix

for tool in Xvfb xdotool import; do
    if ! command -v "$tool" >/dev/null; then
        echo "screenshot.sh: $tool is not installed" >&2
        exit 1
    fi
done
if [[ ! -x $tembrix ]]; then
    echo "screenshot.sh: $tembrix not found; build first" >&2
    exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display and reports its number once the server is up.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
if [[ ! -s $work/display ]]; then
    echo "screenshot.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb

# Started in an empty directory: the table is found beside the program.
(cd "$work" && exec "$tembrix") >"$work/tembrix.log" 2>&1 &
pids+=($!)
if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tembrix$' | head -n1) ||
    [[ -z $window ]]; then
    echo "screenshot.sh: the Tembrix window did not appear" >&2
    cat "$work/tembrix.log" >&2
    exit 1
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1  # let the first paint finish

mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "wrote $output"
