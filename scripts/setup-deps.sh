#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Installs the Debian packages that the bench needs to build, test and measure,
# skipping those already present. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev
  ent rng-tools5
  libmpfr-dev libgmp-dev
  libssl-dev libcrypto++-dev libbotan-2-dev libgcrypt20-dev libmhash-dev libtomcrypt-dev
  xvfb xauth
  fonts-dejavu-core
  man-db groff-base
  libopenmpi-dev openmpi-bin
  libcli11-dev
  pybind11-dev python3-dev python3-numpy python3-pytest
  lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
  apt_get=(sudo apt-get)
else
  echo "sorvex: these Debian packages are missing: ${missing[*]}" >&2
  echo "sorvex: run this script as root, or install sudo, to install them." >&2
  exit 1
fi
echo "sorvex: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
