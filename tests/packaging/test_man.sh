#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Renders each manual page with man -l and checks that groff and man say
# nothing, that the page has the usual sections, and that it names every
# command and option of the program's own help (the program's help and every
# command's help), every usage line of those helps whole, and that no line is
# wider than the 80 columns it is rendered for.
#
#   test_man.sh PAGE.1 PROGRAM [PAGE.1 PROGRAM ...]
#   (PROGRAM "-" for a page whose program has no help of its own)
set -uo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

while [ $# -ge 2 ]; do
  page=$1 program=$2
  shift 2
  name=$(basename "$page")
  warnings=$(mktemp)
  text=$(man --warnings -l "$page" 2>"$warnings")
  [ -s "$warnings" ] && fail "$name: man printed: $(cat "$warnings")"
  rm -f "$warnings"
  for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    grep -qx "$section" <<<"$text" || fail "$name: no section $section"
  done
  for word in SORVEX_NO_HW SORVEX_PATHS; do
    grep -q "^       $word" <<<"$text" || fail "$name: ENVIRONMENT does not describe $word"
  done
  long=$(awk 'length > 80' <<<"$text" | wc -l)
  [ "$long" -eq 0 ] && : || fail "$name: $long lines wider than 80 columns: $(awk 'length > 80' <<<"$text" | head -3)"
  [ "$program" = - ] && continue

  help=$("$program" --help)
  commands=$(awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' <<<"$help")
  for command in $commands; do
    grep -qE "^   (.*, )?$command(,|$)" <<<"$text" || fail "$name: COMMANDS has no section for $command"
    help+=$'\n'$("$program" "$command" --help)
  done
  # Each usage line (joined with its continuation lines) shows whole.
  flat=$(tr -s ' \n' '  ' <<<"$text")
  while IFS= read -r usage; do
    [ -n "$usage" ] || continue
    grep -qF -- "$usage" <<<"$flat" || fail "$name: no synopsis line '$usage'"
  done < <(awk '
      function out() { if (line != "") print line; line = "" }
      /^Usage: / { usage = 1; out(); line = $0; sub(/^Usage: +/, "", line); next }
      usage && /^ +[^ ]/ { s = $0; sub(/^ +/, "", s); if (s ~ /^sorvex/) { out(); line = s } else line = line " " s; next }
      { if (usage) out(); usage = 0 }
      END { out() }' <<<"$help" | grep -v 'Google Benchmark' | tr -s ' ')
  for option in $(grep -oE -- '(^|[ [])--[a-z][a-z0-9_-]*' <<<"$help" | tr -d ' [' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$name: does not name $option"
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures manual page checks failed"
  exit 1
fi
echo "manual pages render cleanly and name every command and option"
