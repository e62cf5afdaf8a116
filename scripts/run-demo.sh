#!/usr/bin/env bash
# Builds ORVEX and starts it on a demo system in ./demo (kept between runs; --fresh starts over).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session (DISPLAY is unset): run the demo on a virtual screen (Xvfb with openbox) with: scripts/demo/headless.sh"
  exit 1
fi
fresh=()
case "${1:-}" in
  --fresh) fresh=(--fresh) ;;
  "") ;;
  *) echo "usage: scripts/run-demo.sh [--fresh]" >&2; exit 2 ;;
esac

# ORVEX_DEMO_BUILD_DIR: a build tree of this source to use instead of ./build. Only what the
# demo needs is built: orvex, the nodelist generator and orvexctl.
build=${ORVEX_DEMO_BUILD_DIR:-$root/build}
scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvex make_demo_nodelist orvexctl
demo="$root/demo"
ORVEX_DEMO_NODELIST_TOOL="$build/tools/make_demo_nodelist" scripts/make-demo.sh "${fresh[@]}" "$demo"
exec scripts/demo/run.sh "$build/src/orvex" "$demo"
