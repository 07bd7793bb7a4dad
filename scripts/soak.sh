#!/usr/bin/env bash
# Runs the soak test on its own: a million mixed engine frames through the facade on loopback,
# every frame accounted for, and the resident size checked for growth. Prints the run's figures
# (frames per second, resident and peak resident size). The test also runs in the ordinary ctest
# run (label "soak": `ctest -L soak`); this script is for longer runs and for the figures:
#   scripts/soak.sh                          1 000 000 frames
#   RAVELIN_SOAK_FRAMES=16000000 scripts/soak.sh
# The frame count must be a multiple of the test's cycle of 16 frames. Extra arguments go to the
# test binary. RAVELIN_SOAK_BUILD_DIR picks the build (default build/soak, RelWithDebInfo).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_SOAK_BUILD_DIR:-$root/build/soak}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_BENCH=OFF \
  -DRAVELIN_TOOLS=OFF -DRAVELIN_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "${RAVELIN_JOBS:-4}" --target ravelin_soak_tests >/dev/null
"$build/tests/ravelin_soak_tests" "$@"
