# shellcheck shell=bash
# Sourced by the tests that need a Wayland desktop: starts a private headless
# sway and cleans up after the test, whatever happens. Bash only. Builds on
# xvfb_session.sh for the session folder, require_tools, track_pid and
# wait_for.
#
#   start_sway          a fresh compositor; sets WAYLAND_DISPLAY, SWAYSOCK and
#                       QT_QPA_PLATFORM=wayland for what runs through as_user
#   as_user COMMAND...  runs COMMAND as the desktop's user (sway refuses to run
#                       as root: when the test runs as root, that is nobody)
#   exec_as_user ...    the same in place of the (sub)shell: `exec_as_user CMD &`
#                       leaves $! as COMMAND's own process id
#   share FILE...       copies FILE into the session's bin folder, where the
#                       desktop's user may run it; prints the copies' paths
#   sway_windows        how many windows of app id tembrix the compositor shows

# shellcheck source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

desktop_user=()
if [[ $(id -u) -eq 0 ]]; then
    desktop_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
fi

# The session folder is created private; the desktop's user needs to reach
# its runtime folder, home and programs.
chmod 755 "$session_dir"
mkdir -m 700 "$session_dir/runtime" "$session_dir/home"
mkdir -m 755 "$session_dir/bin"
if [[ ${#desktop_user[@]} -gt 0 ]]; then
    chown nobody "$session_dir/runtime" "$session_dir/home"
fi

# In a sanitized build: Qt's Wayland libraries are built without frame
# pointers, and the leak suppressions can name them only in full stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0
# The suppressions may lie where the desktop's user cannot read them.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$session_dir/bin/lsan.supp"
    chmod 644 "$session_dir/bin/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS/"${BASH_REMATCH[0]}"/suppressions=$session_dir/bin/lsan.supp}
    export LSAN_OPTIONS
fi

user_environment=(env -u DISPLAY HOME="$session_dir/home" XDG_RUNTIME_DIR="$session_dir/runtime"
    XDG_CACHE_HOME="$session_dir/home/.cache" XDG_CONFIG_HOME="$session_dir/home/.config")
as_user() { "${desktop_user[@]}" "${user_environment[@]}" "$@"; }
exec_as_user() { exec "${desktop_user[@]}" "${user_environment[@]}" "$@"; }

share() {
    local file
    for file in "$@"; do
        cp "$file" "$session_dir/bin/"
        chmod a+rX "$session_dir/bin/$(basename "$file")"
        echo "$session_dir/bin/$(basename "$file")"
    done
}

wayland_socket() { compgen -G "$session_dir/runtime/wayland-[0-9]*" | grep -v '\.lock$' | head -n1; }
sway_socket() { compgen -G "$session_dir/runtime/sway-ipc.*.sock" | head -n1; }
has_sway_sockets() { [[ -n $(wayland_socket) && -n $(sway_socket) ]]; }

sway_windows() {
    # The tree lists one app_id line per window, and windows only.
    as_user timeout 10 swaymsg -t get_tree 2>/dev/null | grep -c '"app_id": "tembrix"' || true
}

start_sway() {
    # No X server, no background or bar: a bare compositor with one virtual
    # output and a seat whose keyboard wtype supplies.
    printf 'xwayland disable\n' >"$session_dir/sway.config"
    chmod 644 "$session_dir/sway.config"
    exec_as_user env -u WAYLAND_DISPLAY WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman sway -c "$session_dir/sway.config" >"$session_dir/sway.log" 2>&1 &
    track_pid $!
    if ! wait_for 200 has_sway_sockets; then
        echo "FAIL: sway did not start" >&2
        cat "$session_dir/sway.log" >&2
        exit 1
    fi
    WAYLAND_DISPLAY=$(basename "$(wayland_socket)")
    SWAYSOCK=$(sway_socket)
    export WAYLAND_DISPLAY SWAYSOCK
    export QT_QPA_PLATFORM=wayland
}
