#!/usr/bin/env bash
# Sets everything up, builds, and starts Tembrix. Without a display it
# converts the example voices with the command-line converter instead.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

# Only the programs and the table: the tests and benchmarks, and the packages
# they need, wait for the test command.
TEMBRIX_PRESET=programs "$root/scripts/setup.sh" "$build" tembrix_programs
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/bin/Tembrix" ]; then
    exec "$build/bin/Tembrix"
fi
echo "No display: converting examples/voices.txt with tembrix-convert." >&2
exec "$build/bin/tembrix-convert" "$root/examples/voices.txt"
