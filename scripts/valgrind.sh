#!/usr/bin/env bash
# Runs the self-contained test binaries (unit, integration, tool) under valgrind memcheck: any
# invalid access, use of uninitialised memory or definite leak fails the run. Optional and slow,
# so not part of scripts/test-all.sh. Extra arguments go to every test binary, e.g.
#   scripts/valgrind.sh --gtest_filter='LinkTransport.*'
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_VALGRIND_BUILD_DIR:-$root/build/valgrind}"
command -v valgrind >/dev/null || { echo "valgrind: not installed (scripts/install-deps.sh)"; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_BENCH=OFF \
  -DRAVELIN_TOOLS=ON -DRAVELIN_EXAMPLES=OFF >/dev/null || exit 1
cmake --build "$build" -j "${RAVELIN_JOBS:-4}" --target ravelin_selfcontained_tests >/dev/null || exit 1
passed=0
failed=0
for name in ravelin_unit_tests ravelin_integration_tests ravelin_tool_tests; do
  bin="$build/tests/$name"
  [ -x "$bin" ] || continue
  log="$build/$name.valgrind.log"
  echo "== $name"
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
      --track-origins=yes --suppressions="$root/scripts/valgrind.supp" --log-file="$log" \
      "$bin" "$@" >"$build/$name.out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 20 "$build/$name.out"
    grep -E -A12 'Invalid|uninitialised|definitely lost|indirectly lost' "$log" | head -n 60
  fi
  grep -E 'ERROR SUMMARY' "$log" | tail -n 1
done
echo "valgrind: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
