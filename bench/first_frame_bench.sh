#!/usr/bin/env bash
# Process start to the first frame showing the scripts' scene: the sample game headless
# (1280x720, software renderer, a fresh data folder each run). The frames before the scripts'
# Main are only cleared, so the scene's first frame is the first one with a picture in it
# (the host logs "first frame with a picture"); the run fails when that frame comes before
# Main ran. Timed from just before the process is started to the moment that log line arrives
# (stderr is unbuffered), beside the host's own figure (from its static initialisation) and
# the all-black first frame. Medians of RUNS runs (7).
# Usage: bench/first_frame_bench.sh [BUILD_DIR] (default build). The goal is at most 60 ms.
set -euo pipefail
build=${1:-build}
reef="$build/app/reef"
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$reef" ] || { echo "first_frame_bench: no $reef (build it first)" >&2; exit 2; }

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms_since() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", (b - a) * 1000}'; }
scene=(); host=(); black=()
for i in $(seq "$runs"); do
  t0=$EPOCHREALTIME
  main_ran=0; got=0
  while IFS= read -r line; do
    case $line in
      *"Main: the sample game's scripts are running"*) main_ran=1 ;;
      *"Render: first frame drawn "*) black+=("$(grep -o '[0-9.]* ms' <<< "$line" | grep -o '[0-9.]*')") ;;
      *"Render: first frame with a picture"*)
        t1=$EPOCHREALTIME
        ((main_ran)) || { echo "first_frame_bench: a picture was drawn before the scripts' Main ran" >&2; exit 1; }
        scene+=("$(ms_since "$t0" "$t1")")
        host+=("$(grep -o 'drawn [0-9.]* ms' <<< "$line" | grep -o '[0-9.]*')")
        got=1 ;;
    esac
  done < <("$reef" run --headless --fast --frames 10 --log-level debug --persistent "$work/p-$i" 2>&1)
  ((got)) || { echo "first_frame_bench: run $i drew no frame with a picture in 10 frames" >&2; exit 1; }
done
printf 'first frame with the scene, headless (median of %d, ms): %s from process start (goal <= 60); %s after static initialisation; the all-black first frame %s after static initialisation\n' \
  "$runs" "$(printf '%s\n' "${scene[@]}" | median)" "$(printf '%s\n' "${host[@]}" | median)" \
  "$(printf '%s\n' "${black[@]}" | median)"
