#!/usr/bin/env bash
# Builds ORVEX and starts it on a demo system in ./demo (kept between runs; --fresh starts over).
# --tty: the terminal console (orvex-tty) in this terminal instead of the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
fresh=()
tty=0
for argument in "$@"; do
  case "$argument" in
    --fresh) fresh=(--fresh) ;;
    --tty) tty=1 ;;
    *) echo "usage: scripts/run-demo.sh [--fresh] [--tty]" >&2; exit 2 ;;
  esac
done
if [ $tty -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session (DISPLAY is unset): run the demo in this terminal with: scripts/run-demo.sh --tty"
  echo "or on a virtual screen (Xvfb with openbox) with: scripts/demo/headless.sh"
  exit 1
fi
if [ $tty -eq 1 ] && { [ ! -t 0 ] || [ ! -t 1 ]; }; then
  echo "scripts/run-demo.sh --tty runs the console in this terminal: start it from one" >&2
  exit 2
fi

# ORVEX_DEMO_BUILD_DIR: a build tree of this source to use instead of ./build. Only what the
# demo needs is built: orvex (or orvex-tty), the nodelist generator and orvexctl.
build=${ORVEX_DEMO_BUILD_DIR:-$root/build}
program=orvex
[ $tty -eq 1 ] && program=orvex-tty
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$program" make_demo_nodelist orvexctl
demo="$root/demo"
ORVEX_DEMO_NODELIST_TOOL="$build/tools/make_demo_nodelist" scripts/make-demo.sh "${fresh[@]}" "$demo"
if [ $tty -eq 1 ]; then
  exec scripts/demo/run.sh --tty "$build/src/orvex-tty" "$demo"
fi
exec scripts/demo/run.sh "$build/src/orvex" "$demo"
