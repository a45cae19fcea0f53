#!/usr/bin/env bash
# Runs a reef script against a `reef serve-game` started on a free loopback port.
set -euo pipefail
reef="$1"; script="$2"; shift 2
out=$(mktemp)
"$reef" serve-game --port 0 --quiet > "$out" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 100); do
  grep -q "listening on" "$out" && break
  sleep 0.05
done
port=$(sed -n 's/.*listening on [^:]*:\([0-9]*\).*/\1/p' "$out" | head -n 1)
[ -n "$port" ] || { echo "serve-game did not start" >&2; exit 1; }
REEF_GAME_PORT="$port" "$reef" script "$script" --fast --quiet "$@"
