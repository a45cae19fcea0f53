#!/usr/bin/env bash
# The whole version check and hot update of a change set of SIZE MiB (default 256), from process
# start to the updated scripts' "Main": `reef run --platform android` (30 frames a second) on a
# copy of the sample game asks `reef serve-update` for the version and updates from nginx on
# loopback. Against, in the same run, the sum of the tools doing the same work: `curl --parallel`
# (10 at once) fetching every package, `md5sum` of them and `bsdtar -x` of each (goal: at most
# 1.3 times the sum). The packages are random (incompressible) and stored, 4 MiB each. Two
# figures: the first start (which also prepares the data folder) and a later start that
# updates from an older version.
# Usage: bench/version_update_bench.sh [BUILD_DIR] (default build); SIZE=N MiB.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
reef="$build/app/reef"
size=${SIZE:-256}
for tool in /usr/sbin/nginx curl md5sum bsdtar; do
  command -v "$tool" > /dev/null || { echo "needs $tool"; exit 1; }
done
work=$(mktemp -d)
chmod 755 "$work"  # nginx workers may run as another user
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

# The change set: SIZE/4 packages of one 4 MiB file, and a script package whose Main quits.
mkdir -p "$work/packages" "$work/src"
for i in $(seq 1 $((size / 4))); do
  mkdir -p "$work/src/$i/res"
  head -c $((4 << 20)) /dev/urandom > "$work/src/$i/res/p$i.bytes"
  bsdtar --format zip --options zip:compression=store -cf "$work/packages/p$(printf %04d "$i").zip" -C "$work/src/$i" res
done
printf 'function Main() LOG.Log("bench: Main") Application.Quit() end\nfunction OnLevelWasLoaded() end\n' > "$work/src/Main.lua"
bsdtar --format zip -cf "$work/packages/a_lua.zip" -C "$work/src" Main.lua
"$reef" publish "$work/packages" "$work/www/hot" --version-num 2 --quiet > /dev/null

# nginx and the version endpoint, on free loopback ports.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/temp"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2; pid $work/nginx/nginx.pid; error_log $work/nginx/error.log warn;
events { worker_connections 256; }
http { access_log off; client_body_temp_path $work/nginx/temp; proxy_temp_path $work/nginx/temp;
  fastcgi_temp_path $work/nginx/temp; uwsgi_temp_path $work/nginx/temp; scgi_temp_path $work/nginx/temp;
  server { listen 127.0.0.1:$port; root $work/www; } }
CONF
/usr/sbin/nginx -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" -g 'daemon off;' &
pids+=($!)
"$reef" serve-update --root "$work/www" --quiet --hot-url "http://127.0.0.1:$port/hot" > "$work/serve.out" 2> /dev/null &
pids+=($!)
for _ in $(seq 200); do grep -q listening "$work/serve.out" 2>/dev/null && curl -s -o /dev/null "http://127.0.0.1:$port/hot/version_num.txt" && break; sleep 0.05; done
vport=$(sed -n 's#^listening on http://127.0.0.1:\([0-9]*\)/$#\1#p' "$work/serve.out")

cp -r "$build/game-android" "$work/game"
sed -i "s/\"UpdateCheck\": \"false\"/\"UpdateCheck\": \"true\"/; s/\"WebPort\": \"[0-9]*\"/\"WebPort\": \"$vport\"/" \
  "$work/game/StreamingAssets/config.txt"

run() {  # run PERSISTENT: the milliseconds from process start to the end after Main
  local t; t=$(date +%s%N)
  "$reef" run --data "$work/game" --platform android --persistent "$1" --quiet --seconds 600 > "$work/run.out" 2>&1 || { echo "reef run failed"; tail -20 "$work/run.out"; exit 1; }
  grep -q "bench: Main" "$1/Log/output_log.txt" || { echo "the update did not reach Main"; tail -20 "$work/run.out"; exit 1; }
  ms "$t"
}
# First start: the data folder is prepared (extracted) and the change set installed.
reef_ms=$(run "$work/persistent")
# A later start: the game holds an older version (the script package alone) and updates to
# the change set; no first-run preparation.
mkdir -p "$work/small"
cp "$work/packages/a_lua.zip" "$work/small/"
mv "$work/www/hot" "$work/www/full"
"$reef" publish "$work/small" "$work/www/hot" --version-num 2 --quiet > /dev/null
run "$work/warm" > /dev/null
rm -rf "$work/www/hot"
"$reef" publish "$work/packages" "$work/www/hot" --version-num 3 --quiet > /dev/null
rm -rf "$work/www/full"
warm_ms=$(run "$work/warm")

# The tools: every package fetched (10 at once), hashed, unpacked.
mkdir -p "$work/tools/zips" "$work/tools/out"
: > "$work/curl.cfg"
for z in "$work"/packages/*.zip; do
  n=$(basename "$z")
  printf 'url = "http://127.0.0.1:%s/hot/%s"\noutput = "%s"\n' "$port" "$n" "$work/tools/zips/$n" >> "$work/curl.cfg"
done
t=$(date +%s%N); curl --silent --no-progress-meter --fail --parallel --parallel-max 10 -K "$work/curl.cfg"; curl_ms=$(ms "$t")
t=$(date +%s%N); md5sum "$work"/tools/zips/*.zip > /dev/null; md5_ms=$(ms "$t")
t=$(date +%s%N); for z in "$work"/tools/zips/*.zip; do bsdtar -xf "$z" -C "$work/tools/out"; done; tar_ms=$(ms "$t")
sum=$((curl_ms + md5_ms + tar_ms))
ratio() { awk -v a="$1" -v b="$sum" 'BEGIN{printf "%.2f", a/b}'; }
printf 'update of %d MiB, process start to Main: first start %d ms (ratio %s), later start %d ms (ratio %s); curl %d + md5sum %d + bsdtar %d = %d ms (goal: ratio <= 1.3)\n' \
  "$size" "$reef_ms" "$(ratio "$reef_ms")" "$warm_ms" "$(ratio "$warm_ms")" "$curl_ms" "$md5_ms" "$tar_ms" "$sum"
