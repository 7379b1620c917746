#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Checks of libsorvex as its users meet it.
#
#   test_library.sh exports LIBRARY HEADER
#     the dynamic symbols the library defines are exactly the functions the
#     installed header declares (plus the version node), all of version SORVEX_1
#   test_library.sh pkg-config BUILD_DIR SOURCE_DIR VECTORS
#     a C99 program built against a DESTDIR install with pkg-config encrypts
#     the sample vector rows; the header also compiles as C++
#   test_library.sh cmake BUILD_DIR SOURCE_DIR VECTORS
#     the same program as a CMake project using find_package(Sorvex)
set -euo pipefail
mode=$1
shift

case $mode in
exports)
  library=$1 header=$2
  exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
  declared=$(grep -oE '^SORVEX_API [^(]*\bsorvex_[a-z0-9_]+\(' "$header" | grep -oE 'sorvex_[a-z0-9_]+\($' | tr -d '(' | sort -u)
  want=$( (echo SORVEX_1; sed 's/$/@@SORVEX_1/' <<<"$declared") | sort)
  if [ "$exported" != "$want" ]; then
    echo "exported symbols differ from the header's functions (< header, > library):"
    diff <(echo "$want") <(echo "$exported") || true
    exit 1
  fi
  echo "$(wc -l <<<"$declared") functions exported, nothing else"
  exit 0
  ;;
esac

build=$1 source=$2 vectors=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root/dest cmake --install "$build" --prefix /usr >/dev/null
libdir=$(cd "$root/dest/usr" && dirname "$(find . -name libsorvex.so -print -quit)")
libdir=$root/dest/usr/${libdir#./}
export LD_LIBRARY_PATH=$libdir
consumer=$source/tests/packaging/consumer
extra=${SORVEX_CONSUMER_FLAGS:-}

case $mode in
pkg-config)
  export PKG_CONFIG_PATH=$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root/dest
  flags=$(pkg-config --cflags --libs sorvex)
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Wextra -Wpedantic -Werror $extra -o "$root/sample_vectors" "$consumer/sample_vectors.c" $flags
  # shellcheck disable=SC2086
  echo '#include <sorvex/sorvex.h>
int main() { sorvex_ctx* c = sorvex_ctx_new(); sorvex_ctx_free(c); return 0; }' |
    c++ -std=c++11 -Wall -Wextra -Wpedantic -Werror $extra -x c++ - -o "$root/cxx_consumer" $flags
  "$root/cxx_consumer"
  "$root/sample_vectors" "$vectors"
  ;;
cmake)
  cmake -S "$consumer" -B "$root/consumer" -DCMAKE_PREFIX_PATH="$root/dest/usr" \
        -DCMAKE_C_FLAGS="-Wall -Wextra -Wpedantic -Werror $extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" \
        >"$root/configure.log" 2>&1 ||
    { cat "$root/configure.log"; exit 1; }
  cmake --build "$root/consumer" >"$root/build.log" 2>&1 || { cat "$root/build.log"; exit 1; }
  "$root/consumer/sample_vectors" "$vectors"
  ;;
*)
  echo "test_library.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
