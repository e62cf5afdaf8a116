#!/usr/bin/env bash
# Fails when one of the programs named loads a Qt library (ldd lists what it would load); after
# --no-x, the programs that follow must not load an X or Wayland library either (the terminal
# console, which a server without X installs).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM... [--no-x PROGRAM...]" >&2; exit 2; }
status=0
no_x=0
for program in "$@"; do
  if [ "$program" = "--no-x" ]; then
    no_x=1
    continue
  fi
  libraries=$(ldd "$program") || { echo "$program: ldd failed" >&2; status=1; continue; }
  if grep -i 'libqt' <<<"$libraries" >&2; then
    echo "$program links Qt" >&2
    status=1
  fi
  if [ $no_x -eq 1 ] && grep -iE 'lib(x11|xcb|xext|xrender|xkbcommon|xau|xdmcp|wayland|gl|egl|glx|opengl)[-.]' <<<"$libraries" >&2; then
    echo "$program links an X or Wayland library" >&2
    status=1
  fi
done
exit $status
