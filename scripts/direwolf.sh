#!/usr/bin/env bash
# Starts and stops real Dire Wolf engines on loopback for Ravelin's end-to-end tests and for trying
# the station by hand.
#
#   direwolf.sh start-idle DIR PORT [MYCALL]                 one engine that never hears anything
#   direwolf.sh start-pair DIR PORT_A PORT_B [CALL_A CALL_B] two engines that hear each other
#   direwolf.sh stop DIR                                     end everything started into DIR
#   direwolf.sh status DIR                                   what runs, and which ports listen
#   direwolf.sh free-ports COUNT                             COUNT TCP ports nothing listens on
#
# A PORT of "auto" takes a free one. Configurations, logs and named pipes go to DIR; DIR/ports
# lists the engines started, one "PORT MYCALL" line each, in the order of the arguments. DIR/pids
# records every process started, one "PID PROGRAM ROLE" line each, and stop ends exactly those, by
# process id. A start into a DIR whose processes still run stops them first.
#
# Environment: DIREWOLF (the engine, default: direwolf on PATH), RAVELIN_AUDIO_RELAY (the relay that
# start-pair needs, default: ravelin_audio_relay on PATH), RAVELIN_DW_TIMEOUT (seconds to wait for an
# engine's port, default 15).
set -euo pipefail

readonly PROG=${0##*/}
readonly TIMEOUT=${RAVELIN_DW_TIMEOUT:-15}
# shellcheck source=scripts/processes.sh
. "$(dirname "$0")/processes.sh"

usage() {
  sed -n '5,9s/^#   /usage: /p' "$0" >&2
  exit 2
}

# Processes started by this invocation; ended again if the start fails halfway.
STARTED=()

record() { # pid program role
  echo "$1 $2 $3" >>"$DIR/pids"
  STARTED+=("$1")
}

# True when something listens on the TCP port (IPv4 or IPv6). Reads the kernel's socket tables
# instead of connecting: every probe connection would take one of the engine's few client slots
# and leave noise in its log.
listening() { # port
  local hex table tables=()
  hex=$(printf ':%04X' "$1")
  # A kernel without IPv6 has no tcp6 table, and some awks stop at a file they cannot open.
  for table in /proc/net/tcp /proc/net/tcp6; do [[ -r $table ]] && tables+=("$table"); done
  awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
    "${tables[@]}"
}

undo_start() {
  local -a args=()
  local pid prog
  for pid in "${STARTED[@]}"; do
    prog=$(awk -v p="$pid" '$1 == p { print $2 }' "$DIR/pids")
    args+=("$pid" "$prog")
  done
  ((${#args[@]})) && end_pids "${args[@]}"
  local tmp="$DIR/pids.tmp"
  awk -v drop=" ${STARTED[*]} " 'index(drop, " " $1 " ") == 0' "$DIR/pids" >"$tmp" && mv "$tmp" "$DIR/pids"
  STARTED=()
}

check_port() { # port
  # Dire Wolf refuses the privileged ports and quietly takes 8000 instead.
  if ! [[ $1 =~ ^[0-9]+$ ]] || (($1 < 1024 || $1 > 65535)); then
    die "not a TCP port from 1024 to 65535: $1"
  fi
  ! listening "$1" || die "port $1 is already in use"
}

# The ports to start on, "auto" replaced by free ones, into PORTS.
pick_ports() { # port...
  local -a free
  mapfile -t free < <(free_ports "$#")
  PORTS=()
  local port i=0
  for port in "$@"; do
    if [[ $port == auto ]]; then port=${free[$i]}; fi
    i=$((i + 1))
    check_port "$port"
    PORTS+=("$port")
  done
  [[ ${PORTS[0]} != "${PORTS[1]:-}" ]] || die "the two stations need different ports"
}

# Processes of an earlier start into the same DIR would hold its pipes and confuse its records.
begin_start() {
  if [[ -s $DIR/pids ]]; then
    echo "$PROG: stopping what an earlier start left running in $DIR" >&2
    stop_all >/dev/null
  fi
  # Configurations, pipes and logs of earlier starts: each start may pick other ports.
  rm -rf "$DIR/ports" "$DIR"/engine-* "$DIR"/relay-* "$DIR"/home-*
}

find_direwolf() {
  DW=${DIREWOLF:-direwolf}
  DW=$(command -v "$DW") || die "Dire Wolf not found (install the Debian package direwolf, or set DIREWOLF)"
}

find_relay() {
  RELAY=${RAVELIN_AUDIO_RELAY:-ravelin_audio_relay}
  RELAY=$(command -v "$RELAY") ||
    die "audio relay not found: build the target ravelin_audio_relay and set RAVELIN_AUDIO_RELAY to its path"
}

# Writes the engine's configuration. Output device: "null" (ALSA's discard device) for an idle
# engine, the pipe-backed PCM of its .asoundrc for a station of a pair.
write_config() { # port mycall output extra-lines...
  local port=$1 call=$2 output=$3
  shift 3
  {
    echo "ADEVICE stdin $output"
    echo "ARATE 22050"
    echo "ACHANNELS 1"
    echo "CHANNEL 0"
    echo "MYCALL $call"
    echo "MODEM 1200"
    echo "AGWPORT $port"
    echo "KISSPORT 0"
    printf '%s\n' "$@"
  } >"$DIR/engine-$port.conf"
}

# Starts the engine with HOME set to its own folder, so that only our .asoundrc applies. Standard
# input is a named pipe opened read-write: the open never waits for a writer, and with nothing
# written the engine sleeps on it (ADEVICE null would instead spin a core).
launch_engine() { # port
  local port=$1
  local home="$DIR/home-$port"
  mkdir -p "$home"
  [[ -p $DIR/engine-$port.in ]] || mkfifo "$DIR/engine-$port.in"
  HOME=$home "$DW" -c "$DIR/engine-$port.conf" -t 0 - 0<>"$DIR/engine-$port.in" \
    >"$DIR/engine-$port.log" 2>&1 &
  record $! "$DW" "engine:$port"
}

wait_ready() { # port...
  local port pid deadline=$((SECONDS + TIMEOUT))
  for port in "$@"; do
    pid=$(awk -v r="engine:$port" '$3 == r { p = $1 } END { print p }' "$DIR/pids")
    until listening "$port"; do
      if ! alive "$pid" "$DW"; then
        fail_engine "$port" "the engine on port $port exited during start"
      fi
      if ((SECONDS >= deadline)); then
        fail_engine "$port" "the engine on port $port did not listen within $TIMEOUT s"
      fi
      sleep 0.05
    done
  done
}

fail_engine() { # port message
  {
    echo "$PROG: $2; last lines of $DIR/engine-$1.log:"
    tail -n 20 "$DIR/engine-$1.log" 2>/dev/null | sed 's/^/  | /'
  } >&2
  undo_start
  exit 1
}

start_idle() { # port [mycall]
  local port call=${2:-N0CALL-1}
  begin_start
  pick_ports "$1"
  port=${PORTS[0]}
  find_direwolf
  # Short acknowledgement timer and few retries: a connect to an absent station gives up after
  # about four seconds, which keeps retry-out tests quick.
  write_config "$port" "$call" null "FRACK 1" "RETRY 2"
  launch_engine "$port"
  wait_ready "$port"
  echo "$port $call" >"$DIR/ports"
  echo "idle engine $call listening on port $port (log: $DIR/engine-$port.log)"
}

# Each station transmits into an ALSA `file` PCM (slave: the discard device) that writes raw
# samples into a named pipe; one relay per direction carries them to the other station's input.
start_pair() { # port_a port_b [call_a call_b]
  local a b call_a=${3:-N0CALL-1} call_b=${4:-N0CALL-2}
  begin_start
  pick_ports "$1" "$2"
  a=${PORTS[0]} b=${PORTS[1]}
  find_direwolf
  find_relay
  local port
  for port in "$a" "$b"; do
    mkdir -p "$DIR/home-$port"
    [[ -p $DIR/engine-$port.in ]] || mkfifo "$DIR/engine-$port.in"
    [[ -p $DIR/engine-$port.out ]] || mkfifo "$DIR/engine-$port.out"
    cat >"$DIR/home-$port/.asoundrc" <<EOF
pcm.ravelin_air {
  type file
  slave.pcm null
  file "$DIR/engine-$port.out"
  format raw
}
EOF
  done
  # Relays first: they hold both pipes open, so the engines' opens never wait.
  "$RELAY" "$DIR/engine-$a.out" "$DIR/engine-$b.in" >"$DIR/relay-$a-$b.log" 2>&1 &
  record $! "$RELAY" "relay:$a->$b"
  "$RELAY" "$DIR/engine-$b.out" "$DIR/engine-$a.in" >"$DIR/relay-$b-$a.log" 2>&1 &
  record $! "$RELAY" "relay:$b->$a"
  # The round trip of a frame and its answer takes over a second at 1200 baud, so the
  # acknowledgement timer must be longer than that or every connect starts with needless retries.
  write_config "$a" "$call_a" ravelin_air "FRACK 3" "RETRY 5"
  write_config "$b" "$call_b" ravelin_air "FRACK 3" "RETRY 5"
  launch_engine "$a"
  launch_engine "$b"
  wait_ready "$a" "$b"
  printf '%s %s\n' "$a" "$call_a" "$b" "$call_b" >"$DIR/ports"
  echo "station $call_a on port $a and station $call_b on port $b hear each other (logs: $DIR/engine-$a.log, $DIR/engine-$b.log)"
}

stop_all() {
  if [[ ! -s $DIR/pids ]]; then
    rm -f "$DIR/pids"
    echo "nothing running in $DIR"
    return 0
  fi
  local -a args=()
  local pid prog role
  while read -r pid prog role; do
    [[ -n $pid ]] && args+=("$pid" "$prog")
  done <"$DIR/pids"
  ((${#args[@]})) && end_pids "${args[@]}"
  rm -f "$DIR/pids" "$DIR/ports"
  echo "stopped $((${#args[@]} / 2)) processes started into $DIR"
}

status_all() {
  if [[ ! -s $DIR/pids ]]; then
    echo "nothing running in $DIR"
    return 1
  fi
  local pid prog role ok=0 state port
  while read -r pid prog role; do
    [[ -n $pid ]] || continue
    if alive "$pid" "$prog"; then state=running; else state=gone ok=1; fi
    if [[ $role == engine:* ]]; then
      port=${role#engine:}
      if listening "$port"; then state+=", port $port listening"; else state+=", port $port closed" ok=1; fi
    fi
    printf '%-8s %-16s %s\n' "$pid" "$role" "$state"
  done <"$DIR/pids"
  return $ok
}

# Ports below the kernel's ephemeral range, from a random start, so that two runs side by side
# (or a client's outgoing connection) rarely pick the same one.
free_ports() { # count
  [[ $1 =~ ^[1-9][0-9]?$ ]] || die "not a port count: $1"
  local want=$1 port=$((20000 + RANDOM % 10000)) tries=0
  while ((want > 0 && tries < 2000)); do
    if ! listening "$port"; then
      echo "$port"
      want=$((want - 1))
    fi
    port=$((port + 1))
    tries=$((tries + 1))
  done
  ((want == 0)) || die "no free TCP port found"
}

if [[ ${1:-} == free-ports ]]; then
  (($# == 2)) || usage
  free_ports "$2"
  exit 0
fi
(($# >= 2)) || usage
CMD=$1
DIR=$2
shift 2
case $CMD in
start-idle)
  (($# >= 1 && $# <= 2)) || usage
  mkdir -p "$DIR"
  DIR=$(cd "$DIR" && pwd)
  start_idle "$@"
  ;;
start-pair)
  (($# == 2 || $# == 4)) || usage
  mkdir -p "$DIR"
  DIR=$(cd "$DIR" && pwd)
  start_pair "$@"
  ;;
stop)
  (($# == 0)) || usage
  [[ -d $DIR ]] || {
    echo "nothing running in $DIR"
    exit 0
  }
  stop_all
  ;;
status)
  (($# == 0)) || usage
  [[ -d $DIR ]] || {
    echo "nothing running in $DIR"
    exit 1
  }
  status_all
  ;;
*) usage ;;
esac
