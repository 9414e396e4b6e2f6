#!/usr/bin/env bash
# The installed-style program natively on a Wayland compositor (headless
# sway), with the clipboard held by another program (wl-copy) and one key
# pressed by wtype, as on a Wayland desktop without X.
#
# Usage: wayland_e2e.sh CASE TEMBRIX TEMBRIX_CONVERT
#   voices   wavetable voices on the clipboard; Enter on the focused 変換
#            replaces them with exactly what tembrix-convert makes of them
#   no-text  only an image on the clipboard; Enter on 変換 shows a status box
#            and leaves the image where it was
# Exits 77 (skipped) when sway, wl-clipboard or wtype is not installed.
set -euo pipefail

case_name=$1

# shellcheck source=wayland_session.sh
source "$(dirname "$0")/wayland_session.sh"
require_tools sway swaymsg wl-copy wl-paste wtype setpriv timeout cmp
work=$session_dir

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        echo "--- $log" >&2
        cat "$log" >&2
    done
    exit 1
}

table=$(dirname "$2")/fm_table1.dat
[[ -f $table ]] || fail "no table beside the program: $table"
# Copies the desktop's user may run; the table goes beside the program.
tembrix=$(share "$2")
share "$table" >/dev/null
converter=$(share "$3")

paste_as() { as_user timeout 10 wl-paste -n -t "$1" 2>/dev/null; }
clipboard_is() { paste_as "$1" | cmp -s - "$2"; }
windows_are() { [[ $(sway_windows) -eq $1 ]]; }
is_gone() {
    local state
    state=$(ps -o stat= -p "$1") || return 0
    [[ $state == Z* ]]
}

# wtype's keyboard is new to the compositor each time, and the first key
# after it appears can be lost: wait a little before the key, and press it
# again if nothing happened (a lost key changes nothing to repeat).
press_until() {
    local key=$1 attempt
    shift
    for attempt in 1 2 3; do
        as_user timeout 10 wtype -s 300 -k "$key" || true
        if wait_for 100 "$@"; then
            return 0
        fi
        echo "no effect of $key (attempt $attempt)" >>"$work/keys.log"
    done
    return 1
}

start_sway

case $case_name in
voices)
    content_type='text/plain;charset=utf-8'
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
chmod 644 "$work/content"

# Another program holds the clipboard, until another one takes it over.
exec_as_user wl-copy --foreground -t "$content_type" <"$work/content" >"$work/wl-copy.log" 2>&1 &
owner=$!
track_pid "$owner"
wait_for 100 clipboard_is "$content_type" "$work/content" || fail "wl-copy did not take the clipboard"

# Started in an empty folder, as a desktop launcher would: the table is
# found beside the program.
mkdir -m 777 "$work/start"
(cd "$work/start" && exec_as_user "$tembrix") >"$work/tembrix.log" 2>&1 &
app=$!
track_pid "$app"
wait_for 200 windows_are 1 || fail "the dialog did not appear"

# 変換 has the focus: one Enter presses it, and the status box appears.
press_until Return windows_are 2 || fail "no status box after Enter on 変換"

case $case_name in
voices)
    "$converter" --table "$table" "$work/content" >"$work/expected" 2>"$work/converter.log" ||
        fail "tembrix-convert failed"
    [[ -s $work/expected ]] || fail "tembrix-convert wrote nothing"
    paste_as text/plain >"$work/pasted" || fail "the clipboard holds no text"
    cmp "$work/expected" "$work/pasted" || fail "the clipboard does not hold the converted voices"
    # Taking the clipboard over made its previous holder let go.
    wait_for 100 is_gone "$owner" || fail "wl-copy still holds the clipboard"
    ;;
no-text)
    clipboard_is "$content_type" "$work/content" || fail "the image on the clipboard changed"
    if is_gone "$owner"; then
        fail "wl-copy lost the clipboard"
    fi
    if as_user timeout 10 wl-paste -l | grep -q '^text/'; then
        fail "text appeared on the clipboard"
    fi
    ;;
esac

# Enter closes the status box, then Escape ends the program normally.
press_until Return windows_are 1 || fail "the status box did not close"
press_until Escape is_gone "$app" || fail "Tembrix did not end on Escape"
status=0
wait "$app" || status=$?
[[ $status -eq 0 ]] || fail "Tembrix ended with status $status"
echo "PASS: $case_name"
