#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan and runs
# the whole test suite there. Any report fails the run: UBSan halts at its first finding, ASan
# at every memory error, LeakSanitizer at exit on leaks not listed in tests/support/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ORVEX_ASAN_BUILD_DIR:-build-asan}
jobs=${ORVEX_JOBS:-$(nproc)}

# Also set while building: test discovery runs the test programs.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=ON \
  -DORVEX_BENCH=OFF -DORVEX_FUZZ=OFF ${ORVEX_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
