#!/usr/bin/env bash
# Starts and stops a virtual X display (Xvfb) for Ravelin's window tests and its screenshots.
#
#   xvfb.sh start DIR               one Xvfb on a display nobody uses; its name goes to DIR/display
#   xvfb.sh stop DIR                end the Xvfb started into DIR
#   xvfb.sh run DIR COMMAND [ARG]   start, run COMMAND with DISPLAY set, stop; COMMAND's status
#
# The server picks a free display itself (-displayfd) and listens on its local socket only. DIR/pid
# records "PID PROGRAM", and stop ends exactly that process, by process id. Without Xvfb, start
# writes why to DIR/missing and succeeds, so that the tests needing a display skip.
#
# Environment: XVFB (the server, default: Xvfb on PATH), RAVELIN_XVFB_TIMEOUT (seconds to wait for
# the display, default 15), RAVELIN_XVFB_SCREEN (default 1024x768x24).
set -euo pipefail

readonly TIMEOUT=${RAVELIN_XVFB_TIMEOUT:-15}
readonly SCREEN=${RAVELIN_XVFB_SCREEN:-1024x768x24}
# shellcheck source=scripts/processes.sh
. "$(dirname "$0")/processes.sh"

usage() {
  sed -n '4,6s/^#   /usage: /p' "$0" >&2
  exit 2
}

stop_server() {
  [[ -s $DIR/pid ]] || {
    rm -f "$DIR/pid" "$DIR/display"
    echo "nothing running in $DIR"
    return 0
  }
  local pid prog
  read -r pid prog <"$DIR/pid"
  end_pids "$pid" "$prog"
  rm -f "$DIR/pid" "$DIR/display"
  echo "stopped Xvfb $pid started into $DIR"
}

start_server() {
  [[ -s $DIR/pid ]] && stop_server >/dev/null
  rm -f "$DIR/display" "$DIR/display.fd" "$DIR/missing"
  local xvfb
  if ! xvfb=$(command -v "${XVFB:-Xvfb}"); then
    echo "Xvfb not found (install the Debian package xvfb, or set XVFB)" | tee "$DIR/missing"
    return 0
  fi
  # Nothing of ctest's is inherited: a server holding the test's output open would keep the
  # fixture from ending.
  "$xvfb" -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp -noreset \
    3>"$DIR/display.fd" </dev/null >"$DIR/xvfb.log" 2>&1 &
  local pid=$!
  echo "$pid $xvfb" >"$DIR/pid"
  local deadline=$((SECONDS + TIMEOUT)) number=""
  until [[ $number =~ ^[0-9]+$ ]]; do
    if ! alive "$pid" "$xvfb"; then
      tail -n 20 "$DIR/xvfb.log" | sed 's/^/  | /' >&2
      rm -f "$DIR/pid"
      die "Xvfb exited during start"
    fi
    if ((SECONDS >= deadline)); then
      stop_server >/dev/null
      die "Xvfb did not open a display within $TIMEOUT s"
    fi
    sleep 0.05
    number=$(head -n 1 "$DIR/display.fd" 2>/dev/null || true)
  done
  echo ":$number" >"$DIR/display"
  rm -f "$DIR/display.fd"
  echo "Xvfb $pid on display :$number (log: $DIR/xvfb.log)"
}

(($# >= 2)) || usage
CMD=$1
DIR=$2
shift 2
mkdir -p "$DIR"
DIR=$(cd "$DIR" && pwd)
case $CMD in
start)
  (($# == 0)) || usage
  start_server
  ;;
stop)
  (($# == 0)) || usage
  stop_server
  ;;
run)
  (($# >= 1)) || usage
  start_server >/dev/null
  [[ -s $DIR/display ]] || die "$(cat "$DIR/missing" 2>/dev/null || echo "no display")"
  trap 'stop_server >/dev/null' EXIT
  status=0
  DISPLAY=$(cat "$DIR/display") "$@" || status=$?
  exit "$status"
  ;;
*) usage ;;
esac
