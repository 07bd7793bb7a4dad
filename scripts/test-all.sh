#!/usr/bin/env bash
# Builds Ravelin with warnings as errors and runs the whole test suite: unit, integration and the
# tests against real Dire Wolf engines. Exits non-zero on any failure. RAVELIN_JOBS sets the
# number of parallel jobs (default: all processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${RAVELIN_BUILD_DIR:-$root/build/ci}"
jobs="${RAVELIN_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON
cmake --build "$build" -j "$jobs"
cd "$build"
set +e
ctest -j "$jobs" --output-on-failure --timeout 600 > ctest.log 2>&1
status=$?
set -e
grep -v -E '^ *Start +[0-9]+:|Test +#[0-9]+: .* Passed' ctest.log | tail -n 60
# The runner's closing line, whatever happened above.
grep -E 'tests passed|tests failed' ctest.log | tail -n 1
exit $status
