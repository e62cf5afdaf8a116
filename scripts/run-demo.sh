#!/usr/bin/env bash
# Builds ORVEX and starts it on a demo system in ./demo (kept between runs; --fresh starts over).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical session (DISPLAY is unset): run the demo under Xvfb with: xvfb-run -a -s '-screen 0 1280x800x24' scripts/run-demo.sh"
  exit 1
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orvex
demo="$root/demo"
if [ "${1:-}" = "--fresh" ]; then rm -rf "$demo"; fi
scripts/make-demo.sh "$demo"
cd "$demo"
exec "$root/build/src/orvex"
