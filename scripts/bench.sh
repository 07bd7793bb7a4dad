#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; results go to build/bench/results.json (Google
# Benchmark's JSON) beside the console table. Extra arguments go to the benchmark binary, e.g.
#   scripts/bench.sh --benchmark_filter=Store --benchmark_repetitions=5
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_BENCH_BUILD_DIR:-$root/build/bench-release}"
out="${RAVELIN_BENCH_OUT:-$root/build/bench/results.json}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELIN_BENCH=ON \
  -DRAVELIN_TOOLS=OFF >/dev/null
cmake --build "$build" -j "${RAVELIN_JOBS:-4}" --target ravelin_bench
mkdir -p "$(dirname "$out")"
"$build/bench/ravelin_bench" --benchmark_out="$out" --benchmark_out_format=json "$@"
echo "bench: results in $out"
