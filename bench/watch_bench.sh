#!/usr/bin/env bash
# `reef run --watch` on a game made by `reef new`:
# - reload: the time from a saved Main.lua to the reloaded Main's first log line on the console
#   (the debounce of 80 ms included; the console is polled, about 1 ms apart). Goal: under
#   300 ms. Median and worst of RUNS saves (15).
# - frame cost: the wall time of a frame without drawing (--fast, frames back to back), with and
#   without --watch, from the difference of a long and a short run (start-up cancels out).
#   Medians of RUNS/3 alternated pairs of 200 and 30200 frames. Goal: no difference beyond the
#   noise.
# Usage: bench/watch_bench.sh [BUILD_DIR] (default build).
set -euo pipefail
build=${1:-build}
reef="$build/app/reef"
runs=${RUNS:-15}
work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }

"$reef" new "$work/game" >/dev/null
main=$work/game/Nerla/Lua/Main.lua
cp "$main" "$work/Main.lua.orig"

# Reload latency.
"$reef" run --data "$work/game" --watch --seconds 600 --persistent "$work/pw" --log-level info \
  >"$work/watch.log" 2>&1 &
pid=$!
until grep -q "Main: the game is running" "$work/watch.log"; do sleep 0.05; done
sleep 0.5
reload=()
for i in $(seq "$runs"); do
  sed "s/Main: the game is running/Main: reload $i/" "$work/Main.lua.orig" >"$work/next.lua"
  t=$(now_us)
  cp "$work/next.lua" "$main"
  until grep -q "Main: reload $i\$" "$work/watch.log"; do :; done
  reload+=("$(( ($(now_us) - t) / 1000 ))")
  sleep 0.3
done
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
printf 'saved file to reloaded Main (ms, %d saves): median %s, worst %s (goal: under 300)\n' \
  "$runs" "$(printf '%s\n' "${reload[@]}" | median)" "$(printf '%s\n' "${reload[@]}" | sort -n | tail -1)"
cp "$work/Main.lua.orig" "$main"

# Frame cost.
frames_us() {  # frames_us N [--watch]: the wall time of one run of N frames
  local t
  t=$(now_us)
  "$reef" run --data "$work/game" --fast --frames "$1" --persistent "$work/pf" "${@:2}" >/dev/null 2>&1
  echo $(( $(now_us) - t ))
}
short=200 long=30200
plain=() watched=()
for _ in $(seq $(( (runs + 2) / 3 ))); do
  plain+=("$(( ($(frames_us $long) - $(frames_us $short)) * 1000 / (long - short) ))")
  watched+=("$(( ($(frames_us $long --watch) - $(frames_us $short --watch)) * 1000 / (long - short) ))")
done
printf 'frame without drawing (ns, median of %d): %s plain, %s with --watch\n' \
  "${#plain[@]}" "$(printf '%s\n' "${plain[@]}" | median)" "$(printf '%s\n' "${watched[@]}" | median)"
