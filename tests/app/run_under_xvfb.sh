#!/usr/bin/env bash
# Runs one command on a private virtual X server, with xclip at hand.
# Usage: run_under_xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
require_tools Xvfb xclip timeout
start_xvfb
status=0
timeout 240 "$@" || status=$?
exit "$status"
