#!/usr/bin/env bash
# Installs the build into a fresh prefix, then runs the installed binary on its sample game from
# an unrelated directory: it must boot to the sample's hall without reading the source tree.
#   run_installed.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/elsewhere"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
cd "$work/elsewhere"
out=$("$work/prefix/bin/reef" run --frames 90 --fast --persistent "$work/persistent" 2>&1) || {
  echo "$out"; echo "the installed reef exited with $?"; exit 1; }
fail=0
grep -q "scene: AppMain, GameManager, EventSystem, HallPanel" <<< "$out" ||
  { echo "the installed sample did not reach its hall"; fail=1; }
if grep -E "not found|cannot" <<< "$out" || grep -E "$source/(game|binding|app)/" <<< "$out"; then
  echo "the installed binary reported a missing file or named the source tree"; fail=1
fi
((fail == 0)) || { echo "$out"; exit 1; }
echo "installed reef ran the sample game from $work/elsewhere"
