#!/usr/bin/env bash
# Fails when one of the programs named loads a Qt library (ldd lists what it would load).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
status=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "$program: ldd failed" >&2; status=1; continue; }
  if grep -i 'libqt' <<<"$libraries" >&2; then
    echo "$program links Qt" >&2
    status=1
  fi
done
exit $status
