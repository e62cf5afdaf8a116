#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test; then the whole suite
# again built with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh), and
# each fuzz target for a bounded time (scripts/fuzz.sh). ORVEX_QUICK=1 stops after the first run.
# The Debian packages' test (label "install": a clean Debian root, the network) runs once, after
# the plain suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${ORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVEX_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
# Tests on a real X server run one at a time after the rest, so no other test's load bends
# their window manager's timing; one that still trips over a slow server start gets another run.
(cd "$build" && ctest --output-on-failure --timeout 300 -j "$(nproc)" -LE 'x11|install')
(cd "$build" && ctest --output-on-failure --timeout 300 -L x11 --repeat until-pass:3)
(cd "$build" && ctest --output-on-failure -L install)
if [ -z "${ORVEX_QUICK:-}" ]; then
  scripts/sanitize.sh -LE x11
  scripts/sanitize.sh -L x11 -j 1 --repeat until-pass:3
  scripts/fuzz.sh
fi
echo "All tests passed."
