#!/usr/bin/env bash
# Installs a built Ravelin into a scratch prefix and builds the examples against it as an outside
# project would (find_package(ravelin)), then runs the installed station's help.
#
#   check-install.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd)"
work="$build/install-check"
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$root/examples" -B "$work/examples" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/examples" >/dev/null
# The consumer links the installed shared library, not the build tree's.
LD_LIBRARY_PATH="$work/prefix/lib:$work/prefix/lib64${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
if ! ldd "$work/examples/ravelin_send_unproto" | grep libravelin | grep -q "$work/prefix"; then
  echo "check-install: the example links the build tree" >&2
  exit 1
fi
"$work/prefix/bin/ravelin" --help >/dev/null
echo "check-install: examples built against $work/prefix"
