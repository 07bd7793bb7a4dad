#!/usr/bin/env bash
# First run on a fresh Debian machine: installs what Ravelin needs, builds it, starts two local
# Dire Wolf stations that hear each other over a simulated radio channel, and runs the station
# tool on them: `ravelin listen --echo` on station A, `ravelin monitor` on station B, and a
# scripted `ravelin connect` session from B to A. Prints the transcript, stops everything it
# started (by pid), and fails unless the connected text went both ways.
#
# Environment: RAVELIN_BUILD_DIR (default: build/ci, shared with scripts/test-all.sh),
# RAVELIN_JOBS (parallel build jobs, default: all processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RAVELIN_BUILD_DIR:-$root/build/ci}"
jobs="${RAVELIN_JOBS:-$(nproc)}"
dw="$root/scripts/direwolf.sh"
call_a=N0CALL-1
call_b=N0CALL-2

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELIN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target ravelin_tool ravelin_audio_relay >/dev/null
ravelin="$build/tools/ravelin"
export RAVELIN_AUDIO_RELAY="$build/tests/e2e/ravelin_audio_relay"

# Whatever happens from here on (failure, Ctrl-C), what we started is stopped by its pid.
run="$(mktemp -d "${TMPDIR:-/tmp}/ravelin-quickstart.XXXXXX")"
stations=()
cleanup() {
  local pid
  for pid in "${stations[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${stations[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$dw" stop "$run" >/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "quickstart: $*" >&2
  for log in "$run"/engine-*.log; do
    [[ -e $log ]] || continue
    echo "last lines of $log:" >&2
    tail -n 15 "$log" | sed 's/^/  | /' >&2
  done
  exit 1
}

# Waits up to SECONDS for a line matching PATTERN in FILE.
wait_for() { # file pattern seconds
  local deadline=$((SECONDS + $3))
  until grep -q -- "$2" "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

mapfile -t ports < <("$dw" free-ports 2)
port_a=${ports[0]}
port_b=${ports[1]}
"$dw" start-pair "$run" "$port_a" "$port_b" "$call_a" "$call_b"

"$ravelin" listen "$call_a" --echo --port "$port_a" >"$run/listen.txt" 2>&1 &
stations+=($!)
listen_pid=$!
"$ravelin" monitor --port "$port_b" >"$run/monitor.txt" 2>&1 &
stations+=($!)
monitor_pid=$!
wait_for "$run/listen.txt" "listening as $call_a" 15 || fail "ravelin listen did not register $call_a"
wait_for "$run/monitor.txt" "monitoring" 15 || fail "ravelin monitor did not start"

# The scripted session: two lines, then end of input. --linger keeps the session open until the
# echoes have stopped arriving; the connect at 1200 baud takes a few seconds of its own.
connect_status=0
printf 'Hello from %s\nRavelin quick start\n' "$call_b" |
  timeout 90 "$ravelin" connect "$call_b" "$call_a" --port "$port_b" --linger 6 \
    >"$run/connect.txt" 2>&1 || connect_status=$?

# The listener reports the end of the session once the disconnect has crossed the channel.
wait_for "$run/listen.txt" "$call_b disconnected" 20 || true
kill -TERM "$listen_pid" "$monitor_pid" 2>/dev/null || true
listen_status=0
monitor_status=0
wait "$listen_pid" || listen_status=$?
wait "$monitor_pid" || monitor_status=$?
stations=()

echo
echo "=== station A ($call_a, engine port $port_a): ravelin listen $call_a --echo"
cat "$run/listen.txt"
echo
echo "=== station B ($call_b, engine port $port_b): ravelin connect $call_b $call_a"
echo "    typed: 'Hello from $call_b', 'Ravelin quick start', then end of input"
cat "$run/connect.txt"
echo
echo "=== station B: ravelin monitor"
cat "$run/monitor.txt"
echo

((connect_status == 0)) || fail "ravelin connect ended with status $connect_status"
((listen_status == 0)) || fail "ravelin listen ended with status $listen_status"
((monitor_status == 0)) || fail "ravelin monitor ended with status $monitor_status"
grep -q "^$call_b> Hello from $call_b\$" "$run/listen.txt" ||
  fail "station A did not receive the text from station B"
grep -q "^$call_a> Hello from $call_b\$" "$run/connect.txt" ||
  fail "station B did not receive the text back from station A"
echo "quickstart: done; the connected text went both ways, and everything started is stopped."
