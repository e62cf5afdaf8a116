#!/usr/bin/env bash
# Runs the demo on a virtual screen, for a machine without a graphical session: Xvfb with the
# openbox window manager, both stopped by their process ids when the demo ends. Says how to
# photograph the screen and how to queue a poll from another terminal.
#   scripts/demo/headless.sh [--fresh]
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v Xvfb >/dev/null && command -v openbox >/dev/null || scripts/install-deps.sh

pids=()
number=$(mktemp)
# The demo first (it stops its own programs), then the window manager, then the server.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -f "$number"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Xvfb picks a free display number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q . "$number" && break; sleep 0.1; done
grep -q . "$number" || { echo "headless: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$number")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)

build=${ORVEX_DEMO_BUILD_DIR:-$(pwd)/build}
cat <<TEXT
Virtual screen $DISPLAY (1280x800). From another terminal:
  look at it:     DISPLAY=$DISPLAY import -window root demo.png
  queue a poll:   (cd demo && $build/tools/orvexctl/orvexctl run 'poll crash 2:5020/2')
TEXT
# In the background, so that a signal to this script is handled at once.
scripts/run-demo.sh "$@" &
pids+=($!)
status=0
wait "${pids[-1]}" || status=$?
exit "$status"
