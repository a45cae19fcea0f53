#!/usr/bin/env bash
# Publishes three packages with `reef publish`, serves the tree with `reef serve-update` on a
# free loopback port (the current version below "/current"), and runs tests/update/lua/hot_update.lua against it in the booted host.
#   run_hot_update_script.sh REEF SCRIPT WORK_DIR
set -euo pipefail
reef=$1 script=$2 work=$3
command -v bsdtar > /dev/null || { echo "bsdtar is not installed (scripts/bootstrap installs it)"; exit 1; }
rm -rf "$work"
mkdir -p "$work/src/a" "$work/src/b" "$work/src/c/deep" "$work/packages"
echo "one" > "$work/src/a/one.txt"
head -c 300000 /dev/urandom > "$work/src/b/two.txt"
printf 'three\r\n' > "$work/src/c/deep/three.txt"
for p in a b c; do (cd "$work/src" && bsdtar --format zip -cf "$work/packages/$p.zip" "$p"); done
"$reef" publish "$work/packages" "$work/tree" --quiet > /dev/null

out="$work/serve.out"
"$reef" serve-update --root "$work/tree" --quiet > "$out" 2> /dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
url=""
for _ in $(seq 200); do
  if [ -s "$out" ] && [ -z "$(tail -c 1 "$out" | tr -d '\n')" ]; then
    url=$(sed -n '1s#^listening on \(http://127.0.0.1:[0-9]*\)/$#\1#p' "$out")
    break
  fi
  sleep 0.05
done
[ -n "$url" ] || { echo "serve-update did not start"; exit 1; }
REEF_UPDATE_URL="$url/current" REEF_UPDATE_EXPECT="$work/src" \
  "$reef" script "$script" --fast --quiet --persistent "$work/persistent" --frames 100000000
echo "a script updated from $url"
