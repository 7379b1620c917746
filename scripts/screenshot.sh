#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Saves docs/screenshot.png, a picture of the bench's main window. Builds
# nothing: it starts an already built bench window (build/release/sorvex, or
# the path given) on a virtual X display, waits until the start-up self-tests
# have run and the window is up, captures it and ends the program.
# Needs xvfb-run (xvfb), import (imagemagick) and xwininfo (x11-utils).
#
#   scripts/screenshot.sh [path/to/sorvex]
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${1:-build/release/sorvex}
if [ ! -x "$bin" ]; then
  echo "screenshot: $bin is not built yet; build the bench first (cmake --preset release && cmake --build --preset release)." >&2
  exit 1
fi
for tool in xvfb-run import xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool is missing (Debian packages: xvfb, imagemagick, x11-utils)." >&2
    exit 1
  fi
done
mkdir -p docs
SHOT_BIN=$(realpath "$bin")
SHOT_OUT=$(realpath -m docs/screenshot.png)
# A settings folder of its own, so that no stored default key shows.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export SHOT_BIN SHOT_OUT XDG_CONFIG_HOME=$config

# shellcheck disable=SC2016  # expanded by the inner shell
xvfb-run -a -s "-screen 0 1280x720x24 -dpi 96" bash -c '
  set -euo pipefail
  "$SHOT_BIN" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  # Viewable top-level window with the given title, if there is one.
  window() {
    local id
    for id in $(xwininfo -root -tree | awk -v t="\"$1\":" "\$2 == t { print \$1 }"); do
      if xwininfo -id "$id" | grep -q "IsViewable"; then echo "$id"; return; fi
    done
  }
  main=""
  for _ in $(seq 1 1200); do   # the self-tests run before the window shows
    if ! kill -0 "$pid" 2>/dev/null; then echo "screenshot: the bench ended before its window showed." >&2; exit 1; fi
    if [ -n "$(window Error)" ]; then
      echo "screenshot: a start-up self-test failed (its \"Error\" box is showing); no picture taken." >&2
      exit 2
    fi
    main=$(window sorvex)
    if [ -n "$main" ]; then break; fi
    sleep 0.1
  done
  if [ -z "$main" ]; then echo "screenshot: the bench window did not show within two minutes." >&2; exit 1; fi
  sleep 1   # first paint
  import -window "$main" "PNG24:$SHOT_OUT"
'
echo "screenshot: wrote docs/screenshot.png"
