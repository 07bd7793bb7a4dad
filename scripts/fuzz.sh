#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, longer than the short run in
# the test suite. New inputs collect in build/fuzz/scratch/NAME, crash reproducers in
# build/fuzz/findings/NAME; the seed corpora in fuzz/corpus are only read.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    (default: 300 seconds, every target)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
shift || true
build="${RAVELIN_FUZZ_BUILD_DIR:-$root/build/fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVELIN_FUZZ=ON -DRAVELIN_TESTS=OFF -DRAVELIN_BENCH=OFF -DRAVELIN_TOOLS=OFF -DRAVELIN_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "${RAVELIN_JOBS:-4}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
status=0
for name in "${targets[@]}"; do
  bin="$build/fuzz/ravelin_fuzz_$name"
  [ -x "$bin" ] || { echo "fuzz: no target $name" >&2; status=1; continue; }
  mkdir -p "$build/scratch/$name" "$build/findings/$name"
  echo "fuzz: $name for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" "$build/scratch/$name" "$root/fuzz/corpus/$name" \
      > "$build/findings/$name.log" 2>&1; then
    echo "fuzz: $name FAILED, see $build/findings/$name.log" >&2
    status=1
  fi
  # How far it went, or what it found; a run that printed neither must not end the others.
  grep -E '^Done [0-9]+ runs|SUMMARY|property failed' "$build/findings/$name.log" | tail -n 2 || true
done
exit $status
