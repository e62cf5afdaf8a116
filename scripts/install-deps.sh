#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
# Idempotent; safe to run as root on a fresh Debian 12 machine and on a working node. When this
# script itself installs binkd, a temporary policy-rc.d keeps the package from starting its
# service; a binkd that was already installed (a node's production mailer) is never stopped,
# disabled or signalled. The script starts no process of its own.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  libpulse-dev pulseaudio-utils
  libicu-dev libncurses-dev tmux
  libxcb1-dev libxcb-ewmh-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  binkd xvfb xauth openbox xdotool x11-utils imagemagick
  zip unzip procps crashmail
  mmdebstrap lintian man-db groff-base dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

policy=/usr/sbin/policy-rc.d
made_policy=0
installs_binkd=0
for p in "${missing[@]}"; do [ "$p" = binkd ] && installs_binkd=1; done
if [ "$installs_binkd" -eq 1 ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  made_policy=1
fi
cleanup() { if [ "$made_policy" -eq 1 ]; then $sudo rm -f "$policy"; fi; }
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

