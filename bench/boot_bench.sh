#!/usr/bin/env bash
# Process start to the scripts' "Main" running, for the sample game: on Linux (development
# layout), and on the Android path (update mode on: the first run wipes the data folder and
# extracts every "init.txt" entry; the warm run finds "LocalVersion" current and touches no
# file; the sample's Android layout, <build>/game-android). Each figure is the median of RUNS
# runs of `reef script` with an empty script.
# Usage: bench/boot_bench.sh [BUILD_DIR] (default build); RUNS=N to change the count (7).
set -euo pipefail
build=${1:-build}
reef="$build/app/reef"
runs=${RUNS:-7}
empty="$(dirname "$0")/scripts/empty.lua"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run() {  # run ARGS...: the milliseconds of one boot
  local t; t=$(date +%s%N)
  "$reef" script "$empty" --fast --quiet "$@" > /dev/null
  ms "$t"
}

linux=(); first=(); warm=()
for i in $(seq "$runs"); do
  linux+=("$(run --persistent "$work/linux-$i")")
  first+=("$(run --platform android --persistent "$work/android-$i")")
  warm+=("$(run --platform android --persistent "$work/android-$i")")
done
printf 'boot to Main (median of %d, ms): linux %s, android first run %s, android warm %s\n' "$runs" \
  "$(printf '%s\n' "${linux[@]}" | median)" "$(printf '%s\n' "${first[@]}" | median)" \
  "$(printf '%s\n' "${warm[@]}" | median)"
