#!/usr/bin/env bash
# Text captures of each window of the terminal console for the README: runs the demo in a
# terminal (scripts/demo/run.sh --tty, both binkd on ports of their own) inside a tmux server of
# this script's own, drives it with keys as a user would (send-keys) and cuts each window out of
# the screen tmux keeps (capture-pane). Writes main.txt, node-viewer.txt, nodelist-browser.txt
# and log-window.txt into the output directory; with the default one, the README's blocks
# between <!-- capture:NAME --> and <!-- /capture --> are refreshed too.
#   scripts/tty-captures.sh [OUTPUT_DIRECTORY]
# Environment: ORVEX_BUILD_DIR, the build tree to use (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
export LC_ALL=C.UTF-8 # the cutting below counts characters, not bytes
command -v tmux >/dev/null && command -v binkd >/dev/null || scripts/install-deps.sh
default_out=docs/captures
out=${1:-$default_out}
mkdir -p "$out"
build=${ORVEX_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvex-tty make_demo_nodelist >/dev/null

# The demo lives at a fixed place, so that the paths the windows show stay the same from one
# run to the next (one run at a time).
work=${TMPDIR:-/tmp}/orvex-tty-captures
exec 9>"$work.lock"
flock -n 9 || { echo "tty-captures: another run is going on ($work.lock)" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
socket=orvex-captures-$$
tmux() { command tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  # Closing the pane ends run.sh (SIGHUP), which stops the console and both binkd.
  tmux kill-server 2>/dev/null || true

  for _ in $(seq 50); do
    [ -e "$work/demo/run.pid" ] || break
    sleep 0.1
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A loopback port nobody listens on (from /proc, without connecting).
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    grep -qi ": *[0-9A-F]*:$(printf '%04X' "$port") " /proc/net/tcp || { echo "$port"; return; }
  done
}
ORVEX_DEMO_PORT=$(free_port) ORVEX_DEMO_UPLINK_PORT=$(free_port) ORVEX_DEMO_SILENT_PORT=$(free_port) \
  ORVEX_DEMO_NODELIST_TOOL="$build/tools/make_demo_nodelist" scripts/make-demo.sh "$work/demo" >/dev/null
demo=$work/demo

tmux new-session -d -x 120 -y 40 -c "$demo" "$root/scripts/demo/run.sh --tty $build/src/orvex-tty $demo"

screen() { tmux capture-pane -p -t 0; }
keys() { tmux send-keys -t 0 "$@"; }
# Waits until the screen shows the text (up to 30 s).
shows() {

  for _ in $(seq 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "tty-captures: the screen never showed \"$1\":" >&2
  screen >&2
  exit 1
}
# Waits until the screen stops changing: the pictures show a settled console, not a test.
settled() {
  local before now
  before=$(screen)
  for _ in $(seq 50); do
    sleep 0.3
    now=$(screen)
    [ "$now" = "$before" ] && return 0
    before=$now
  done
}
cursor_line() { screen | sed -n "$(($(tmux display-message -p -t 0 '#{cursor_y}') + 1))p"; }
# Whether the cursor stands on the text: the focused control shows it.
cursor_on() { # TEXT
  local line before x
  line=$(cursor_line)
  [[ $line == *"$1"* ]] || return 1
  before=${line%%"$1"*}
  x=$(tmux display-message -p -t 0 '#{cursor_x}')
  [ "$x" -ge $((${#before} - 1)) ] && [ "$x" -le $((${#before} + ${#1})) ]
}

# The window whose title bar holds TITLE, cut out of the screen: from its title bar down to its
# bottom border, from its left border to its right one; trailing blanks dropped.
cut_window() { # TITLE FILE
  local title=$1 file=$2 rows r t=-1 left width bottom=-1 before rest
  mapfile -t rows < <(screen)
  for r in "${!rows[@]}"; do
    if [[ ${rows[r]} == *"[≡]"*"$title"* ]]; then t=$r; break; fi
  done
  [ "$t" -ge 0 ] || { echo "tty-captures: no window \"$title\" on the screen" >&2; exit 1; }
  before=${rows[t]%%"$title"*}
  before=${before%"[≡]"*}
  left=${#before}
  for ((r = t + 1; r < ${#rows[@]}; r++)); do
    if [ "${rows[r]:left:1}" = "└" ]; then bottom=$r; break; fi
  done
  [ "$bottom" -ge 0 ] || { echo "tty-captures: \"$title\" has no bottom border on the screen" >&2; exit 1; }
  rest=${rows[bottom]:left}
  rest=${rest%%"┘"*}
  width=$((${#rest} + 1))
  for ((r = t; r <= bottom; r++)); do
    local piece=${rows[r]:left:width}
    printf '%s\n' "${piece%"${piece##*[! ]}"}"
  done >"$file"
  echo "tty-captures: $file"
}

# The main dialog once binkd's first session (our bundles to the uplink) is over.
shows "ORVEX: Main"
for _ in $(seq 300); do
  grep -q 'done (to 2:5020/2@fidonet' "$demo/logs/binkd.log" 2>/dev/null && break
  sleep 0.1
done
settled
cut_window "ORVEX: Main" "$out/main.txt"

# The node viewer of 2:5020/1 with its first item selected. The focus goes into the outbound
# list (Tab until the cursor is on a node's line), down to the node, then v.
for _ in $(seq 6); do
  cursor_line | grep -qE '│ [0-9]+:[0-9]+/[0-9]' && break
  keys Tab
  sleep 0.2
done
for _ in $(seq 20); do
  cursor_line | grep -qF '2:5020/1 ' && break
  keys Down
  sleep 0.1
done
keys v
shows "ORVEX: Outbound node viewer"
for _ in $(seq 8); do
  { cursor_on 139c0001.cut || cursor_on release.zip || cursor_on nodediff.a25; } && break
  keys Tab
  sleep 0.2
done
keys Home
settled
cut_window "ORVEX: Outbound node viewer" "$out/node-viewer.txt"
keys M-c
settled

# The nodelist browser on the node selected in the list (2:5020/1): its button, from the
# buttons' row (Tab from the list).
keys Tab
sleep 0.2
keys M-n
shows "ORVEX: Nodelist browser"
shows "Sysop : "
settled
cut_window "ORVEX: Nodelist browser" "$out/nodelist-browser.txt"
keys M-c
settled

# The first log window, following binkd, brought up from the system menu's list of windows
# (Move, Minimize, Main dialog ..., Pipe1, ...).
keys M--
shows "Pipe1           │"
keys Down Down Down Enter
shows "[Connection]"
settled
cut_window "ORVEX: Pipe1" "$out/log-window.txt"

# The README's blocks, when the captures went to their usual place.
if [ "$out" = "$default_out" ]; then
  for name in main node-viewer nodelist-browser log-window; do
    awk -v name="$name" -v file="$out/$name.txt" '
      $0 == "<!-- capture:" name " -->" {
        print; print "```text"
        while ((getline line < file) > 0) print line
        print "```"; skipping = 1; next
      }
      skipping && $0 == "<!-- /capture -->" { skipping = 0 }
      !skipping { print }' README.md >"$work/README.md"
    cat "$work/README.md" >README.md
  done
  echo "tty-captures: README.md"
fi

# Exit from the main dialog's system menu (the log window's lists the main dialog first).
keys M--
shows "Main dialog ..."
keys Down Down Enter
settled
keys M--
shows "Exit"
keys x
