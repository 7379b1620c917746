#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the Debian packages as packaging/build-debs.sh does (hardening
# flags, one cpack call, the symbols file checked) and checks each package:
# the packages it depends on (debs/depends.txt), the files it holds
# (debs/PACKAGE.files), lintian -EvIL +pedantic without E, W or P tags, and
# the window's AppStream metainfo.
#
#   test_debs.sh SOURCE_DIR JOBS
set -euo pipefail
source=$1 jobs=$2
expected=$source/tests/packaging/debs
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

bash "$source/packaging/build-debs.sh" "$root" "$jobs" >/dev/null ||
  { tail -n 30 "$root"/*.log; exit 1; }

status=0
fail() { echo "$*"; status=1; }
names() { tr ',' '\n' | sed -e 's/(.*)//' -e 's/ //g' -e '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//'; }

packages=$(for d in "$root"/*.deb; do dpkg-deb -f "$d" Package; done | sort | tr '\n' ' ')
want_packages=$(cd "$expected" && ls ./*.files | sed -e 's|^\./||' -e 's/\.files$//' | sort | tr '\n' ' ')
[ "$packages" = "$want_packages" ] || fail "packages: got $packages, want $want_packages"

for deb in "$root"/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  depends=$(dpkg-deb -f "$deb" Depends | names)
  want=$(sed -n "s/^$package: //p" "$expected/depends.txt")
  [ "$depends" = "$want" ] || fail "$package depends on: $depends; want: $want"
  recommends=$(dpkg-deb -f "$deb" Recommends | names)
  want=$(sed -n "s/^$package recommends: //p" "$expected/depends.txt")
  [ "$recommends" = "$want" ] || fail "$package recommends: $recommends; want: $want"
  files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed -e 's|^\./||' \
          -e 's|_sorvex\.cpython-[^/]*\.so$|_sorvex.EXT.so|' | sort)
  if [ "$files" != "$(cat "$expected/$package.files")" ]; then
    fail "$package: files differ (< expected, > in the package):"
    diff "$expected/$package.files" <(echo "$files") || true
  fi
done

# The window's metainfo, as installed.
window=$(ls "$root"/sorvex_*.deb)
dpkg-deb -x "$window" "$root/window"
appstreamcli validate --no-net --pedantic "$root"/window/usr/share/metainfo/*.metainfo.xml >"$root/appstream.log" 2>&1 ||
  { cat "$root/appstream.log"; fail "the metainfo does not validate"; }
grep -qx 'Name=Sorvex' "$root/window/usr/share/applications/sorvex.desktop" || fail "the desktop entry's name is not Sorvex"

if command -v lintian >/dev/null; then
  lintian -EvIL +pedantic --tag-display-limit 0 "$root"/*.deb >"$root/lintian.log" 2>&1 || true
  if grep -E '^[EWP]: ' "$root/lintian.log"; then
    fail "lintian found the tags above"
  fi
else
  echo "lintian is not installed: its checks were skipped"
fi
[ $status -eq 0 ] && echo "$(echo "$packages" | wc -w) packages as expected"
exit $status
