#!/usr/bin/env bash
# Runs ORVEX on a demo system that scripts/make-demo.sh made, with the two binkd (our node and
# its uplink) in the background. They are stopped by their process ids when ORVEX ends, and
# also on Ctrl-C. With --tty the program is the terminal console, which gets this terminal; the
# script's own messages then go to DEMO-DIR/demo.log, not over its screen.
#   scripts/demo/run.sh [--tty] ORVEX-PROGRAM DEMO-DIR
set -euo pipefail
tty=0
if [ "${1:-}" = --tty ]; then
  tty=1
  shift
fi
orvex=$(realpath "${1:?usage: run.sh ORVEX-PROGRAM DEMO-DIR}")
demo=$(cd "${2:?usage: run.sh ORVEX-PROGRAM DEMO-DIR}" && pwd)
binkd=$(command -v binkd || echo /usr/sbin/binkd)

# One run per demo directory: a second would take the first one's binkd for left-overs.
running=$demo/run.pid
other=$(cat "$running" 2>/dev/null) || true
if [ -n "$other" ] && tr '\0' ' ' < "/proc/$other/cmdline" 2>/dev/null | grep -q 'demo/run\.sh'; then
  echo "demo: already running in $demo (process $other); close its \"ORVEX: Main\" first" >&2
  exit 1
fi
echo $$ > "$running"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -f "$running"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Polls a command until it succeeds, for at most the given number of tenths of a second.
wait_for() { # TENTHS COMMAND...
  local tenths=$1
  shift
  until "$@"; do
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
  done
}

# A binkd of an earlier demo run that was not stopped (its terminal was killed, say) would hold
# the ports: the one whose pid-file is in this demo is stopped.
stop_stale() { # DIR
  local pid
  pid=$(cat "$1/binkd.pid" 2>/dev/null) || return 0
  [ -n "$pid" ] && [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$1" ] || return 0
  echo "demo: stopping binkd $pid left over from an earlier run"
  kill -TERM "$pid" 2>/dev/null || true
  wait_for 50 test ! -e "/proc/$pid" || true
}

listening() { # PORT: someone listens on it (from /proc, without connecting, which binkd would log)
  grep -qi ": *[0-9A-F]*:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp
}

port_of() { sed -n 's/^listen 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$1/binkd.cfg"; }

# Whether ORVEX has the log file open, i.e. its log window follows it.
following() { # PID FILE
  local fd
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

start_binkd() { # DIR NAME
  local port
  port=$(port_of "$1")
  (cd "$1" && exec "$binkd" binkd.cfg) >> "$1/console.txt" 2>&1 &
  pids+=($!)
  if ! wait_for 100 listening "$port"; then
    echo "demo: binkd of $2 does not listen on 127.0.0.1:$port; see $1/console.txt and the log" >&2
  fi
}

stop_stale "$demo/uplink"
stop_stale "$demo/binkd"

intro() {
  cat <<TEXT
ORVEX demo in $demo
  our node 2:5020/9999: binkd on 127.0.0.1:$(port_of "$demo/binkd"), log in "ORVEX: Pipe1"
  uplink   2:5020/2:    binkd on 127.0.0.1:$(port_of "$demo/uplink"), log in "ORVEX: Pipe2"
  2:5020/3 is in binkd's configuration but never answers.
Type into the command box of "ORVEX: Main" (below the list), then Enter:
  poll crash 2:5020/2
  send normal 2:5020/2 files/Hello-Uplink.TXT
Select a node's line and press v to open its items. ORVEX rescans the outbound every minute.
Closing "ORVEX: Main" ends the demo and stops both binkd.
TEXT
}

# ORVEX first: its log windows follow binkd's logs from their end, so binkd starts once they do.
if [ $tty -eq 1 ]; then
  # The text stays on the terminal's normal screen; the console draws on its own and gives this
  # one back when it ends. Started in the background without job control, a program reads
  # /dev/null unless told otherwise: the terminal is handed over explicitly.
  intro
  echo "In the terminal: Alt+minus (or Shift+Esc) opens a window's system menu, Exit ends the demo."
  exec 3<&0 4>&1
  exec >>"$demo/demo.log" 2>&1
  (cd "$demo" && exec "$orvex" <&3 >&4 3<&- 4>&-) &
else
  (cd "$demo" && exec "$orvex") &
fi
orvex_pid=$!
pids+=("$orvex_pid")
if ! wait_for 200 following "$orvex_pid" "$demo/logs/binkd.log" ||
   ! wait_for 50 following "$orvex_pid" "$demo/logs/uplink.log"; then
  kill -0 "$orvex_pid" 2>/dev/null || { wait "$orvex_pid" || exit $?; exit 0; }
  echo "demo: ORVEX does not follow binkd's logs yet; starting binkd anyway" >&2
fi
start_binkd "$demo/uplink" "the uplink 2:5020/2"
start_binkd "$demo/binkd" "our node 2:5020/9999"

[ $tty -eq 1 ] || intro

# Log windows open minimised; on a desktop without a task bar they could not be found, so the
# demo brings them up once (the system menu's "Show all" does the same), the main dialog last.
if [ $tty -eq 0 ] && [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  for title in 'ORVEX: Pipe1' 'ORVEX: Pipe2' 'ORVEX: Main'; do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || true
  done
fi

wait "$orvex_pid" || true
if [ $tty -eq 1 ]; then
  exec 1>&4 2>&1
  if [ -s "$demo/demo.log" ]; then echo "demo: messages of this run are in $demo/demo.log"; fi
fi
