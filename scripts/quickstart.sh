#!/usr/bin/env bash
# First run on a fresh Debian machine: installs what Ravelin needs, builds it, starts a local
# Dire Wolf engine on loopback, shows what the library reads from it, and stops the engine again.
#
# Environment: RAVELIN_BUILD_DIR (default: build/ci, shared with scripts/test-all.sh),
# RAVELIN_JOBS (parallel build jobs, default: all processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_BUILD_DIR:-$root/build/ci}"
jobs="${RAVELIN_JOBS:-$(nproc)}"
dw="$root/scripts/direwolf.sh"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON
cmake --build "$build" -j "$jobs" --target ravelin_engine_info

# Whatever happens from here on (failure, CTRL-C), the engine we started is stopped by its pid.
run="$(mktemp -d "${TMPDIR:-/tmp}/ravelin-quickstart.XXXXXX")"
cleanup() {
  "$dw" stop "$run" >/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port="$("$dw" free-ports 1)"
"$dw" start-idle "$run" "$port" N0CALL-1
if ! "$build/examples/ravelin_engine_info" "$port"; then
  echo "quickstart: the engine did not answer; its log:" >&2
  sed 's/^/  | /' "$run/engine-$port.log" >&2 || true
  exit 1
fi
cleanup
trap - EXIT
echo "quickstart: done; the engine on port $port is stopped again."
