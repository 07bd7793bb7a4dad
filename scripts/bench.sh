#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; results go to build/bench/results.json (Google
# Benchmark's JSON) beside the console table. Extra arguments go to this run, e.g.
#   scripts/bench.sh --benchmark_filter=Store --benchmark_repetitions=5
# Then logging side by side: the same benchmarks built a second time with logging compiled out
# (RAVELIN_LOGGING=OFF), and the receive path, dispatch and log calls of both builds run in turns
# (the first with logging built in but switched off), by bench/side_by_side.py: a table on the
# console, the same rows and every round's figures in build/bench/logging.json. Then the replay: the
# receive streams written to files (build/bench/replay/*.agw) are served by the loopback replay
# engine to Ravelin's client, one line of JSON per stream from each side in build/bench/replay.json.
# RAVELIN_BENCH_ROUNDS sets the side-by-side rounds (default 5; 0 skips it), RAVELIN_BENCH_SIDE its
# benchmark filter. RAVELIN_REPLAY_FRAMES sets the frames per replay file (default 100000; 0 skips
# the replay).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_BENCH_BUILD_DIR:-$root/build/bench-release}"
out="${RAVELIN_BENCH_OUT:-$root/build/bench/results.json}"
outdir="$(dirname "$out")"
rounds="${RAVELIN_BENCH_ROUNDS:-5}"
side="${RAVELIN_BENCH_SIDE:-^BM_(Store|CopyOnly|Decode|DecodeToFacade|LogBaseline|LogSwitchOff|LogAboveTraceLevel|DumpHexOff)(/|$)}"
configure() {
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELIN_BENCH=ON \
    -DRAVELIN_TOOLS=OFF -DRAVELIN_LOGGING="$2" >/dev/null
}
configure "$build" ON
cmake --build "$build" -j "${RAVELIN_JOBS:-4}" --target ravelin_bench ravelin_replay_gen \
  ravelin_replay_engine ravelin_replay_client
if [ "$rounds" -gt 0 ]; then
  configure "$build-nolog" OFF
  cmake --build "$build-nolog" -j "${RAVELIN_JOBS:-4}" --target ravelin_bench
fi
mkdir -p "$outdir"
"$build/bench/ravelin_bench" --benchmark_out="$out" --benchmark_out_format=json "$@"
echo "bench: results in $out"

if [ "$rounds" -gt 0 ]; then
  echo "bench: logging switched off (on) against compiled out (out), $rounds rounds"
  python3 "$root/bench/side_by_side.py" "$outdir/logging.json" "$side" "$rounds" \
    on "$build/bench/ravelin_bench" out "$build-nolog/bench/ravelin_bench"
  echo "bench: logging side by side in $outdir/logging.json"
fi

frames="${RAVELIN_REPLAY_FRAMES:-100000}"
[ "$frames" -gt 0 ] || exit 0
dir="$outdir/replay"
replay="$outdir/replay.json"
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
