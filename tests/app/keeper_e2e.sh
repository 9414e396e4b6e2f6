#!/usr/bin/env bash
# The clipboard after the program has ended, on an X server without a
# clipboard manager, and the whole-text mode through the real program.
#
# Usage: keeper_e2e.sh CASE TEMBRIX TEMBRIX_CONVERT KEEPER MUSIC_FILE
#   keeper      the keeper alone: it serves the text from its standard input
#               (its length first) until another program takes the clipboard,
#               then ends
#   keeper-refuses  input that is not a whole announced text (none, cut short,
#               longer than announced, empty, no length) exits 1 and leaves
#               the clipboard with its owner
#   keeper-limit  texts of n-1, n and n+1 bytes, n the most one X request can
#               carry (from the server's maximum request size): served, served,
#               refused
#   enter-exit  convert, then end the program with Enter in the offset box:
#               the converted voices can still be pasted, until xclip takes
#               the clipboard
#   whole-text  "Tembrix --whole-text" converts MUSIC_FILE as tembrix-convert
#               --whole-text does, with the mode in the window title
#   taken       another program takes the clipboard before the program ends:
#               no keeper starts, and the other program's text stays
# Exits 77 (skipped) when Xvfb, xclip or xdotool is not installed.
set -euo pipefail

case_name=$1
tembrix=$2
converter=$3
keeper=$4
music=$5

# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
require_tools Xvfb xclip xdotool xdpyinfo timeout cmp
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
clipboard_is() { clip -o 2>/dev/null | cmp -s - "$1"; }
keeper_window() { timeout 10 xdotool search --name '^tembrix-clipboard-keeper$' 2>/dev/null || true; }
keeper_runs() { [[ -n $(keeper_window) ]]; }
keeper_gone() { [[ -z $(keeper_window) ]]; }
windows_named() { timeout 10 xdotool search --onlyvisible --name "$1" || true; }
other_window() { windows_named '^Tembrix' | grep -vx "$1" | head -n1; }
has_other_window() { [[ -n $(other_window "$1") ]]; }
lacks_other_window() { [[ -z $(other_window "$1") ]]; }
is_gone() {
    local state
    state=$(ps -o stat= -p "$1") || return 0
    [[ $state == Z* ]]
}

# Another program takes the clipboard: the keeper lets go and ends.
take_clipboard_back() {
    printf 'taken back' >"$work/other"
    clip -quiet -i "$work/other" >"$work/xclip-other.log" 2>&1 &
    track_pid $!
    wait_for 100 clipboard_is "$work/other" || fail "xclip did not take the clipboard back"
    wait_for 100 keeper_gone || fail "the keeper still runs after losing the clipboard"
}

table=$(dirname "$tembrix")/fm_table1.dat
[[ -f $table ]] || fail "no table beside the program: $table"

start_xvfb

# The keeper's input: the text's length in bytes, a line feed, the text.
announce() { printf '%d\n' "$(stat -c %s "$1")" && cat "$1"; }

# The keeper given input refuses it: exit 1, and the clipboard stays with
# xclip, which holds $work/other.
refuses() {
    local status=0
    timeout 20 "$keeper" <"$1" >>"$work/keeper.log" 2>&1 || status=$?
    [[ $status -eq 1 ]] || fail "the keeper ended with $status for $2"
    keeper_gone || fail "a keeper runs after refusing $2"
    clipboard_is "$work/other" || fail "the clipboard changed after $2"
}

# The keeper serves file whole: exit 0, and another program reads it back.
serves() {
    local status=0
    announce "$1" >"$work/input"
    timeout 20 "$keeper" <"$work/input" >>"$work/keeper.log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || fail "the keeper ended with $status for $2"
    wait_for 50 keeper_runs || fail "no keeper window for $2"
    clipboard_is "$1" || fail "the clipboard does not hold $2"
}

# xclip owns the clipboard with text, for as long as the test runs (or until
# another owner comes). A reader that asks the keeper for a long text just
# as it lets go would wait for an answer that never comes: the keeper is
# let to end before the clipboard is read.
own_clipboard() {
    printf '%s' "$1" >"$work/other"
    xclip -selection clipboard -quiet -i "$work/other" >"$work/xclip-other.log" 2>&1 &
    track_pid $!
    wait_for 200 keeper_gone || fail "the keeper still runs after losing the clipboard"
    wait_for 100 clipboard_is "$work/other" || fail "xclip did not take the clipboard"
}

if [[ $case_name == keeper-refuses || $case_name == keeper-limit ]]; then
    own_clipboard 'the owner'
fi

if [[ $case_name == keeper-refuses ]]; then
    printf '@v18 = { ; 音色\r\n' >"$work/text"
    : >"$work/empty"
    refuses "$work/empty" "no input"
    announce "$work/text" | head -c -3 >"$work/cut"
    refuses "$work/cut" "a text cut short"
    { announce "$work/text" && printf 'x'; } >"$work/longer"
    refuses "$work/longer" "more than announced"
    printf '0\n' >"$work/zero"
    refuses "$work/zero" "an empty text"
    refuses "$work/text" "a text without its length"
    printf -- '-5\nabcde' >"$work/sign"
    refuses "$work/sign" "a signed length"
    echo "PASS: $case_name"
    exit 0
fi

if [[ $case_name == keeper-limit ]]; then
    # One ChangeProperty request: 24 bytes, BIG-REQUESTS' 4-byte length, the text.
    request=$(xdpyinfo | sed -n 's/^maximum request size: *\([0-9]*\) bytes.*/\1/p')
    [[ -n $request ]] || fail "xdpyinfo gave no maximum request size"
    n=$((request - 28))
    for size in $((n - 1)) "$n"; do
        head -c "$size" /dev/zero | tr '\0' 'v' >"$work/text"
        serves "$work/text" "$size bytes"
        own_clipboard "taken back after $size bytes"
    done
    head -c $((n + 1)) /dev/zero | tr '\0' 'v' >"$work/text"
    announce "$work/text" >"$work/input"
    refuses "$work/input" "$((n + 1)) bytes"
    echo "PASS: $case_name"
    exit 0
fi

if [[ $case_name == keeper ]]; then
    printf '@v18 = { ; 音色\r\n' >"$work/text"
    announce "$work/text" >"$work/input"
    status=0
    timeout 10 "$keeper" <"$work/input" >"$work/keeper.log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || fail "the keeper ended with $status"
    wait_for 50 keeper_runs || fail "no keeper window"
    clipboard_is "$work/text" || fail "the clipboard does not hold the keeper's text"
    [[ $(clip -o -t TARGETS) == *UTF8_STRING* ]] || fail "no UTF8_STRING target"
    take_clipboard_back
    echo "PASS: $case_name"
    exit 0
fi

# The voices come from another program, as a composer copies them.
options=()
case $case_name in
enter-exit | taken)
    printf '%s\r\n' \
        '@s3 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 C0 D0 E0 F0 }' \
        '@s4 = { 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 }' \
        >"$work/content"
    title='Tembrix'
    ;;
whole-text)
    cp "$music" "$work/content"
    options=(--whole-text)
    title='Tembrix — 全体'
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
clip -quiet -i "$work/content" >"$work/xclip.log" 2>&1 &
track_pid $!
wait_for 100 clipboard_is "$work/content" || fail "xclip did not take the clipboard"
"$converter" --table "$table" "${options[@]}" "$work/content" >"$work/expected" \
    2>"$work/converter.log" || fail "tembrix-convert failed"

(cd "$work" && exec "$tembrix" "${options[@]}") >"$work/tembrix.log" 2>&1 &
app=$!
track_pid "$app"
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1) ||
    fail "no window titled $title"

# Press 変換, then close the status box with Enter.
timeout 10 xdotool mousemove --window "$dialog" 100 100 click 1
wait_for 200 has_other_window "$dialog" || fail "no status box after pressing 変換"
box=$(other_window "$dialog")
timeout 10 xdotool windowfocus --sync "$box"
timeout 10 xdotool key Return
wait_for 100 lacks_other_window "$dialog" || fail "the status box did not close"
clipboard_is "$work/expected" || fail "the clipboard does not hold the converted voices"
if [[ $case_name == taken ]]; then
    take_clipboard_back
fi

# The offset box (120,40 40×20 dialog units): a click in its middle focuses
# it at any font size near 9 points; Enter there ends the program.
size=$(timeout 10 xdotool getwindowgeometry "$dialog" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
x=$((${size%x*} * 140 / 185))
y=$((${size#*x} * 50 / 130))
timeout 10 xdotool mousemove --window "$dialog" "$x" "$y" click 1
timeout 10 xdotool key Return
wait_for 100 is_gone "$app" || fail "Tembrix did not end on Enter in the offset box"
status=0
wait "$app" || status=$?
[[ $status -eq 0 ]] || fail "Tembrix ended with status $status"

if [[ $case_name == taken ]]; then
    sleep 1
    keeper_gone || fail "a keeper started although another program owns the clipboard"
    clipboard_is "$work/other" || fail "the other program's text was taken over"
    echo "PASS: $case_name"
    exit 0
fi

# Another program reads what Tembrix left.
keeper_runs || fail "no keeper after the program ended"
clipboard_is "$work/expected" || fail "the converted voices went with the program"
take_clipboard_back
echo "PASS: $case_name"
