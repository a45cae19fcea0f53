#!/usr/bin/env bash
# Runs a reef script against a `reef serve-game` started on a free loopback port.
set -euo pipefail
reef="$1"; script="$2"; shift 2
out=$(mktemp)
"$reef" serve-game --port 0 --quiet > "$out" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$out"' EXIT
# The first line, once complete (a line still being written would give a partial port).
port=""
for _ in $(seq 200); do
  if [ -s "$out" ] && [ -z "$(tail -c 1 "$out" | tr -d '\n')" ]; then
    port=$(sed -n '1s/^listening on .*:\([0-9][0-9]*\)$/\1/p' "$out")
    break
  fi
  sleep 0.05
done
[ -n "$port" ] || { echo "serve-game did not start" >&2; exit 1; }
REEF_GAME_PORT="$port" "$reef" script "$script" --fast --quiet "$@"
