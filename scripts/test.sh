#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test. With ORVEX_FULL=1 it
# also runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh) and each fuzz target for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${ORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVEX_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
# Tests on a real X server run one at a time after the rest, so no other test's load bends
# their window manager's timing; one that still trips over a slow server start gets another run.
(cd "$build" && ctest --output-on-failure --timeout 300 -j "$(nproc)" -LE x11)
(cd "$build" && ctest --output-on-failure --timeout 300 -L x11 --repeat until-pass:3)
if [ -n "${ORVEX_FULL:-}" ]; then
  # Under the sanitizers the X11 tests are left out: the X libraries' own reads trip them.
  if [ -x scripts/sanitize.sh ]; then scripts/sanitize.sh -LE x11; fi
  if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh; fi
fi
echo "All tests passed."
