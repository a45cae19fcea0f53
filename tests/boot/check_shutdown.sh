#!/usr/bin/env bash
# The shutdown order end to end: after `reef script` returns, the log file holds the scripts'
# "Network"."Unload" line, then "~GameManager was destroyed" (the destroy step ran while the
# managers it calls existed, and the log was still open).
#   check_shutdown.sh REEF SCRIPT PERSISTENT
set -euo pipefail
reef=$1 script=$2 persistent=$3
rm -rf "$persistent"
"$reef" script "$script" --fast --quiet --persistent "$persistent"
log="$persistent/Log/output_log.txt"
unload=$(grep -n "Network: unloading" "$log" | head -1 | cut -d: -f1)
destroyed=$(grep -n "~GameManager was destroyed" "$log" | head -1 | cut -d: -f1)
[[ -n "$unload" && -n "$destroyed" ]] || { echo "the log file lacks the shutdown lines:"; tail -20 "$log"; exit 1; }
((unload < destroyed)) || { echo "Network.Unload was logged after ~GameManager"; exit 1; }
echo "shutdown: Network.Unload (line $unload) before ~GameManager was destroyed (line $destroyed)"
