#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Sets everything up, then builds and runs the whole test suite in the release
# preset and in the AddressSanitizer/UndefinedBehaviorSanitizer preset. The
# window's tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
