#!/usr/bin/env bash
# Pictures of each window for the README: starts the demo on a virtual screen (Xvfb with
# openbox), drives it as a user would with xdotool and saves each window into docs/screenshots/.
#   scripts/screenshots.sh [OUTPUT_DIRECTORY]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null &&
  command -v import >/dev/null || scripts/install-deps.sh
out=${1:-docs/screenshots}
mkdir -p "$out"

pids=()
number=$(mktemp)
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -f "$number"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q . "$number" && break; sleep 0.1; done
grep -q . "$number" || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$number")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

scripts/run-demo.sh --fresh >/dev/null 2>&1 &
pids+=($!)

# The id of the window titled exactly $1, once it is there.
window() { timeout 60 xdotool search --sync --name "^$1\$" | head -n 1; }
# One window into a small PNG (8-bit palette).
shoot() {
  local id=$1 file=$2
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  sleep 1  # the window manager's frame and the program's repaint settle; a picture, not a test
  import -window "$id" -colors 64 "PNG8:$out/$file"
  echo "screenshots: $out/$file"
}

main=$(window 'ORVEX: Main')
sleep 3  # the outbound scan fills the list
shoot "$main" main.png

# The node viewer of the list's second node (the uplink), its line clicked first.
xdotool windowactivate --sync "$main" mousemove --window "$main" 60 40 click 1
xdotool key --clearmodifiers v
shoot "$(window 'ORVEX: Outbound node viewer')" node-viewer.png
xdotool key --clearmodifiers Escape

# The nodelist browser with the uplink found.
xdotool windowactivate --sync "$main" mousemove --window "$main" 190 152 click 1
browser=$(window 'ORVEX: Nodelist browser')
xdotool windowactivate --sync "$browser" key --clearmodifiers ctrl+a
xdotool type --delay 20 '2:5020/2'
xdotool key --clearmodifiers Return
shoot "$browser" nodelist-browser.png
xdotool key --clearmodifiers Escape

# The first log window, following binkd.
pipe=$(window 'ORVEX: Pipe1')
xdotool windowmap "$pipe" windowactivate --sync "$pipe" >/dev/null 2>&1 || true
shoot "$pipe" log-window.png
