#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz) and runs each from a copy of its seed corpus
# for a bounded time. Fails when any target crashes, leaks, hangs or breaks one of its checks;
# prints one summary line per target, and for a failure the end of its log and the input that
# caused it (kept in <build>/fuzz-artifacts/).
#
#   scripts/fuzz.sh                      every target, ORVEX_FUZZ_SECONDS (45) each
#   scripts/fuzz.sh fuzz_outbound        only the targets named
#   build-fuzz/fuzz/fuzz_outbound FILE   replays one input
#
# The mutations follow a fixed seed (ORVEX_FUZZ_SEED, default 1), so a run that fails fails the
# same way on the next machine; ORVEX_FUZZ_SEED=0 draws a new seed each run, for exploring.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ORVEX_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${ORVEX_FUZZ_SECONDS:-45}
seed=${ORVEX_FUZZ_SEED:-1}
jobs=${ORVEX_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_FUZZ=ON -DORVEX_BENCH=OFF -DORVEX_SANITIZE=OFF >/dev/null
cmake --build "$build" --target orvex_fuzzers -j "$jobs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzz/fuzzers.txt"
fi

# The targets write their files below TMPDIR: memory when there is some, as they fsync.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/orvex-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts=$root/$build/fuzz-artifacts
mkdir -p "$artifacts"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

failed=0
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  if [ ! -x "$binary" ]; then
    printf '%-16s FAILED  no such target\n' "$target"
    failed=1
    continue
  fi
  run=$work/$target
  mkdir -p "$run/corpus" "$run/tmp"
  seeds=$root/fuzz/corpus/$target
  [ -d "$seeds" ] && cp -r "$seeds/." "$run/corpus/"
  seedCount=$(find "$run/corpus" -type f | wc -l)
  options=(-max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$run/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  start=$SECONDS
  status=0
  TMPDIR=$run/tmp "$binary" "${options[@]}" "$run/corpus" > "$run/log" 2>&1 || status=$?
  elapsed=$((SECONDS - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -n 1)
  coverage=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$run/log" | tail -n 1)
  corpus=$(find "$run/corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    printf '%-16s ok      %4d s %10s runs  cov %-5s corpus %s -> %s\n' "$target" "$elapsed" "${runs:-?}" \
      "${coverage:-?}" "$seedCount" "$corpus"
  else
    failed=1
    kind=$(grep -o -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-zA-Z-]+|runtime error|property broken|timeout' \
      "$run/log" || true)
    printf '%-16s FAILED  %4d s  %s\n' "$target" "$elapsed" "${kind:-exit status $status}"
    tail -n 60 "$run/log" | sed 's/^/    /'
    for input in "$run"/crash-* "$run"/leak-* "$run"/timeout-* "$run"/oom-*; do
      [ -f "$input" ] || continue
      cp "$input" "$artifacts/$target-$(basename "$input")"
      echo "    input kept: $build/fuzz-artifacts/$target-$(basename "$input") (replay: $binary FILE)"
    done
  fi
done
exit "$failed"
