#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Sets everything up, builds the release preset and starts the bench window.
# Without a display it says so and runs the terminal bench's start-up self-tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/sorvex "$@"
fi
echo "sorvex: no display is available; running the start-up self-tests in the terminal instead."
if build/release/sorvex-cli selftest --help >/dev/null 2>&1; then
  exec build/release/sorvex-cli selftest
fi
exec build/release/sorvex-cli --help
