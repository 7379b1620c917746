#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The window program answers --version and --help without a display (before
# Qt starts), and leaves other options to Qt.
#
#   test_window_options.sh SORVEX
set -uo pipefail
program=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>&1; }

out=$(run --version) || fail "--version exited with $?"
grep -q '^sorvex [0-9]' <<<"$out" || fail "--version printed '$out'"
grep -q '^CPU: ' <<<"$out" || fail "--version names no CPU: '$out'"
for flag in --help -h; do
  out=$(run "$flag") || fail "$flag exited with $?"
  grep -q '^Usage: sorvex ' <<<"$out" || fail "$flag printed '$out'"
done

if [ $failures -ne 0 ]; then
  echo "$failures window option checks failed"
  exit 1
fi
echo "the window answers --version and --help without a display"
