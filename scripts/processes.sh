# Sourced by the scripts that start and stop helper processes (scripts/direwolf.sh and
# scripts/xvfb.sh): they record what they start, by process id, and end exactly that.

# The script's one line of complaint, and its end.
die() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# True while pid runs the program we started (a recycled pid, or a zombie, does not count).
alive() { # pid program
  local pid=$1 want=$2 state argv0
  [[ -r /proc/$pid/stat && -r /proc/$pid/cmdline ]] || return 1
  state=$(sed -E 's/^.*\) (.).*$/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
  [[ $state != Z && $state != X ]] || return 1
  # The process may end between the tests: the redirection's own error is silenced too.
  argv0=$({ tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | head -n 1) || return 1
  [[ ${argv0##*/} == "${want##*/}" ]]
}

end_pids() { # pid program, as pairs: TERM first, KILL for whatever outlives a grace period
  local -a pids=() progs=()
  while (($# >= 2)); do
    if alive "$1" "$2"; then
      kill -TERM "$1" 2>/dev/null || true
      pids+=("$1")
      progs+=("$2")
    fi
    shift 2
  done
  local i deadline=$((SECONDS + 5)) left
  while :; do
    left=0
    for i in "${!pids[@]}"; do
      alive "${pids[$i]}" "${progs[$i]}" && left=1
    done
    ((left)) || return 0
    ((SECONDS < deadline)) || break
    sleep 0.05
  done
  for i in "${!pids[@]}"; do
    if alive "${pids[$i]}" "${progs[$i]}"; then kill -KILL "${pids[$i]}" 2>/dev/null || true; fi
  done
}
