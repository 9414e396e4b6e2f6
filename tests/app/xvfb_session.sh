# shellcheck shell=bash
# Sourced by the tests that need a real X server: starts a private Xvfb and
# cleans up after the test, whatever happens. Bash only.
#
#   require_tools Xvfb xclip ...   exit 77 (the test is skipped) if one is missing
#   start_xvfb                     a fresh server on a free display; sets DISPLAY
#   track_pid PID                  killed at exit, last tracked first
#   wait_for TENTHS COMMAND...     retries COMMAND every 0.1 s, true once it succeeds

readonly SKIP_STATUS=77

session_dir=$(mktemp -d)
session_pids=()

end_session() {
    local i
    for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
        kill "${session_pids[i]}" 2>/dev/null || true
    done
    for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
        wait "${session_pids[i]}" 2>/dev/null || true
    done
    rm -rf "$session_dir"
}
trap end_session EXIT
trap 'exit 130' INT TERM

require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit "$SKIP_STATUS"
        fi
    done
}

track_pid() { session_pids+=("$1"); }

wait_for() {
    local tenths=$1 i
    shift
    for ((i = 0; i < tenths; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

start_xvfb() {
    # -displayfd picks a free display and writes its number once the server
    # accepts clients.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
        3>"$session_dir/display" 2>"$session_dir/xvfb.log" &
    track_pid $!
    if ! wait_for 100 test -s "$session_dir/display"; then
        echo "FAIL: Xvfb did not start" >&2
        cat "$session_dir/xvfb.log" >&2
        exit 1
    fi
    DISPLAY=":$(head -n1 "$session_dir/display")"
    export DISPLAY
    # A loaded machine can name the display before a client gets through:
    # the first client of a test must not be the one to find out.
    if command -v xdpyinfo >/dev/null &&
        ! wait_for 100 eval 'xdpyinfo >/dev/null 2>&1'; then
        echo "FAIL: Xvfb on $DISPLAY accepts no client" >&2
        cat "$session_dir/xvfb.log" >&2
        exit 1
    fi
    export QT_QPA_PLATFORM=xcb
    mkdir -m 700 "$session_dir/runtime"
    export XDG_RUNTIME_DIR=$session_dir/runtime
}
