#!/usr/bin/env bash
# Takes a picture of the conversion report of examples/voices.txt in headless
# Chromium and writes it to docs/tembrix-report.png.
#
# Usage: scripts/report-screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=${2:-$root/docs/tembrix-report.png}
convert=$build/bin/tembrix-convert

if ! command -v chromium >/dev/null; then
    echo "report-screenshot.sh: chromium is not installed" >&2
    exit 1
fi
if [[ ! -x $convert ]]; then
    echo "report-screenshot.sh: $convert not found; build first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$convert" --report "$work/report.html" "$root/examples/voices.txt" >/dev/null
mkdir -p "$(dirname "$output")"
# Chromium refuses to run as root without --no-sandbox; a profile of its own
# keeps the user's untouched.
timeout 120 chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile" --hide-scrollbars --window-size=900,1250 \
    --virtual-time-budget=5000 --screenshot="$output" "file://$work/report.html" \
    >"$work/chromium.log" 2>&1 || {
    cat "$work/chromium.log" >&2
    exit 1
}
echo "wrote $output"
