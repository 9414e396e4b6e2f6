#!/usr/bin/env bash
# Runs one program on a private headless sway, as the desktop's user, with
# wl-clipboard and wtype at hand.
# Usage: run_under_sway.sh PROGRAM [ARGUMENT...]
set -euo pipefail
# shellcheck source=wayland_session.sh
source "$(dirname "$0")/wayland_session.sh"
require_tools sway swaymsg wl-copy wl-paste wtype setpriv timeout
start_sway
program=$(share "$1")
shift
status=0
(cd "$session_dir/home" && exec_as_user timeout 240 "$program" "$@") || status=$?
exit "$status"
