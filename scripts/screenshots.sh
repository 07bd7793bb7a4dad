#!/usr/bin/env bash
# Makes the README's pictures of the about box and the station panel:
#   docs/about_box.png  the package's about box (examples/about_box.cpp)
#   docs/panel.png      `ravelin panel` against a Dire Wolf engine on loopback, which
#                       scripts/direwolf.sh starts and stops again (by process id)
#
#   screenshots.sh [BUILD_DIR]   (default build/dev; the programs are built there first)
#
# Both are drawn off screen: the pixels are those a window on the desktop shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/dev}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ravelin_tool ravelin_about_box >/dev/null
"$build/examples/ravelin_about_box" "$root/docs/about_box.png"
run="$(mktemp -d)"
trap '"$root/scripts/direwolf.sh" stop "$run" >/dev/null; rm -rf "$run"' EXIT
"$root/scripts/direwolf.sh" start-idle "$run" auto N0CALL-1 >/dev/null
port="$(awk 'NR == 1 { print $1 }' "$run/ports")"
RAVELIN_WINDOWS=headless "$build/tools/ravelin" panel N0CALL-5 --port "$port" --shot "$root/docs/panel.png"
echo "screenshots: docs/about_box.png docs/panel.png"
