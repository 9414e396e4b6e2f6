#!/usr/bin/env bash
# The installed-style program on a real X server, with the clipboard owned by
# another program (xclip), as a composer would use it.
#
# Usage: clipboard_e2e.sh CASE TEMBRIX TEMBRIX_CONVERT
#   voices   wavetable voices on the clipboard; pressing 変換 replaces them with
#            exactly what tembrix-convert makes of them (same table, offset 15)
#   no-text  only an image on the clipboard; pressing 変換 shows a status box
#            and leaves the image where it was
# Exits 77 (skipped) when Xvfb, xclip or xdotool is not installed.
set -euo pipefail

case_name=$1
tembrix=$2
converter=$3

# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
require_tools Xvfb xclip xdotool timeout cmp
work=$session_dir

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        echo "--- $log" >&2
        cat "$log" >&2
    done
    exit 1
}

clip() { timeout 10 xclip -selection clipboard "$@"; }
tembrix_windows() { timeout 10 xdotool search --onlyvisible --name '^Tembrix$' || true; }
other_window() { tembrix_windows | grep -vx "$1" | head -n1; }
has_other_window() { [[ -n $(other_window "$1") ]]; }
lacks_other_window() { [[ -z $(other_window "$1") ]]; }
# A child that has ended stays a zombie until waited for.
is_gone() {
    local state
    state=$(ps -o stat= -p "$1") || return 0
    [[ $state == Z* ]]
}
clipboard_is() { clip -o -t "$1" 2>/dev/null | cmp -s - "$2"; }

# Beside the program in a build tree, under ../share/tembrix when installed.
table=$(dirname "$tembrix")/fm_table1.dat
[[ -f $table ]] || table=$(dirname "$tembrix")/../share/tembrix/fm_table1.dat
[[ -f $table ]] || fail "no table beside the program or in its share/tembrix: $table"

start_xvfb

# Another program owns the clipboard.
case $case_name in
voices)
    content_type=UTF8_STRING
    printf '%s\r\n' \
        '@s3 = {' \
        ' 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 C0 D0 E0 F0' \
        '}' \
        '@s4 = { 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 }' \
        '@s10 = { 00 30 5A 75 7F 75 5A 30 00 D0 A6 8B 81 8B A6 D0 00 30 5A 75 7F 75 5A 30 00 D0 A6 8B 81 8B A6 D0 }' \
        >"$work/content"
    ;;
no-text)
    content_type=image/png
    printf '\x89PNG\r\n\x1a\n-not-a-text-\x00\x01\x02' >"$work/content"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
clip -quiet -t "$content_type" -i "$work/content" >"$work/xclip.log" 2>&1 &
owner=$!
track_pid "$owner"
wait_for 100 clipboard_is "$content_type" "$work/content" || fail "xclip did not take the clipboard"

# Started in an empty directory, as a desktop launcher would: the table is
# found from the program's folder.
(cd "$work" && exec "$tembrix") >"$work/tembrix.log" 2>&1 &
app=$!
track_pid "$app"
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tembrix$' | head -n1) ||
    fail "the dialog did not appear"

# Press 変換 (20,30 80×40 dialog units: its middle is well inside at any font
# size near 9 points), then close the status box with its OK button's Enter.
timeout 10 xdotool mousemove --window "$dialog" 100 100 click 1
wait_for 200 has_other_window "$dialog" || fail "no status box after pressing 変換"
box=$(other_window "$dialog")
timeout 10 xdotool windowfocus --sync "$box"
timeout 10 xdotool key Return
wait_for 100 lacks_other_window "$dialog" || fail "the status box did not close"

case $case_name in
voices)
    "$converter" --table "$table" "$work/content" >"$work/expected" 2>"$work/converter.log" ||
        fail "tembrix-convert failed"
    [[ -s $work/expected ]] || fail "tembrix-convert wrote nothing"
    clip -o >"$work/pasted" || fail "the clipboard holds no text"
    cmp "$work/expected" "$work/pasted" || fail "the clipboard does not hold the converted voices"
    # Taking the clipboard over made its previous owner let go.
    wait_for 100 is_gone "$owner" || fail "xclip still owns the clipboard"
    ;;
no-text)
    clipboard_is "$content_type" "$work/content" || fail "the image on the clipboard changed"
    if is_gone "$owner"; then
        fail "xclip lost the clipboard"
    fi
    if clip -o -t TARGETS | grep -qE '^(UTF8_STRING|STRING|TEXT|text/plain)'; then
        fail "text appeared on the clipboard"
    fi
    ;;
esac

# Escape ends the program normally.
timeout 10 xdotool windowfocus --sync "$dialog"
timeout 10 xdotool key Escape
wait_for 100 is_gone "$app" || fail "Tembrix did not end on Escape"
status=0
wait "$app" || status=$?
[[ $status -eq 0 ]] || fail "Tembrix ended with status $status"
echo "PASS: $case_name"
