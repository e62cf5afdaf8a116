#!/usr/bin/env bash
# Builds the Debian packages from a built tree and checks them as a Debian user meets them:
#   - lintian finds no error or warning;
#   - orvexctl's dependencies hold no Qt, orvex-tty's neither Qt nor X, orvex's hold Qt and
#     orvexctl and recommend orvex-tty;
#   - in a clean Debian 12 root (mmdebstrap, variant apt), apt installs orvexctl with what it
#     needs, "orvexctl --version" and "orvexctl init" on a binkd configuration work, and
#     "apt-get purge --autoremove" leaves the root as it was;
#   - then the same for orvex-tty, the terminal console of a server without X: no Qt, X or
#     XCB package comes with it, "orvex-tty --version" works, and the purge leaves nothing.
# Usage: scripts/check-packages.sh BUILD_DIR. Needs root (chroot), mmdebstrap, lintian and the
# network (Debian's packages). The clean root is made once and kept as a tarball in
# $ORVEX_CACHE_DIR (default ~/.cache/orvex), renewed after a week; so are the packages apt
# fetched into it.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
cache=${ORVEX_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvex}
base=$cache/debian12-apt.tar
work=$(mktemp -d "${TMPDIR:-/tmp}/orvex-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

[ "$(id -u)" -eq 0 ] || fail "needs root (chroot into a Debian root)"

step "packages"
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
server=$(ls "$work"/packages/orvexctl_*.deb)
desktop=$(ls "$work"/packages/orvex_*.deb)
terminal=$(ls "$work"/packages/orvex-tty_*.deb)

step "lintian"
lintian --fail-on error,warning "$server" "$desktop" "$terminal" || fail "lintian reports errors or warnings"

step "dependencies"
server_depends=$(dpkg-deb -f "$server" Depends)
desktop_depends=$(dpkg-deb -f "$desktop" Depends)
terminal_depends=$(dpkg-deb -f "$terminal" Depends)
echo "orvexctl: $server_depends"
echo "orvex: $desktop_depends"
echo "orvex-tty: $terminal_depends"
grep -qi 'qt' <<<"$server_depends" && fail "orvexctl depends on Qt"
grep -Eqi 'qt|libx11|libxcb|libwayland|libpulse' <<<"$terminal_depends" && fail "orvex-tty depends on Qt or X"
for needed in libncursesw6 "orvexctl (= "; do
  grep -qF "$needed" <<<"$terminal_depends" || fail "orvex-tty does not depend on $needed"
done
[ "$(dpkg-deb -f "$desktop" Recommends)" = orvex-tty ] || fail "orvex does not recommend orvex-tty"
grep -q 'libicu' <<<"$server_depends" || fail "orvexctl's computed dependencies miss the ICU library it links"
for needed in libqt6widgets6 qt6-qpa-plugins fonts-dejavu-core "orvexctl (= "; do
  grep -qF "$needed" <<<"$desktop_depends" || fail "orvex does not depend on $needed"
done

step "clean Debian 12 root"
mkdir -p "$cache"
(
  flock 9
  # mmdebstrap takes the format from the target's name, and "x.tar.new" names a directory:
  # the format is given. Anything but a tarball at $base (a directory left by that) is renewed.
  if [ ! -f "$base" ] || [ ! -s "$base" ] || [ -n "$(find "$base" -mtime +7)" ]; then
    rm -rf "$base" "$base.new"
    mmdebstrap --quiet --variant=apt --format=tar bookworm "$base.new" && mv "$base.new" "$base"
  fi
) 9>"$cache/debian12-apt.lock"
chroot_dir=$work/root
mkdir "$chroot_dir"
tar -C "$chroot_dir" -xf "$base"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
in_root() { chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -qq

# What is there before: every path with its type and mode, apart from apt's and dpkg's own
# records, caches, logs and the linker cache, which an install and a removal rewrite.
listing() {
  (cd "$chroot_dir" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run -o -path ./tmp \
      -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache -o -path ./var/log \
      -o -path ./etc/ld.so.cache -o -path ./etc/resolv.conf \) -prune -o -printf '%p %y %m\n' | sort)
}
listing >"$work/before"

step "install orvexctl"
mkdir -p "$cache/archives"
cp "$cache"/archives/*.deb "$chroot_dir/var/cache/apt/archives/" 2>/dev/null || true
cp "$server" "$chroot_dir/tmp/"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$server")" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install"; }
cp "$chroot_dir"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true
in_root dpkg-query -W 'libqt6*' >/dev/null 2>&1 && fail "installing orvexctl pulled Qt in"

step "orvexctl --version"
version=$(in_root orvexctl --version)
[ "$version" = "orvexctl $(dpkg-deb -f "$server" Version)" ] || fail "orvexctl --version says: $version"
in_root man -w orvexctl >/dev/null 2>&1 || [ -e "$chroot_dir/usr/share/man/man1/orvexctl.1.gz" ] ||
  fail "no manual page orvexctl(1)"

step "orvexctl init"
# A node as Debian's binkd package lays it out, its configuration as the demo writes it.
mkdir -p "$chroot_dir/etc/binkd" "$chroot_dir/var/spool/ftn/outb" "$chroot_dir/var/log/binkd"
cat >"$chroot_dir/etc/binkd/binkd.cfg" <<'CFG'
# binkd configuration of a demo node
domain fidonet /var/spool/ftn/outb 2
address 2:5020/9999@fidonet
sysname "ORVEX Demo Node"
sysop "Demo Sysop"
log /var/log/binkd/binkd
inbound /var/spool/ftn/inb
rescan-delay 5
pid-file /run/ftn/binkd.pid
include /etc/binkd/binkd.inc
CFG
printf 'node 2:5020/2@fidonet 127.0.0.1:24581 DemoLink\n' >"$chroot_dir/etc/binkd/binkd.inc"
in_root orvexctl init >"$work/init.log" 2>&1 || { cat "$work/init.log"; fail "orvexctl init"; }
cat "$work/init.log"
config=$chroot_dir/root/.config/orvex/orvex.cfg
[ -s "$config" ] || fail "orvexctl init wrote no ~/.config/orvex/orvex.cfg"
grep -qx 'path=/var/spool/ftn/outb' "$config" || fail "orvex.cfg lacks the outbound"
grep -qx 'address=2:5020/9999@fidonet' "$config" || fail "orvex.cfg lacks the own address"
# The configuration works: a poll queued by orvexctl shows in the outbound.
in_root orvexctl run "poll crash 2:5020/2" >/dev/null || fail "orvexctl run with the new configuration"
outbound=$(in_root orvexctl outbound)
[[ "$outbound" == 2:5020/2,* ]] || fail "orvexctl outbound shows: $outbound"

step "purge"
in_root apt-get purge -y -qq --autoremove orvexctl >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
# What this script made itself goes too: binkd's files and the user's configuration.
rm -rf "$chroot_dir/etc/binkd" "$chroot_dir/var/spool/ftn" "$chroot_dir/var/log/binkd" "$chroot_dir/root/.config"
in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | grep -v '^ii ' | grep -v '^un ' &&
  fail "packages left half-removed"
listing >"$work/after"
if ! diff -u "$work/before" "$work/after"; then
  fail "the removal left the root changed (diff above)"
fi

step "install orvex-tty"
# Alone but for orvexctl, which it needs: apt takes both files, as it would take them from an
# archive.
cp "$server" "$terminal" "$chroot_dir/tmp/"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$terminal")" "/tmp/$(basename "$server")" \
  >"$work/install-tty.log" 2>&1 || { cat "$work/install-tty.log"; fail "apt-get install orvex-tty"; }
cp "$chroot_dir"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true
graphical=$(in_root dpkg-query -W -f='${Package}\n' 'libqt6*' 'libx11*' 'libxcb*' 'libwayland*' 2>/dev/null || true)
[ -z "$graphical" ] || fail "installing orvex-tty pulled Qt or X in: $graphical"

step "orvex-tty --version"
version=$(in_root orvex-tty --version)
[ "$version" = "orvex-tty $(dpkg-deb -f "$terminal" Version)" ] || fail "orvex-tty --version says: $version"
[ -e "$chroot_dir/usr/share/man/man1/orvex-tty.1.gz" ] || fail "no manual page orvex-tty(1)"
# Without a terminal it says so instead of drawing into nothing.
if in_root orvex-tty </dev/null >/dev/null 2>"$work/tty.err"; then fail "orvex-tty ran without a terminal"; fi
grep -q 'must be a terminal' "$work/tty.err" || fail "orvex-tty without a terminal says: $(cat "$work/tty.err")"

step "purge orvex-tty"
in_root apt-get purge -y -qq --autoremove orvex-tty orvexctl >"$work/purge-tty.log" 2>&1 ||
  { cat "$work/purge-tty.log"; fail "apt-get purge orvex-tty"; }
in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | grep -v '^ii ' | grep -v '^un ' &&
  fail "packages left half-removed"
listing >"$work/after-tty"
if ! diff -u "$work/before" "$work/after-tty"; then
  fail "the removal of orvex-tty left the root changed (diff above)"
fi
echo "packages install and remove cleanly"
