#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Builds the Debian packages from one cpack call, compiled with Debian's
# hardening flags (dpkg-buildflags: fortify, stack protector, relro and
# bindnow; PIE is the compiler's default), then checks the library's symbols
# file with dpkg-gensymbols.
#
#   packaging/build-debs.sh OUT_DIR [JOBS]
#
# Writes OUT_DIR/build (the build) and OUT_DIR/*.deb.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-4}
build=$out/build

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSORVEX_BUILD_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
      -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >"$out/configure.log"
cmake --build "$build" -j"$jobs" >"$out/build.log"
rm -f "$out"/*.deb
(cd "$build" && cpack -G DEB -B "$out/cpack" >"$out/cpack.log")
mv "$out"/cpack/*.deb "$out/"

# CPack adds ldconfig calls to the library's maintainer scripts; its
# ldconfig trigger (packaging/libsorvex1/triggers) does that work, so the
# package goes without scripts.
library=$(ls "$out"/libsorvex1_*.deb)
tree=$out/libsorvex1-tree
rm -rf "$tree"
dpkg-deb -R "$library" "$tree"
rm -f "$tree/DEBIAN/postinst" "$tree/DEBIAN/postrm"
dpkg-deb --root-owner-group -Zxz -b "$tree" "$library" >/dev/null

# The symbols file must name exactly what the library exports.
version=$(dpkg-deb -f "$library" Version)
dpkg-gensymbols -plibsorvex1 -v"$version" -P"$tree" -I"$source_dir/packaging/libsorvex1/symbols" \
                -O"$out/libsorvex1.symbols" -c4 >"$out/gensymbols.log" 2>&1 ||
  { cat "$out/gensymbols.log"; exit 1; }
rm -rf "$tree"
ls "$out"/*.deb
