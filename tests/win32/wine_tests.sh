#!/usr/bin/env bash
# The Windows programs under Wine, on a private X server with a fresh Wine
# prefix: the converter against the Linux build byte for byte, the command-line
# and bad-input suites of the Linux build run against the Windows converter,
# the dialog's own checks, and the dialog end to end with the clipboard owned
# by xclip and keys pressed by xdotool.
#
# Usage: wine_tests.sh LINUX_BUILD WINDOWS_BUILD [SCREENSHOT.png]
# Prints one line per check and "N passed, N failed"; exits 1 on any failure,
# 77 when a tool is missing. TEMBRIX_WINE_CHECKS=REGEX runs only the checks
# whose names match.
set -euo pipefail

linux=$(cd "$1/bin" && pwd)
windows=$(cd "$2/bin" && pwd)
screenshot=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source-path=SCRIPTDIR source=../app/xvfb_session.sh
source "$here/../app/xvfb_session.sh"
require_tools Xvfb xclip xdotool wine wineboot wineserver timeout cmp awk
work=$session_dir/work
mkdir -p "$work"

export WINEPREFIX=$session_dir/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=d" LANG=C.UTF-8
# The Windows programs speak the interface's language, which Wine takes from
# the locale (LC_MESSAGES over LANG) when the system has that locale's data:
# the command-line tests name Japanese or English that way, so the Japanese
# locale is made here when the system lacks it.
mkdir -p "$session_dir/locale"
localedef -i ja_JP -f UTF-8 "$session_dir/locale/ja_JP.UTF-8" >/dev/null 2>&1 || true
# Where the Linux and Windows programs' words are compared, both speak the
# same language: Japanese when Wine can take it, else English.
messages=en_US.UTF-8
if [ -e "$session_dir/locale/ja_JP.UTF-8/LC_MESSAGES" ]; then
    export LOCPATH=$session_dir/locale
    messages=ja_JP.UTF-8
fi
end_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    end_session
}
trap end_wine EXIT

passed=0
failed=0
check() {
    local name=$1
    shift
    # TEMBRIX_WINE_CHECKS (a regular expression) picks checks by name.
    [[ $name =~ ${TEMBRIX_WINE_CHECKS:-.} ]] || return 0
    local started=$SECONDS
    if "$@" >"$work/$name.log" 2>&1; then
        passed=$((passed + 1))
        echo "ok   $name ($((SECONDS - started)) s)"
    else
        failed=$((failed + 1))
        echo "FAIL $name ($((SECONDS - started)) s)"
        tail -n 30 "$work/$name.log"
    fi
}

start_xvfb
wineboot -i >/dev/null 2>&1
# The dialog's font is MS UI Gothic; Wine finds a Japanese face only through a
# substitute. There is no window manager: Wine draws the captions itself, and
# does not wait for one (2 s each time a window closes) when its windows are
# unmanaged.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v 'MS UI Gothic' /d 'Noto Sans CJK JP' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

cp "$windows"/*.exe "$linux/fm_table1.dat" "$linux/fm_wide1.dat" "$work/"
convert_exe=$work/tembrix-convert.exe
# 320 voices of many shapes (numbers 5 to 84), so that every offset used fits.
for seed in 1 2 3 4; do
    awk -v seed="$seed" -v count=80 -v first=5 -f "$here/make_voices.awk" >"$work/voices$seed.txt"
done

# --- the converter ---

# Status, standard output and standard error, Windows against Linux.
same_as_linux() {
    local input=$1
    shift
    local status=0 wstatus=0
    (cd "$work" && LC_MESSAGES=$messages "$linux/tembrix-convert" "$@" <"$input" >lin.out 2>lin.err) || status=$?
    (cd "$work" && LC_MESSAGES=$messages wine "$convert_exe" "$@" <"$input" >win.out 2>win.err) || wstatus=$?
    [[ $status == "$wstatus" ]] || {
        echo "status $wstatus, Linux $status: $*"
        return 1
    }
    cmp "$work/lin.out" "$work/win.out" && cmp "$work/lin.err" "$work/win.err"
}

same_bytes_on_many_voices() {
    local options=("" "--half" "--offset 0" "--offset=-5 --half" "--offset 10")
    local mode
    # The modes beyond the default, as far as this converter knows them.
    for mode in --whole-text --precise; do
        if "$linux/tembrix-convert" --help | grep -q -- "$mode"; then
            options+=("$mode" "$mode --half")
        fi
    done
    local seed opts
    for seed in 1 2 3 4; do
        for opts in "${options[@]}"; do
            # shellcheck disable=SC2086  # the options are words
            same_as_linux "$work/voices$seed.txt" $opts || return 1
        done
    done
    # The report and the WAV files, where the converter writes them.
    if "$linux/tembrix-convert" --help | grep -q -- --report; then
        mkdir -p "$work/wav-lin" "$work/wav-win"
        "$linux/tembrix-convert" --report "$work/lin.html" --wav "$work/wav-lin" \
            "$work/voices3.txt" >/dev/null 2>&1
        (cd "$work" && LC_MESSAGES=$messages wine "$convert_exe" --report win.html --wav wav-win voices3.txt \
            >/dev/null 2>&1)
        cmp "$work/lin.html" "$work/win.html"
        diff -r "$work/wav-lin" "$work/wav-win"
    fi
    # Failures and usage answers too.
    same_as_linux "$work/voices1.txt" --offset 90
    same_as_linux /dev/null
    same_as_linux "$work/voices1.txt" --table missing.dat
    same_as_linux /dev/null --bad-option
    same_as_linux /dev/null --help
    echo "320 voices, ${#options[@]} option sets"
}

# The Linux build's command-line and bad-input suites, run on the Windows
# converter. Left out: the unreadable table (another user's Wine) and the
# files that are no regular files, which Wine shows differently from both
# systems (a device node is not there at all); a folder is checked below.
linux_suite() {
    TEMBRIX_CONVERT_COMMAND="wine '$convert_exe'" "$linux/$1" --gtest_brief=1 "${@:2}"
}

# Names outside the ANSI code page: input, table and generated files, which
# are the same as the Linux generator's; the data found beside the program.
non_ascii_paths() {
    local dir="$work/音色 テスト"
    mkdir -p "$dir"
    cp "$work/voices1.txt" "$dir/波形.txt"
    cp "$work/fm_table1.dat" "$dir/表.dat"
    (cd "$work" && LC_MESSAGES=$messages wine "$convert_exe" --table "$dir/表.dat" "$dir/波形.txt" >win.out 2>/dev/null)
    "$linux/tembrix-convert" --table "$work/fm_table1.dat" "$work/voices1.txt" >"$work/lin.out" 2>/dev/null
    cmp "$work/lin.out" "$work/win.out"
    (cd "$work" && wine tembrix-make-table.exe "$dir/生成.dat")
    cmp "$work/fm_table1.dat" "$dir/生成.dat"
    (cd "$work" && wine tembrix-make-table.exe --wide "$dir/広い.dat")
    cmp "$work/fm_wide1.dat" "$dir/広い.dat"
    # A folder where the table should be is refused with the same words.
    mkdir -p "$work/folder/fm_table1.dat"
    local status=0 wstatus=0
    (cd "$work/folder" && LC_MESSAGES=$messages "$linux/tembrix-convert" <"$work/voices1.txt" >lin.out 2>lin.err) ||
        status=$?
    (cd "$work/folder" && LC_MESSAGES=$messages wine "$convert_exe" <"$work/voices1.txt" >win.out 2>win.err) ||
        wstatus=$?
    [[ $status == 3 && $wstatus == 3 ]]
    cmp "$work/folder/lin.err" "$work/folder/win.err"
    # Started from another folder, the converter finds its data beside it.
    (cd "$dir" && LC_MESSAGES=$messages wine "$convert_exe" --precise 波形.txt >"$work/win.out" 2>/dev/null)
    "$linux/tembrix-convert" --precise --table "$work/fm_table1.dat" "$work/voices1.txt" \
        >"$work/lin.out" 2>/dev/null
    cmp "$work/lin.out" "$work/win.out"
}

# --- the renderer ---

render_exe=$work/tembrix-render.exe

# The same WAV files, messages and statuses as the Linux build: voices at a
# few notes and options, a malformed definition, a built-in.
render_same_as_linux() {
    awk 'BEGIN { srand(7); for (v = 0; v < 40; v++) {
            printf "@v%d = { ; voice %d\r\n %d, %d,\r\n", 15 + v % 30, v, int(rand() * 64), int(rand() * 8)
            for (op = 0; op < 2; op++) {
                printf " %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d%s\r\n", int(rand() * 16),
                    int(rand() * 16), int(rand() * 16), int(rand() * 16), int(rand() * 4),
                    int(rand() * 16), int(rand() * 2), int(rand() * 2), int(rand() * 2),
                    int(rand() * 2), int(rand() * 2), op ? " }" : ","
            }
        }
        print "@v99 = { 64, 0 }" }' >"$work/fm-voices.txt"
    local args
    for args in "fm-voices.txt" "--note C6 --volume 5 --sustain fm-voices.txt" \
        "--fnum 300 --block 1 --hold 0.2 --release 1 -" "--builtin @12 --note A2" \
        "--volume 16 fm-voices.txt"; do
        rm -rf "$work/render-lin" "$work/render-win"
        local status=0 wstatus=0
        # shellcheck disable=SC2086  # the options are words
        (cd "$work" && LC_MESSAGES=$messages "$linux/tembrix-render" $args --out render-lin <fm-voices.txt \
            >/dev/null 2>lin.err) || status=$?
        # shellcheck disable=SC2086
        (cd "$work" && LC_MESSAGES=$messages wine "$render_exe" $args --out render-win <fm-voices.txt \
            >/dev/null 2>win.err) || wstatus=$?
        [[ $status == "$wstatus" ]] || {
            echo "status $wstatus, Linux $status: $args"
            return 1
        }
        if [[ -d $work/render-lin ]]; then
            diff -r "$work/render-lin" "$work/render-win" || return 1
        fi
        cmp "$work/lin.err" "$work/win.err" || return 1
    done
    echo "40 voices, 5 option sets"
}

# Wave files in, instruments out: the same voices, status and .fui files as
# the Linux build's, a refused file included.
wave_files() {
    local waves=$here/../data/waves status=0 wstatus=0
    local files=(saw.fuw pulse.dmw lead.WA bank.ws cut.fuw)
    for file in "${files[@]}"; do
        cp "$waves/$file" "$work/"
    done
    (cd "$work" && LC_MESSAGES=$messages "$linux/tembrix-convert" --offset 0 "${files[@]}" --fui fui-lin \
        >lin.out 2>lin.err) || status=$?
    (cd "$work" && LC_MESSAGES=$messages wine "$convert_exe" --offset 0 "${files[@]}" --fui fui-win \
        >win.out 2>win.err) || wstatus=$?
    [[ $status == 5 && $wstatus == 5 ]] || {
        echo "status $wstatus, Linux $status"
        return 1
    }
    cmp "$work/lin.out" "$work/win.out" || return 1
    cmp "$work/lin.err" "$work/win.err" || return 1
    diff -r "$work/fui-lin" "$work/fui-win" || return 1
    # Three single waves and a set of 32; the cut file gives none.
    local written
    written=$(find "$work/fui-win" -name '*.fui' | wc -l)
    [[ $written == 35 ]] || {
        echo "$written instrument files"
        return 1
    }
}

# --- the dialog ---

clip() { timeout 10 xclip -selection clipboard "$@"; }
# Visible windows whose title matches $1, by the title's UTF-8 form
# (_NET_WM_NAME, as getwindowname reads it): the older WM_NAME that a name
# search matches loses what the locale Wine runs in cannot encode.
windows_named() {
    local id
    for id in $(timeout 10 xdotool search --onlyvisible --name . 2>/dev/null || true); do
        if [[ $(timeout 10 xdotool getwindowname "$id" 2>/dev/null) =~ $1 ]]; then
            echo "$id"
        fi
    done
}
window_count() { windows_named "$1" | wc -l; }
class_count() { timeout 10 xdotool search --onlyvisible --class tembrix 2>/dev/null | wc -l; }
has_one_window() { [[ $(window_count "$1") == 1 ]]; }
has_more_windows() { [[ $(class_count) -gt $1 ]]; }
clipboard_is() { clip -o 2>/dev/null | cmp -s - "$1"; }
has_windows() { [[ $(window_count "$1") -ge $2 ]]; }
is_gone() {
    local state
    state=$(ps -o stat= -p "$1") || return 0
    [[ $state == Z* ]]
}

# The dialog speaks the user's interface language, which Wine takes from
# LC_ALL (LANG only where the system has the locale): Japanese, the
# original, unless a check asks for another.
dialog_locale=ja_JP.UTF-8

# Starts Tembrix.exe in dir with args; sets dialog_pid.
start_dialog() {
    local dir=$1
    shift
    (cd "$dir" && exec env LC_ALL="$dialog_locale" wine Tembrix.exe "$@" >"$work/dialog.log" 2>&1) &
    dialog_pid=$!
}

# Waits for the program's end; its exit status must be $1.
ends_with() {
    local status=0
    wait_for 100 is_gone "$dialog_pid" || return 1
    wait "$dialog_pid" || status=$?
    [[ $status == "$1" ]] || {
        echo "exit status $status, expected $1"
        return 1
    }
}

dialog_converts_the_clipboard() {
    # Text as a Linux program copies it, with LF line ends; Wine hands it to
    # Windows programs with CR LF and back with LF.
    tr -d '\r' <"$work/voices2.txt" >"$work/copied"
    clip -i <"$work/copied" &
    track_pid $!
    "$linux/tembrix-convert" <"$work/copied" 2>/dev/null | tr -d '\r' >"$work/expected"
    start_dialog "$work"
    wait_for 300 has_windows '^Tembrix$' 1 || return 1
    if [[ -n $screenshot ]]; then
        local id geometry
        id=$(windows_named '^Tembrix$' | head -n1)
        geometry=$(xdotool getwindowgeometry --shell "$id")
        eval "$geometry"
        sleep 0.5
        import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
    fi
    # The focus starts on 変換: Space presses it. The status box comes next.
    xdotool key space
    wait_for 300 has_windows '^Tembrix$' 2 || return 1
    wait_for 50 clipboard_is "$work/expected" || {
        echo "clipboard differs from the Linux converter's output"
        return 1
    }
    xdotool key Return
    wait_for 100 has_one_window '^Tembrix$' || return 1
    xdotool key Escape
    ends_with 0
}

dialog_warns_without_table() {
    mkdir -p "$work/bare"
    cp "$work/Tembrix.exe" "$work/bare/"
    start_dialog "$work/bare"
    # Only the warning shows: the dialog never opens.
    wait_for 300 has_windows '^Tembrix$' 1 || return 1
    xdotool key Return
    ends_with 1
}

# A mode from the command line, turned off again in the context menu that
# Shift+F10 opens on its first item.
dialog_switches_modes() {
    start_dialog "$work" --whole-text
    wait_for 300 has_windows '^Tembrix — 全体$' 1 || return 1
    # The menu is one more visible window of the program.
    local before
    before=$(class_count)
    xdotool key shift+F10
    wait_for 100 has_more_windows "$before" || return 1
    xdotool key Return
    wait_for 100 has_windows '^Tembrix$' 1 || return 1
    xdotool key Escape
    ends_with 0
}

# Under an English Windows the dialog speaks English: the mode from the
# command line is named in English in the title.
dialog_in_english() {
    local dialog_locale=en_US.UTF-8
    start_dialog "$work" --whole-text
    wait_for 300 has_windows '^Tembrix — Whole file$' 1 || return 1
    xdotool key Escape
    ends_with 0
}

# The report item, last in the context menu (Up from the first item wraps to
# it): before any conversion it says there is nothing to show.
dialog_report_item_without_run() {
    start_dialog "$work"
    wait_for 300 has_windows '^Tembrix$' 1 || return 1
    local before
    before=$(class_count)
    xdotool key shift+F10
    wait_for 100 has_more_windows "$before" || return 1
    # Up from the bottom: the chip submenu, the FamiTracker and Furnace
    # items, then the report item.
    xdotool key Up Up Up Up Return
    # The message box, captioned with the title.
    wait_for 100 has_windows '^Tembrix$' 2 || return 1
    xdotool key Return
    wait_for 100 has_one_window '^Tembrix$' || return 1
    xdotool key Escape
    ends_with 0
}

check converter_same_bytes_as_linux same_bytes_on_many_voices
# Named pipes are the POSIX programs' concern: Windows has none in its file
# system, and Wine shows a Unix FIFO to the Windows programs as an empty file.
check converter_cli_suite linux_suite tembrix_cli_tests '--gtest_filter=-*NamedPipe*'
check converter_bad_input_suite linux_suite tembrix_bad_input_tests \
    '--gtest_filter=-*Unreadable*:*NoRegularFile*'
check converter_paths non_ascii_paths
check render_same_bytes_as_linux render_same_as_linux
check render_suite env TEMBRIX_RENDER_COMMAND="wine '$render_exe'" \
    "$linux/tembrix_render_tests" --gtest_brief=1 '--gtest_filter=-*NamedPipes*'
check converter_wave_files wave_files
check dialog_checks wine "$work/tembrix_win32_checks.exe" "$work/fm_table1.dat"
check dialog_converts_the_clipboard dialog_converts_the_clipboard
check dialog_warns_without_table dialog_warns_without_table
check dialog_switches_modes dialog_switches_modes
check dialog_report_item_without_run dialog_report_item_without_run
check dialog_in_english dialog_in_english

echo "$passed passed, $failed failed"
[[ $failed == 0 ]]
