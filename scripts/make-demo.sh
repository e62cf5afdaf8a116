#!/usr/bin/env bash
# Creates the demo system in the given directory unless it is there already.
set -euo pipefail
demo=${1:?usage: make-demo.sh DIR}
mkdir -p "$demo/outbound" "$demo/nodelist" "$demo/logs"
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
