#!/usr/bin/env bash
# Creates the demo FidoNet system in DIR, or brings an existing one up to date:
#   our node 2:5020/9999 and its uplink 2:5020/2, each with a binkd configuration on 127.0.0.1,
#   a third node 2:5020/3 that binkd knows but that never answers, an orvex.cfg that uses every
#   section, a BinkleyTerm Style Outbound with nodes of every kind, a nodelist and files to send.
# What the operator changes stays: the outbound, the inbound, the logs, orvex.cfg and orvex.ini
# are made once. binkd's configurations are written anew on every run, and the uplink gets new
# mail for us whenever it has nothing left for us (a real uplink collects mail all day).
#   make-demo.sh [--fresh] DIR       --fresh throws DIR away first
# Environment (all optional):
#   ORVEX_DEMO_PORT, ORVEX_DEMO_UPLINK_PORT   ports of our binkd and the uplink's (24580, 24581)
#   ORVEX_DEMO_SILENT_PORT                    port of 2:5020/3, where nobody listens (24589)
#   ORVEX_DEMO_NODELIST_TOOL                  the make_demo_nodelist program (default: build/)
set -euo pipefail

fresh=0
if [ "${1:-}" = "--fresh" ]; then fresh=1; shift; fi
demo=${1:?usage: make-demo.sh [--fresh] DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)

ours_port=${ORVEX_DEMO_PORT:-24580}
uplink_port=${ORVEX_DEMO_UPLINK_PORT:-24581}
silent_port=${ORVEX_DEMO_SILENT_PORT:-24589}
nodelist_tool=${ORVEX_DEMO_NODELIST_TOOL:-$root/build/tools/make_demo_nodelist}

# A demo made by an older version of this script is made anew: its layout is not this one.
version=3
if [ "$fresh" -eq 0 ] && [ -e "$demo/orvex.cfg" ] && [ "$(cat "$demo/.demo-version" 2>/dev/null)" != "$version" ]; then
  echo "make-demo: $demo was made by an older version of the demo; making it anew"
  fresh=1
fi
if [ "$fresh" -eq 1 ]; then
  # Not under a running demo (scripts/demo/run.sh notes its process id in run.pid).
  running=$(cat "$demo/run.pid" 2>/dev/null) || true
  if [ -n "$running" ] && tr '\0' ' ' < "/proc/$running/cmdline" 2>/dev/null | grep -q 'demo/run\.sh'; then
    echo "make-demo: the demo in $demo is running (process $running); close its \"ORVEX: Main\" first" >&2
    exit 1
  fi
  # Only a directory that holds a demo (or nothing) is removed.
  if [ -n "$(ls -A "$demo")" ] && [ ! -e "$demo/orvex.cfg" ]; then
    echo "make-demo: $demo is not a demo directory; not removing it" >&2
    exit 1
  fi
  find "$demo" -mindepth 1 -delete
fi

for d in outbound inbound inbound/unsecure nodelist logs files bin binkd \
         uplink/outbound uplink/inbound uplink/inbound/unsecure uplink/files; do
  mkdir -p "$demo/$d"
done
echo "$version" > "$demo/.demo-version"

# ---------------------------------------------------------------------------------------------
# binkd: our node and the uplink, on loopback. A short rescan-delay makes queued mail move
# within seconds; "try 3" and "hold 2m" make binkd hold 2:5020/3 after three refused calls.
binkd_config() { # FILE ADDRESS NAME SYSOP PORT OUTBOUND INBOUND LOG PIDFILE NODE-LINES
  cat > "$1" <<CFG
# binkd configuration of the ORVEX demo ($2), written by scripts/make-demo.sh on every run.
domain fidonet $6 2
address $2@fidonet
sysname "$3"
sysop "$4"
location "Moscow, loopback only"
nodeinfo 115200,TCP,BINKP
log $8
loglevel 4
conlog 0
listen 127.0.0.1:$5
inbound $7
inbound-nonsecure $7/unsecure
rescan-delay 5
call-delay 5
try 3
hold 2m
kill-old-bsy 10m
pid-file $9
${10}
CFG
}
binkd_config "$demo/binkd/binkd.cfg" 2:5020/9999 "ORVEX Demo Node" "Demo Sysop" "$ours_port" \
  "$demo/outbound" "$demo/inbound" "$demo/logs/binkd.log" "$demo/binkd/binkd.pid" \
  "node 2:5020/2@fidonet 127.0.0.1:$uplink_port DemoLink
node 2:5020/3@fidonet 127.0.0.1:$silent_port -"
binkd_config "$demo/uplink/binkd.cfg" 2:5020/2 "Demo Uplink" "Olga Petrova" "$uplink_port" \
  "$demo/uplink/outbound" "$demo/uplink/inbound" "$demo/logs/uplink.log" "$demo/uplink/binkd.pid" \
  "node 2:5020/9999@fidonet 127.0.0.1:$ours_port DemoLink"
# The log windows follow these files from their end: they exist before ORVEX starts.
touch "$demo/logs/binkd.log" "$demo/logs/uplink.log"

# ---------------------------------------------------------------------------------------------
# The analyser's program: a harmless script that notes each reaction.
cat > "$demo/bin/reaction" <<'SH'
#!/bin/sh
# Started by ORVEX's pipe analyser when a log line matches; notes the event.
log="$(dirname "$0")/../logs/reactions.log"
echo "$(date '+%d %b %H:%M:%S') reaction: $*" >> "$log"
SH
chmod 755 "$demo/bin/reaction"

# ---------------------------------------------------------------------------------------------
if [ ! -f "$demo/orvex.cfg" ]; then
  cat > "$demo/orvex.cfg" <<CFG
; ORVEX demo configuration. Our node is 2:5020/9999; its uplink 2:5020/2 and 2:5020/3 (which
; never answers) are in binkd's configuration in binkd/binkd.cfg. Try in the command box:
;   poll crash 2:5020/2
;   send normal 2:5020/2 files/Hello-Uplink.TXT
[outbound]
path=$demo/outbound
address=2:5020/9999@fidonet
; minutes between automatic rescans, after the first minute; 0: every minute
rescan=0

[mailer]
; touched after every change ORVEX makes; binkd itself rescans every 5 seconds
rescan_flag=$demo/outbound/rescan.flag
taskname=binkd
; binkd's own configuration: why a node waits (the status line when its line is selected), and
; the pid file of the binkd that ORVEX wakes with SIGHUP after a change
config=$demo/binkd/binkd.cfg

[nodelist]
path=$demo/nodelist

[log]
quantity=2
pipe1=$demo/logs/binkd.log
pipe2=$demo/logs/uplink.log
connect="session with"

[commands history]
poll crash 2:5020/2=
send normal 2:5020/2 files/Hello-Uplink.TXT=
send crash 2:5020/2 files/WeeklyNews.ZIP=
get normal 2:5020/2 FILES=
poll direct 2:5020/3=

[fonts]
main=10.Helv
nview=9.Helv
log=9.Courier

[pipe analyser]
done (=melody(session)
connection refused=melody(failed)
rcvd:=exec(bin/reaction a file arrived)

[melodies]
session=523,70,659,70,784,120
failed=392,150,262,250
CFG
fi

# The first layout, for a screen of 1280 by 800 or more: the main dialog at the top left with
# the node viewer and the nodelist browser below it, the two log windows on the right.
# Positions count from the lower left corner of the screen; ORVEX keeps what the operator changes.
if [ ! -f "$demo/orvex.ini" ]; then
  cat > "$demo/orvex.ini" <<INI
[Positions]
log1=480,430,780,330
log2=480,40,780,330
main=20,560,0,0
nlb=20,60,0,0
nview=20,330,0,0
INI
fi

# ---------------------------------------------------------------------------------------------
# Files the operator can send (the command box takes names relative to this directory).
files=$demo/files
if [ ! -f "$files/Hello-Uplink.TXT" ]; then
  printf 'Hello from 2:5020/9999!\r\nThis file was queued in ORVEX and sent by binkd.\r\n' > "$files/Hello-Uplink.TXT"
  head -c 262144 /dev/urandom > "$files/WeeklyNews.ZIP"
  printf 'FidoNet is a network of bulletin board systems.\r\n' > "$files/FidoNet-Intro.TXT"
  printf 'Changes for the demo nodelist.\r\n' > "$files/NodeDiff.A51"
fi

# ---------------------------------------------------------------------------------------------
# The nodelist: a few thousand invented nodes, every demo node among them.
if ! ls "$demo/nodelist"/NODELIST.* >/dev/null 2>&1; then
  if [ ! -x "$nodelist_tool" ]; then
    echo "make-demo: $nodelist_tool is missing (cmake --build build --target make_demo_nodelist)" >&2
    exit 1
  fi
  "$nodelist_tool" "$demo/nodelist"
fi
# Points are not in the nodelist; their boss's point list has them.
if [ ! -f "$demo/nodelist/DEMO.PNT" ]; then
  printf ';A Point list of 2:5020/5 for the ORVEX demo\r\nBoss,2:5020/5\r\n%s\r\n%s\r\n' \
    ',1,Point_One_BBS,Moscow,Point_One,-Unpublished-,300,IBN' \
    ',2,Point_Two,Moscow,Point_Two,-Unpublished-,300,IBN' > "$demo/nodelist/DEMO.PNT"
fi

# ---------------------------------------------------------------------------------------------
# Little-endian 16-bit value as two bytes (printf -v: no subshell per byte, packets stay quick).
le16() {
  local low high
  printf -v low '\\x%02x' $(($1 & 255))
  printf -v high '\\x%02x' $(($1 >> 8 & 255))
  printf "$low$high"
}

# An FTS-0001 type 2 packet holding one netmail message.
# packet FILE FROMZONE FROMNET FROMNODE TOZONE TONET TONODE TOUSER SUBJECT TEXT
packet() {
  local file=$1 fz=$2 fnet=$3 fnode=$4 tz=$5 tnet=$6 tnode=$7 to=$8 subject=$9 text=${10}
  {
    le16 "$fnode"; le16 "$tnode"
    le16 2025; le16 0; le16 3; le16 12; le16 0; le16 0   # year, month from 0, day, time
    le16 0; le16 2; le16 "$fnet"; le16 "$tnet"           # baud, type 2, nets
    printf '\376\000'                                    # product code, serial number
    printf '\000\000\000\000\000\000\000\000'            # no session password
    le16 "$fz"; le16 "$tz"; le16 0                       # zones, aux net
    le16 256; printf '\000\000'; le16 1                  # capability copy, product, capability
    le16 "$fz"; le16 "$tz"; le16 0; le16 0               # zones again, points
    printf '\000\000\000\000'                            # product data
    le16 2; le16 "$fnode"; le16 "$tnode"; le16 "$fnet"; le16 "$tnet"
    le16 1; le16 0                                       # private, no cost
    printf '03 Jan 25  12:00:00\000'
    printf '%s\000ORVEX Demo\000%s\000' "$to" "$subject"
    printf '\001INTL %s:%s/%s %s:%s/%s\r%s\r\000' "$tz" "$tnet" "$tnode" "$fz" "$fnet" "$fnode" "$text"
    le16 0                                               # end of packet
  } > "$file"
}

# The uplink collects mail for us and holds it until we call: an echomail bundle and netmail.
up=$demo/uplink/outbound
if ! ls "$up"/139c270f.* >/dev/null 2>&1; then
  bundle=$(printf '%08x' "$(date +%s)").$(LC_ALL=C date +%a | cut -c1-2 | tr A-Z a-z)0
  head -c 14000 /dev/urandom > "$up/$bundle"
  packet "$up/139c270f.hut" 2 5020 2 2 5020 9999 "Demo Sysop" "Welcome" "Your uplink has mail for you."
  printf '^%s\n' "$up/$bundle" > "$up/139c270f.hlo"
fi

# ---------------------------------------------------------------------------------------------
# Our outbound, as binkd and its tosser leave it. Made once; what the operator changes stays.
[ -f "$demo/.outbound-made" ] && exit 0

out=$demo/outbound

# A file to send of the given size, written some time ago.
payload() { # NAME SIZE AGE
  truncate -s "$2" "$files/$1"
  touch -d "$3" "$files/$1"
  echo "$files/$1"
}

# An echomail bundle the tosser left in the outbound.
bundle() { # NAME SIZE AGE
  head -c "$2" /dev/urandom > "$out/$1"
  touch -d "$3" "$out/$1"
  echo "$out/$1"
}

# 2:5020/1: crash netmail and two files to send (one deleted after sending, one left).
packet "$out/139c0001.cut" 2 5020 9999 2 5020 1 "Sysop One" "Link test" "Crash netmail from the demo."
touch -d '-35 minutes' "$out/139c0001.cut"
printf '^%s\n%s\n' "$(payload release.zip 48213 '-2 hours')" "$(payload nodediff.a25 7310 '-50 minutes')" \
  > "$out/139c0001.flo"
touch -d '-2 hours' "$out/139c0001.flo"

# 2:5020/10: held netmail (its address begins with that of 2:5020/1).
packet "$out/139c000a.hut" 2 5020 9999 2 5020 10 "Sysop Ten" "Hold" "Waits for the node to call."
touch -d '-3 days' "$out/139c000a.hut"

# 2:5020/2, the uplink: echomail bundles, and a call that failed. binkd delivers them as soon
# as it starts.
printf '^%s\n^%s\n' "$(bundle 6b22af19.we0 23450 '-5 hours')" "$(bundle 6b22af1a.th1 1733 '-4 hours')" \
  > "$out/139c0002.flo"
touch -d '-5 hours' "$out/139c0002.flo"
printf '\000\000\001\000\022Connection refused' > "$out/139c0002.try"

# 2:5020/3: a direct poll; binkd calls, nobody answers, binkd writes .try and then .hld.
: > "$out/139c0003.dlo"
touch -d '-7 minutes' "$out/139c0003.dlo"

# 2:5020/4: a file request, with the immediate poll that makes binkd call for it.
printf 'NODELIST\rFILES !secret\r' > "$out/139c0004.req"
: > "$out/139c0004.ilo"
touch -d '-12 minutes' "$out/139c0004.req" "$out/139c0004.ilo"

# 2:5020/5.1: a point with normal netmail.
mkdir -p "$out/139c0005.pnt"
packet "$out/139c0005.pnt/00000001.out" 2 5020 9999 2 5020 5 "Point One" "Hello" "Netmail to a point."
touch -d '-3 hours' "$out/139c0005.pnt/00000001.out"

# 2:5020/6: held files, and binkd's hold for thirty days after failed calls.
printf '#%s\n' "$(payload fido.tic 640 '-26 hours')" > "$out/139c0006.hlo"
touch -d '-26 hours' "$out/139c0006.hlo"
printf '%s' $(($(date +%s) + 30 * 86400)) > "$out/139c0006.hld"
printf '\000\000\000\000\010Timeout!' > "$out/139c0006.try"

# 2:5020/7: a crash bundle and a bare packet of echomail, and an immediate poll.
printf '^%s\n^%s\n' "$(bundle 6b22af1b.su0 120000 '-1 days')" "$(bundle 22af1903.pkt 3120 '-20 hours')" \
  > "$out/139c0007.clo"
: > "$out/139c0007.ilo"
touch -d '-1 days' "$out/139c0007.clo"

# 1:261/5, another zone: immediate netmail and direct files, one already sent.
mkdir -p "$out.001"
packet "$out.001/01050005.iut" 2 5020 9999 1 261 5 "Zone One" "Urgent" "Immediate netmail to zone 1."
printf '~%s\n^%s\n' "$files/sent-already.zip" "$(payload update.rar 2400000 '-9 days')" > "$out.001/01050005.dlo"
touch -d '-9 days' "$out.001/01050005.dlo"

# 2:5030/120, another net: a large normal file and a hold request.
printf '%s\n' "$(payload archive.7z 734003200 '-40 days')" > "$out/13a60078.flo"
printf 'FILES\r' > "$out/13a60078.req"
touch -d '-40 days' "$out/13a60078.flo" "$out/13a60078.req"

touch "$demo/.outbound-made"
