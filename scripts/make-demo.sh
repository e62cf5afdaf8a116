#!/usr/bin/env bash
# Creates the demo system in the given directory unless it is there already: the
# configuration, and an outbound as binkd and its tosser leave it (BinkleyTerm Style
# Outbound, own address 2:5020/9999), with nodes of every kind.
set -euo pipefail
demo=${1:?usage: make-demo.sh DIR}
demo=$(cd "$(dirname "$demo")" && pwd)/$(basename "$demo")
mkdir -p "$demo/outbound" "$demo/nodelist" "$demo/logs" "$demo/files"
if [ ! -f "$demo/orvex.cfg" ]; then
  cat > "$demo/orvex.cfg" <<CFG
; ORVEX demo configuration
[outbound]
path=$demo/outbound
address=2:5020/9999@fidonet
rescan=1

[mailer]
rescan_flag=$demo/outbound/rescan.flag
taskname=binkd

[nodelist]
path=$demo/nodelist

[log]
quantity=0

[fonts]
main=10.Helv
CFG
fi

# The outbound is made once; what the operator changes in it later stays.
[ -f "$demo/.outbound-made" ] && exit 0

out=$demo/outbound
files=$demo/files

# Little-endian 16-bit value as two bytes.
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }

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

# 2:5020/2: echomail bundles, and two calls that failed in a row.
printf '^%s\n^%s\n' "$(bundle 6b22af19.we0 23450 '-5 hours')" "$(bundle 6b22af1a.th1 1733 '-4 hours')" \
  > "$out/139c0002.flo"
touch -d '-5 hours' "$out/139c0002.flo"
printf '\000\000\002\000\022Connection refused' > "$out/139c0002.try"

# 2:5020/3: a direct poll.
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

# 1:234/5, another zone: immediate netmail and direct files, one already sent.
mkdir -p "$out.001"
packet "$out.001/00ea0005.iut" 2 5020 9999 1 234 5 "Zone One" "Urgent" "Immediate netmail to zone 1."
printf '~%s\n^%s\n' "$files/sent-already.zip" "$(payload update.rar 2400000 '-9 days')" > "$out.001/00ea0005.dlo"
touch -d '-9 days' "$out.001/00ea0005.dlo"

# 3:633/260, zone 3: a large normal file and a hold request.
mkdir -p "$out.003"
printf '%s\n' "$(payload archive.7z 734003200 '-40 days')" > "$out.003/02790104.flo"
printf 'FILES\r' > "$out.003/02790104.req"
touch -d '-40 days' "$out.003/02790104.flo" "$out.003/02790104.req"

touch "$demo/.outbound-made"
