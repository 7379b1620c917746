#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs the bash completion of sorvex-cli as bash does and checks what it
# offers: commands, hash and cipher names, choices, options and file names,
# and that the commands and hash names are those sorvex-cli itself knows.
#
#   test_completion.sh COMPLETION_SCRIPT SORVEX_CLI
set -uo pipefail
script=$1 cli=$2
# shellcheck source=/dev/null
source "$script"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/plain.bin" "$dir/other.txt"

# The candidates for the words given, the last being completed, sorted on one line.
complete_words() {
  COMP_WORDS=(sorvex-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _sorvex_cli "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

failures=0
check() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "FAIL: sorvex-cli $* <TAB>: got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

check "hash" ha
check "selftest speed" s
check "ripemd128 ripemd160 ripemd256 ripemd320" hash ripemd
check "whirlpool" hash whi
check "seed serpent" cipher se
check "decrypt" cipher aes de
check "cascade cbc" bulk c
check "--key-file" encrypt report.pdf --k
check "--version" --v
check "$dir/plain.bin" bulk cbc --output "$dir/pl"
check "$dir/other.txt" hash sha256 "$dir/o"
check "" cipher aes encrypt 00
# Only options the command takes (the help's prose mentions others), values
# after "--output=" written whole or split at the "=" as bash does, and
# nothing refused is offered.
check "" analyze --o
check "--output" bulk cbc --ou
check "--output=$dir/plain.bin" bulk cbc "--output=$dir/pl"
check "$dir/plain.bin" bulk cbc --output = "$dir/pl"
check "$dir/plain.bin" bulk cbc -o "$dir/pl"
check "--key-file" decrypt x.bin --ke
check "cascade cbc" avalanche c
check "--seed" avalanche cbc --se
check "$dir/plain.bin" analyze "$dir/pl"
check "cascade cbc" bulk --threads 2 c
check "" paths ""

# Every command of the help, and every hash name that the hash command accepts.
commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' | sort | paste -sd' ')
check "$commands" ""
hashes=$("$cli" hash nosuch 2>&1 | sed -n "s/.*unknown NAME 'nosuch' (\(.*\))$/\1/p" | tr -d ' ' | tr ',' '\n' | sort | paste -sd' ')
[ -n "$hashes" ] || { echo "FAIL: no hash names in the error of 'hash nosuch'"; failures=$((failures + 1)); }
check "$hashes" hash ""
# The names offered are those that the commands' help texts list.
for command in hash cipher; do
  help=$("$cli" "$command" --help)
  for name in $(complete_words "$command" ""); do
    grep -qw -- "$name" <<<"$help" || { echo "FAIL: $command --help does not list $name"; failures=$((failures + 1)); }
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures completion checks failed"
  exit 1
fi
echo "completion checks passed"
