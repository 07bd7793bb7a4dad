#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; results go to build/bench/results.json (Google
# Benchmark's JSON) beside the console table. Extra arguments go to this run, e.g.
#   scripts/bench.sh --benchmark_filter=Store --benchmark_repetitions=5
# Then logging side by side: the same benchmarks built a second time with logging compiled out
# (RAVELIN_LOGGING=OFF), and the receive path, dispatch and log calls of both builds run in turns
# (the first with logging built in but switched off), by bench/side_by_side.py: a table on the
# console, the same rows and every round's figures in build/bench/logging.json. Then instructions
# per frame counted by callgrind (bench/instructions.py, build/bench/instructions.json, and
# instructions-nolog.json for the build without logging), and the
# replay: the same streams on loopback to each receiver in turns (bench/replay.py,
# build/bench/replay.json).
# RAVELIN_BENCH_ROUNDS sets the side-by-side rounds (default 5; 0 skips it), RAVELIN_BENCH_SIDE its
# benchmark filter; RAVELIN_BENCH_INSTR=0 skips the instruction counts; RAVELIN_REPLAY_ROUNDS sets
# the replay's rounds (default 12; 0 skips it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_BENCH_BUILD_DIR:-$root/build/bench-release}"
out="${RAVELIN_BENCH_OUT:-$root/build/bench/results.json}"
outdir="$(dirname "$out")"
rounds="${RAVELIN_BENCH_ROUNDS:-5}"
side="${RAVELIN_BENCH_SIDE:-^BM_(Store|StoreToFacade|CopyOnly|Decode|DecodeToFacade|LogBaseline|LogSwitchOff|LogAboveTraceLevel|DumpHexOff)(/|$)}"
configure() {
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELIN_BENCH=ON \
    -DRAVELIN_TOOLS=OFF -DRAVELIN_LOGGING="$2" >/dev/null
}
configure "$build" ON
cmake --build "$build" -j "${RAVELIN_JOBS:-4}" --target ravelin_bench ravelin_replay_gen \
  ravelin_replay_engine ravelin_replay_client ravelin_receive_probe
if [ "$rounds" -gt 0 ]; then
  configure "$build-nolog" OFF
  cmake --build "$build-nolog" -j "${RAVELIN_JOBS:-4}" --target ravelin_bench ravelin_replay_gen \
    ravelin_replay_engine ravelin_replay_client ravelin_receive_probe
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

if [ "${RAVELIN_BENCH_INSTR:-1}" != 0 ]; then
  if command -v valgrind >/dev/null; then
    echo "bench: instructions per frame (callgrind)"
    python3 "$root/bench/instructions.py" "$outdir/instructions.json" "$build/bench"
    if [ "$rounds" -gt 0 ]; then
      echo "bench: the same with logging compiled out"
      python3 "$root/bench/instructions.py" "$outdir/instructions-nolog.json" "$build-nolog/bench"
    fi
  else
    echo "bench: instructions per frame skipped, no valgrind"
  fi
fi

replay_rounds="${RAVELIN_REPLAY_ROUNDS:-12}"
[ "$replay_rounds" -gt 0 ] || exit 0
echo "bench: replay on loopback, $replay_rounds rounds"
python3 "$root/bench/replay.py" "$outdir/replay.json" "$build/bench" "$replay_rounds"
echo "bench: replay results in $outdir/replay.json"
