#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Saves docs/report.png, a picture of an analysis report. Builds nothing: it
# runs an already built sorvex-cli (build/release/sorvex-cli, or the path
# given) on the variable cascade's bulk output, writes the HTML report to a
# temporary folder and renders it with Debian's headless Chromium (package
# chromium), which fetches nothing for a self-contained page.
#
#   scripts/report-picture.sh [path/to/sorvex-cli]
set -euo pipefail
cd "$(dirname "$0")/.."

cli=${1:-build/release/sorvex-cli}
if [ ! -x "$cli" ]; then
  echo "report-picture: $cli is not built yet; build it first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi
if ! command -v chromium >/dev/null 2>&1; then
  echo "report-picture: chromium is missing (Debian package: chromium)." >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" bulk var --output - 2>/dev/null | "$cli" analyze - --report "$work/report.html" >/dev/null || true
[ -s "$work/report.html" ] || { echo "report-picture: no report was written" >&2; exit 1; }

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --hide-scrollbars --user-data-dir="$work/profile" --window-size=1200,1900)
# Chromium's sandbox cannot start as root; only then is it switched off.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
mkdir -p docs
out=$(realpath -m docs/report.png)
chromium "${flags[@]}" --screenshot="$out" "file://$work/report.html" >/dev/null 2>&1
[ -s "$out" ] || { echo "report-picture: chromium wrote no picture" >&2; exit 1; }
echo "report-picture: wrote $out"
