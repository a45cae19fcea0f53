#!/usr/bin/env bash
# The script-binding benchmarks on both script engines: builds reef_bench in Release once with
# LuaJIT and once with PUC Lua 5.1 (in <BUILD_DIR>-luajit and <BUILD_DIR>-puc), then runs the
# benchmarks that compare the binding with hand-written Lua C API code ("vs_raw" is the ratio).
# Usage: bench/lua_engines_bench.sh [BUILD_DIR] (default build-bench); REPS=N repetitions (5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
reps=${REPS:-5}
"$root/scripts/bootstrap"
for engine in luajit puc; do
  dir="$build-$engine"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREEF_LUA="$engine" \
    -DREEF_TESTS=OFF > /dev/null
  cmake --build "$dir" --target reef_bench > /dev/null
  echo "== $engine"
  "$dir/bench/reef_bench" --benchmark_filter='ScriptCallsHostMethod|HostCallsScript' \
    --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true 2>&1 |
    grep -E '_median' || true
done
