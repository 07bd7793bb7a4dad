#!/usr/bin/env bash
# Installs the Debian packages Ravelin needs to build, test and run against local Dire Wolf engines.
set -euo pipefail
packages=(
  g++ make cmake ninja-build pkg-config python3
  libasio-dev libpng-dev
  libfreetype-dev libfontconfig-dev fonts-liberation fonts-dejavu-core libx11-dev xvfb
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  direwolf
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
