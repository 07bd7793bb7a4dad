#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; results go to build/bench/results.json (Google
# Benchmark's JSON) beside the console table. Then the replay: the receive streams written to files
# (build/bench/replay/*.agw) are served by the loopback replay engine to Ravelin's client, one line
# of JSON per stream from each side in build/bench/replay.json. Extra arguments go to the benchmark
# binary, e.g.
#   scripts/bench.sh --benchmark_filter=Store --benchmark_repetitions=5
# RAVELIN_REPLAY_FRAMES sets the frames per replay file (default 100000; 0 skips the replay).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_BENCH_BUILD_DIR:-$root/build/bench-release}"
out="${RAVELIN_BENCH_OUT:-$root/build/bench/results.json}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELIN_BENCH=ON \
  -DRAVELIN_TOOLS=OFF >/dev/null
cmake --build "$build" -j "${RAVELIN_JOBS:-4}" --target ravelin_bench ravelin_replay_gen \
  ravelin_replay_engine ravelin_replay_client
mkdir -p "$(dirname "$out")"
"$build/bench/ravelin_bench" --benchmark_out="$out" --benchmark_out_format=json "$@"
echo "bench: results in $out"

frames="${RAVELIN_REPLAY_FRAMES:-100000}"
[ "$frames" -gt 0 ] || exit 0
dir="$(dirname "$out")/replay"
replay="$(dirname "$out")/replay.json"
"$build/bench/ravelin_replay_gen" "$dir" "$frames" >/dev/null
: >"$replay"
for file in "$dir"/data0.agw "$dir"/data28.agw "$dir"/data255.agw; do
  "$build/bench/ravelin_replay_engine" "$file" >"$file.engine" &
  engine=$!
  port=""
  for _ in $(seq 50); do
    port="$(awk '/^port /{print $2}' "$file.engine")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ] || ! "$build/bench/ravelin_replay_client" "$port" >>"$replay"; then
    echo "bench: replay of $file failed" >&2
    kill "$engine" 2>/dev/null || true
    exit 1
  fi
  wait "$engine"
  tail -n 1 "$file.engine" >>"$replay"
done
cat "$replay"
echo "bench: replay results in $replay"
