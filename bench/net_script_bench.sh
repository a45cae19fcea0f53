#!/usr/bin/env bash
# Messages per second delivered to a Lua "Network.OnSocket" handler, end to end over loopback:
# `reef serve-game` sends a burst of 64-byte messages to `reef script`. COUNT=N (200000).
# Usage: bench/net_script_bench.sh [BUILD_DIR] (default build)
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
persistent=$(mktemp -d)
trap 'rm -rf "$persistent"' EXIT
"$here/../tests/net/run_game_session.sh" "$build/app/reef" "$here/scripts/socket_rate.lua" \
  --persistent "$persistent" --frames 100000
