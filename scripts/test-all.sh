#!/usr/bin/env bash
# The whole test suite, in four builds:
#   main  warnings as errors; unit, integration, station tool, soak and the tests against real
#         Dire Wolf engines; then the quick start, whose transcript is printed
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer, stopping at the first report; the tests
#         that need no outside engine (unit, integration, tool, and the window tests on a virtual
#         display that they start themselves; just those targets are built)
#   nolog logging compiled out (RAVELIN_LOGGING=OFF); the self-contained tests, those that read
#         trace lines skipping
#   fuzz  with clang: each fuzz target replays its seed corpus and tries a fixed number of new
#         inputs (skipped when clang++ is missing)
# Prints each build's failures and its runner line, then one closing line over all of them, and
# exits non-zero on any failure. RAVELIN_STAGES picks builds (default "main asan nolog fuzz";
# "valgrind" adds the memcheck run of scripts/valgrind.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" || exit 1
base="${RAVELIN_BUILD_DIR:-$root/build/ci}"
jobs="${RAVELIN_JOBS:-$(nproc)}"
stages="${RAVELIN_STAGES:-main asan nolog fuzz}"
passed=0
failed=0
skipped=0

# Adds a ctest log's counts to the totals; a log without a runner line counts as one failure.
count() {
  local log="$1" line total nfail nskip
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")"
  nfail="$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")"
  nskip="$(grep -cE '^[[:space:]]*[0-9]+ - .*\((Skipped|Disabled)\)' "$log" || true)"
  passed=$((passed + total - nfail - nskip))
  failed=$((failed + nfail))
  skipped=$((skipped + nskip))
}

# run NAME BUILD_DIR CTEST_ARGS -- CMAKE_ARGS... ; BUILD_TARGETS in $targets (empty: all)
run() {
  local name="$1" dir="$2" ctest_args="$3"
  shift 3
  echo "== $name"
  if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1; then
    tail -n 40 "$dir.configure.log"
    echo "$name: configure failed"
    failed=$((failed + 1))
    return
  fi
  if ! cmake --build "$dir" -j "$jobs" ${targets:+--target $targets} >"$dir.build.log" 2>&1; then
    grep -E -A5 'error|FAILED' "$dir.build.log" | head -n 60
    echo "$name: build failed"
    failed=$((failed + 1))
    return
  fi
  # shellcheck disable=SC2086
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600 $ctest_args) >"$dir/ctest.log" 2>&1
  grep -v -E '^ *Start +[0-9]+:|Test +#[0-9]+: .* Passed' "$dir/ctest.log" | tail -n 60
  count "$dir/ctest.log"
}

# The quick start counts as one test; it reuses the main build.
quickstart() {
  local dir="$1"
  echo "== quickstart"
  if RAVELIN_BUILD_DIR="$dir" RAVELIN_JOBS="$jobs" "$root/scripts/quickstart.sh" >"$dir/quickstart.log" 2>&1; then
    sed -n '/^=== /,$p' "$dir/quickstart.log"
    passed=$((passed + 1))
  else
    tail -n 60 "$dir/quickstart.log"
    echo "quickstart: failed"
    failed=$((failed + 1))
  fi
}

# The real-engine tests start and stop their engines as CTest fixtures, the window tests their
# virtual display; should ctest itself be cut short, whatever those fixtures recorded is stopped
# here, by pid.
# shellcheck disable=SC2317  # called by the trap
stop_engines() {
  local run
  for run in "$base"/tests/e2e/run-*; do
    [[ -d $run ]] && "$root/scripts/direwolf.sh" stop "$run" >/dev/null
  done
  for run in "$base" "$base-asan" "$base-nolog"; do
    [[ -d $run/tests/xvfb ]] && "$root/scripts/xvfb.sh" stop "$run/tests/xvfb" >/dev/null
  done
  return 0
}
trap stop_engines EXIT

mkdir -p "$(dirname "$base")"
for stage in $stages; do
  case "$stage" in
    main)
      targets="" run main "$base" "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON
      [ -x "$base/tools/ravelin" ] && quickstart "$base"
      ;;
    asan)
      # halt_on_error: the first report fails the test instead of scrolling past.
      export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1"
      export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
      targets="ravelin_selfcontained_tests" run asan "$base-asan" "-L ^(unit|integration|tool|x11)$" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON -DRAVELIN_SANITIZE=ON \
        -DRAVELIN_BENCH=OFF -DRAVELIN_TOOLS=ON -DRAVELIN_EXAMPLES=OFF
      ;;
    nolog)
      targets="ravelin_selfcontained_tests" run nolog "$base-nolog" "-L ^(unit|integration|tool|x11)$" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON -DRAVELIN_LOGGING=OFF \
        -DRAVELIN_BENCH=OFF -DRAVELIN_TOOLS=ON -DRAVELIN_EXAMPLES=OFF
      ;;
    fuzz)
      if ! command -v clang++ >/dev/null; then
        echo "== fuzz: skipped, no clang++"
        skipped=$((skipped + 1))
        continue
      fi
      targets="" CC=clang CXX=clang++ run fuzz "$base-fuzz" "-L ^fuzz$" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON -DRAVELIN_FUZZ=ON \
        -DRAVELIN_TESTS=OFF -DRAVELIN_BENCH=OFF -DRAVELIN_TOOLS=OFF -DRAVELIN_EXAMPLES=OFF
      ;;
    valgrind)
      echo "== valgrind"
      "$root/scripts/valgrind.sh" | tee "$base-valgrind.log" | tail -n 40
      line="$(grep -E '^valgrind: [0-9]+ passed, [0-9]+ failed$' "$base-valgrind.log")"
      if [ -z "$line" ]; then
        failed=$((failed + 1))
      else
        passed=$((passed + $(sed -E 's/.* ([0-9]+) passed.*/\1/' <<<"$line")))
        failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
      fi
      ;;
    *)
      echo "unknown stage $stage"
      failed=$((failed + 1))
      ;;
  esac
done
# The closing line over every build.
echo "test-all: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
