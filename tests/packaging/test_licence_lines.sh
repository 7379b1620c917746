#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Every source file of the checkout names its licence (BSD-2-Clause) in an
# SPDX line within its first three lines. Outside a git checkout (a source
# tarball) there is no list of the project's files, and nothing is checked.
set -u
cd "$1" || exit 1
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 0; }
missing=0
while IFS= read -r f; do
  case "$f" in
    *.cpp|*.h|*.c|*.py|*.pyi|*.sh|*CMakeLists.txt|*.cmake.in|*.pc.in|*.map|.ci/run|packaging/bash-completion/sorvex-cli) ;;
    *) continue ;;
  esac
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: BSD-2-Clause'; then
    echo "no SPDX line: $f"
    missing=1
  fi
done < <(git ls-files)
exit $missing
