#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Installs the build into a temporary DESTDIR under two prefixes and checks
# that exactly the expected files arrive, under the prefix given, and that
# the installed programs run.
#
#   test_install.sh BUILD_DIR EXPECTED_LIST WITH_UI WITH_PERF PYTHON_EXT CONFIG LIBDIR
# (PYTHON_EXT: the Python extension's file name, or - without the package;
# LIBDIR: the build's CMAKE_INSTALL_LIBDIR, such as lib/x86_64-linux-gnu)
set -euo pipefail
build=$1 list=$2 with_ui=$3 with_perf=$4 python_ext=$5 config=$6 libdir=$7
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

expected() {
  while read -r line; do
    case $line in
    '' | '#'*) ;;
    ui:*) if [ "$with_ui" = ON ]; then echo "${line#ui: }"; fi ;;
    perf:*) if [ "$with_perf" = ON ]; then echo "${line#perf: }"; fi ;;
    python:*) if [ "$python_ext" != - ]; then echo "${line#python: }"; fi ;;
    *) echo "$line" ;;
    esac
  done <"$list" | sed -e "s|@CONFIG@|$config|" -e "s|@PYTHON_EXT@|$python_ext|" -e "s|@LIBDIR@|$libdir|" | sort
}

status=0
for prefix in /usr /opt/sorvex; do
  dest=$root/${prefix//\//_}
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >/dev/null
  found=$(cd "$dest" && find . ! -type d | sed 's|^\./||' | sort)
  want=$(expected | sed "s|^|${prefix#/}/|")
  if [ "$found" != "$want" ]; then
    echo "install under $prefix: files differ (< expected, > installed):"
    diff <(echo "$want") <(echo "$found") || true
    status=1
  fi
  version=$("$dest$prefix/bin/sorvex-cli" --version) || { echo "installed sorvex-cli does not run"; status=1; }
  [ -n "$version" ] || status=1
done
[ $status -eq 0 ] && echo "installed files as expected"
exit $status
