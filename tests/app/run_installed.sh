#!/usr/bin/env bash
# Installs the build into a fresh prefix, then runs the installed binary on its sample game from
# an unrelated directory: it must boot the sample and run its scripts without reading the source
# tree.
#   run_installed.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
source=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/elsewhere"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
cd "$work/elsewhere"
# `reef script` waits until the sample's scripts have run their Main, then runs this check.
cat > check.lua <<'LUA'
assert(Game and Game.started, "the sample's Main has not run")
assert(Vector3 and Mathf, "the host's base scripts are missing")
LUA
out=$("$work/prefix/bin/reef" script check.lua --fast --persistent "$work/persistent" 2>&1) || {
  echo "$out"; echo "the installed reef exited with an error"; exit 1; }
fail=0
if grep -E "not found|cannot" <<< "$out" || grep -E "$source/(game|binding|app)/" <<< "$out"; then
  echo "the installed binary reported a missing file or named the source tree"; fail=1
fi
((fail == 0)) || { echo "$out"; exit 1; }
echo "installed reef ran the sample game from $work/elsewhere"
