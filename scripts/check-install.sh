#!/usr/bin/env bash
# Installs a built Ravelin into a scratch prefix and builds the examples against it as an outside
# project would (find_package(ravelin), and pkg-config for a shared and a static link), then runs the
# installed station's help.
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
# The pkg-config file describes the prefix it was installed to, for a shared and a static link.
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib64/pkgconfig"
cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
cxx="${cxx:-c++}"
read -r -a cflags <<<"$(pkg-config --cflags ravelin)"
read -r -a libs <<<"$(pkg-config --libs ravelin)"
read -r -a static_libs <<<"$(pkg-config --static --libs ravelin)"
"$cxx" -std=c++20 "$root/examples/engine_info.cpp" "${cflags[@]}" "${libs[@]}" -o "$work/pc_shared"
if ! ldd "$work/pc_shared" | grep libravelin | grep -q "$work/prefix"; then
  echo "check-install: the pkg-config consumer does not link the installed library" >&2
  exit 1
fi
# A fully static link; glibc's note about getaddrinfo in static programs is expected, so the
# compiler's messages are shown only when the link fails.
if ! "$cxx" -std=c++20 -static "$root/examples/engine_info.cpp" "${cflags[@]}" "${static_libs[@]}" \
  -o "$work/pc_static" 2>"$work/pc_static.log"; then
  cat "$work/pc_static.log" >&2
  exit 1
fi
echo "check-install: examples built against $work/prefix, with CMake and with pkg-config"
