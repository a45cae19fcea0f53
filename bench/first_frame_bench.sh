#!/usr/bin/env bash
# Program start to the first drawn frame of the sample game, headless (1280x720, software
# renderer): the time the host logs once the first frame is drawn (measured from its static
# initialisation), and the whole process's wall time for one frame (start to exit). Medians of
# RUNS runs (7).
# Usage: bench/first_frame_bench.sh [BUILD_DIR] (default build). The goal is under 60 ms.
set -euo pipefail
build=${1:-build}
reef="$build/app/reef"
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
first=(); wall=()
for i in $(seq "$runs"); do
  t=$(date +%s%N)
  out=$("$reef" run --headless --fast --frames 1 --persistent "$work/p-$i" 2>&1)
  wall+=("$(( ($(date +%s%N) - t) / 1000000 ))")
  first+=("$(grep -o 'first frame drawn [0-9.]* ms' <<< "$out" | grep -o '[0-9.]*')")
done
printf 'first drawn frame, headless (median of %d, ms): %s after program start; %s whole process\n' \
  "$runs" "$(printf '%s\n' "${first[@]}" | median)" "$(printf '%s\n' "${wall[@]}" | median)"
