#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every benchmark program and prints one table (Markdown):
# each measurement beside the one it is compared with, both from the same run, and their ratio.
# Every benchmark runs three times and the median counts, which steadies the numbers on a busy
# machine. Arguments go to every benchmark program after these (--benchmark_repetitions=5, ...).
# ORVEX_BENCH_BUILD_DIR names the build directory (default build-release); ORVEX_BENCH_RESULTS
# names a directory that keeps each program's JSON output and log (default: a temporary one);
# ORVEX_BENCH_PROGRAMS names the programs to run (default: every one, bench_startup_tty included).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${ORVEX_BENCH_BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BENCH=ON >/dev/null
targets=()
for source in bench/bench_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
# The start-up benchmark built on the terminal back end.
targets+=(bench_startup_tty)
if [ -n "${ORVEX_BENCH_PROGRAMS:-}" ]; then
  read -r -a targets <<<"$ORVEX_BENCH_PROGRAMS"
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

if [ -n "${ORVEX_BENCH_RESULTS:-}" ]; then
  results=$ORVEX_BENCH_RESULTS
  mkdir -p "$results"
else
  results=$(mktemp -d)
  trap 'rm -rf "$results"' EXIT
fi
for target in "${targets[@]}"; do
  echo "running $target ..." >&2
  if ! "$build/bench/$target" --benchmark_out="$results/$target.json" --benchmark_out_format=json \
      --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@" \
      >"$results/$target.log" 2>&1; then
    cat "$results/$target.log" >&2
    exit 1
  fi
done

# Google Benchmark's JSON holds one key per line; that is all this reader relies on.
awk '
function seconds(value, unit) {
  if (unit == "ns") return value / 1e9
  if (unit == "us") return value / 1e6
  if (unit == "ms") return value / 1e3
  return value
}
function shown(s) {
  if (s < 1e-6) return sprintf("%.3g ns", s * 1e9)
  if (s < 1e-3) return sprintf("%.3g µs", s * 1e6)
  if (s < 1) return sprintf("%.3g ms", s * 1e3)
  return sprintf("%.3g s", s)
}
function rate(name) {
  if (!(name in perSecond)) return ""
  r = perSecond[name] + 0
  return r >= 1e6 ? sprintf(" (%.3gM lines/s)", r / 1e6) : sprintf(" (%.3gk lines/s)", r / 1e3)
}
# The name without the options Google Benchmark appends to it.
function plain(name) {
  gsub(/\/(min_time:[0-9.]+|manual_time|process_time|real_time|iterations:[0-9]+|repeats:[0-9]+)/, "", name)
  return name
}
# A run of its own, or the median of repeated runs; the other aggregates are left out.
function keep() {
  if (aggregate != "" && aggregate != "median") name = ""
  sub(/_median$/, "", name)
  if (name != "" && !failed) {
    time[name] = seconds(realTime + 0, unit)
    if (itemsPerSecond != "") perSecond[name] = itemsPerSecond
    for (c in counter) counters[name, c] = counter[c]
  }
  name = ""; failed = 0; itemsPerSecond = ""; aggregate = ""
  delete counter
}
# A counter of a benchmark as a table cell: milliseconds or bytes, by the counter name.
function counted(name, c) {
  if (!((name, c) in counters)) return ""
  v = counters[name, c] + 0
  if (c ~ /_ms$/) return sprintf("%.3g ms", v)
  if (v >= 1e6) return sprintf("%.3g MB", v / 1e6)
  return sprintf("%.3g bytes", v)
}
/"date":/ && date == "" { date = $2; gsub(/[",]/, "", date) }
/"num_cpus":/ && cpus == "" { cpus = $2; gsub(/,/, "", cpus) }
/"mhz_per_cpu":/ && mhz == "" { mhz = $2; gsub(/,/, "", mhz) }
/"load_avg":/ && load == "" { load = $0; sub(/.*\[/, "", load); sub(/,.*/, "", load) }
/"name":/ { keep(); name = $0; sub(/^[^:]*: *"/, "", name); sub(/",?$/, "", name); name = plain(name) }
/"aggregate_name":/ { aggregate = $2; gsub(/[",]/, "", aggregate) }
/"real_time":/ { realTime = $2; gsub(/,/, "", realTime) }
/"time_unit":/ { unit = $2; gsub(/[",]/, "", unit) }
/"items_per_second":/ { itemsPerSecond = $2; gsub(/,/, "", itemsPerSecond) }
/"(longest_pass_cpu_ms|longest_answer_ms|bytes|bytes_per_row|resident_bytes|peak_resident_bytes)":/ {
  c = $1; gsub(/[":]/, "", c); v = $2; gsub(/,/, "", v); counter[c] = v
}
/"error_occurred": true/ { failed = 1 }
END {
  keep()
  n = 0
  row[++n] = "Outbound rescan + walk of every node line, 5,000 nodes / 50,000 items|BM_RescanAndWalkNodes|plain directory walk with stat of the same tree|BM_PlainWalkWithStat"
  row[++n] = "Outbound rescan + fill of the main dialog list (offscreen, painted)|BM_RescanAndFillList|plain directory walk with stat of the same tree|BM_PlainWalkWithStat"
  row[++n] = "Window thread\047s longest block while the rescan runs on the reader thread (goal < 50 ms)|BM_WindowBlockDuringRescan|the same rescan read and shown on the window thread|BM_RescanOnWindowThread"
  row[++n] = "Refresh of one changed node (read + line shown), 5,000-node outbound|BM_RefreshOneNode|the same rescan read and shown on the window thread|BM_RescanOnWindowThread"
  row[++n] = "Delay from a change on disk to the node\047s updated line (watch, 100 ms coalescing)|BM_ChangeToLine||"
  row[++n] = "Window thread\047s longest block while a node with a 200,000-line flow file is selected (its reason read off the thread)|BM_WindowBlockWhileAHugeNodeIsSelected|the same reason worked out on the window thread|BM_HugeNodeReasonOnWindowThread"
  row[++n] = "Nodelist index build, 40,000 entries (read, CRC check, index)|BM_BuildIndex|reading the file and counting its lines|BM_ReadAndCountLines"
  row[++n] = "Nodelist index build, 40,000 entries, CRC check left for a background thread|BM_BuildIndexDeferredCheck|reading the file and counting its lines|BM_ReadAndCountLines"
  row[++n] = "Nodelist CRC check alone|BM_CheckValue|reading the file and counting its lines|BM_ReadAndCountLines"
  row[++n] = "One nodelist lookup, 40,000 entries|BM_Lookup||"
  row[++n] = "Nodelist name search, 40,000 entries, every entry matches (one keystroke)|BM_Search/EveryEntry|plain substring scan of the file bytes|BM_PlainScan"
  row[++n] = "Nodelist name search, 40,000 entries, one entry matches (one keystroke)|BM_Search/OneEntry|plain substring scan of the file bytes|BM_PlainScan"
  row[++n] = "Nodelist name search with zone:net and flag filters|BM_Search/Filtered|plain substring scan of the file bytes|BM_PlainScan"
  row[++n] = "First name search of a list (prepares the search texts)|BM_FirstSearch|reading the file and counting its lines|BM_ReadAndCountLines"
  row[++n] = "100,000 log lines from a FIFO into a log window, 0 analyser patterns|FifoIntoLogWindow/0|the same lines read from the FIFO and thrown away|FifoReadAndDiscard"
  row[++n] = "100,000 log lines from a FIFO into a log window, 100 analyser patterns|FifoIntoLogWindow/100|the same lines read from the FIFO and thrown away|FifoReadAndDiscard"
  row[++n] = "100,000 log lines from a FIFO into a log window, 100 analyser patterns|FifoIntoLogWindow/100|the same with 0 patterns|FifoIntoLogWindow/0"
  counterRow[++m] = "Longest pass of the window thread through its event loop while 100,000 lines arrive, 100 patterns (its CPU time)|WindowThreadLongestBlock/100|longest_pass_cpu_ms|the longest a message sent to the window waited then (wall time, with the load of the machine)|longest_answer_ms"
  counterRow[++m] = "Memory of a full log list, 32,767 binkd lines (heap in use)|FullLogListMemory|bytes|per line|bytes_per_row"
  row[++n] = "Start-up to the main dialog shown, fresh system (empty outbound)|BM_StartOrvex|minimal program showing one dialog through the same layer|BM_StartMinimalDialog"
  row[++n] = "Start-up to the main dialog shown, large hub (5,000 nodes, 40,000-entry nodelist)|BM_StartOrvexLargeHub|minimal program showing one dialog through the same layer|BM_StartMinimalDialog"
  row[++n] = "Terminal console start-up to the main dialog shown (pseudo-terminal 120×40), fresh system|BM_StartOrvexTty|the desktop program (offscreen Qt)|BM_StartOrvex"
  row[++n] = "Terminal console start-up to the main dialog shown, large hub|BM_StartOrvexTtyLargeHub|the desktop program (offscreen Qt)|BM_StartOrvexLargeHub"
  row[++n] = "Minimal program showing one dialog, terminal back end|BM_StartMinimalDialogTty|the same on Qt (offscreen)|BM_StartMinimalDialog"
  # Memory of two benchmarks side by side: label|benchmark|counter|label|benchmark|counter.
  memoryRow[++k] = "Resident memory with the main dialog shown (VmRSS), terminal console, fresh system|BM_StartOrvexTty|resident_bytes|the desktop program (offscreen Qt)|BM_StartOrvex|resident_bytes"
  memoryRow[++k] = "Resident memory with the main dialog shown (VmRSS), terminal console, large hub|BM_StartOrvexTtyLargeHub|resident_bytes|the desktop program (offscreen Qt)|BM_StartOrvexLargeHub|resident_bytes"
  memoryRow[++k] = "Peak resident memory until the main dialog is shown (VmHWM), terminal console, large hub|BM_StartOrvexTtyLargeHub|peak_resident_bytes|the desktop program (offscreen Qt)|BM_StartOrvexLargeHub|peak_resident_bytes"
  memoryRow[++k] = "Resident memory of the minimal program (VmRSS), terminal back end|BM_StartMinimalDialogTty|resident_bytes|the same on Qt (offscreen)|BM_StartMinimalDialog|resident_bytes"
  print "| Measured | Time | Compared with | Time | Ratio |"
  print "|---|---:|---|---:|---:|"
  for (i = 1; i <= n; ++i) {
    split(row[i], f, "|")
    if (!(f[2] in time)) continue
    if (f[4] == "" || !(f[4] in time)) {
      printf "| %s | %s%s | | | |\n", f[1], shown(time[f[2]]), rate(f[2])
      continue
    }
    printf "| %s | %s%s | %s | %s%s | %.2f× |\n", f[1], shown(time[f[2]]), rate(f[2]), f[3], shown(time[f[4]]),
           rate(f[4]), time[f[2]] / time[f[4]]
  }
  for (i = 1; i <= m; ++i) {
    split(counterRow[i], f, "|")
    if (counted(f[2], f[3]) == "") continue
    printf "| %s | %s | %s | %s | |\n", f[1], counted(f[2], f[3]), f[4], counted(f[2], f[5])
  }
  for (i = 1; i <= k; ++i) {
    split(memoryRow[i], f, "|")
    if (counted(f[2], f[3]) == "" || counted(f[5], f[6]) == "") continue
    printf "| %s | %s | %s | %s | %.2f× |\n", f[1], counted(f[2], f[3]), f[4], counted(f[5], f[6]),
           counters[f[2], f[3]] / counters[f[5], f[6]]
  }
  printf "\nMeasured %s on %s CPUs at %s MHz, load average %s.\n", substr(date, 1, 10), cpus, mhz, load
}
' "$results"/*.json
