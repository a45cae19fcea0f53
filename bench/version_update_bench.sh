#!/usr/bin/env bash
# The whole version check and hot update of a change set of SIZE MiB (default 256), from process
# start to the updated scripts' "Main": `reef run --platform android` (30 frames a second) on a
# copy of the sample game asks `reef serve-update` for the version and updates from nginx on
# loopback. Against, in the same run and over the same link, the sum of the tools doing the same
# work: `curl --parallel` (10 at once) fetching every package, `md5sum` of them, `bsdtar -x` of
# each and one `sync -f` of the output (the host makes what it unpacked durable before Main).
# Goals: at most 2 times the sum unthrottled, at most 1.3 times over a 40 MB/s link. The packages
# are random (incompressible) and stored, 4 MiB each. Two figures per link: the first start
# (which also prepares the data folder) and a later start that updates from an older version.
# The throttled link is bench/scripts/shared_rate_proxy.py in front of nginx: one rate for all
# connections together (nginx's limit_rate is per connection).
# Usage: bench/version_update_bench.sh [BUILD_DIR] (default build); SIZE=N MiB; LINKS="0 40"
# (MB/s, 0: unthrottled). Everything it makes is removed at the end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
reef="$build/app/reef"
size=${SIZE:-256}
here=$(cd "$(dirname "$0")" && pwd)
links=${LINKS:-0 40}
for tool in /usr/sbin/nginx curl md5sum bsdtar python3; do
  command -v "$tool" > /dev/null || { echo "needs $tool"; exit 1; }
done
work=$(mktemp -d)
chmod 755 "$work"  # nginx workers may run as another user
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
trap "exit 1" INT TERM  # so that an interrupted run cleans up too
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
rm -rf "$work/src"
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

run() {  # run PERSISTENT: the milliseconds from process start to the end after Main
  local t; t=$(date +%s%N)
  "$reef" run --data "$work/game" --platform android --persistent "$1" --quiet --seconds 600 > "$work/run.out" 2>&1 || { echo "reef run failed"; tail -20 "$work/run.out"; exit 1; }
  grep -q "bench: Main" "$1/Log/output_log.txt" || { echo "the update did not reach Main"; tail -20 "$work/run.out"; exit 1; }
  ms "$t"
}

measure() {  # measure LINK_MBPS: one line of figures over that link
  local link=$1 hot=$port proxy=
  if [ "$link" -gt 0 ]; then
    python3 "$here/scripts/shared_rate_proxy.py" "$port" $((link * 1000000)) > "$work/proxy.out" &
    proxy=$!; pids+=("$proxy")
    for _ in $(seq 200); do grep -q listening "$work/proxy.out" 2>/dev/null && break; sleep 0.05; done
    hot=$(sed -n 's/^listening on //p' "$work/proxy.out")
  fi
  rm -rf "$work/www/hot"
  "$reef" publish "$work/packages" "$work/www/hot" --version-num 2 --quiet > /dev/null
  "$reef" serve-update --root "$work/www" --quiet --hot-url "http://127.0.0.1:$hot/hot/current" > "$work/serve.out" 2> /dev/null &
  local serve=$!; pids+=("$serve")
  for _ in $(seq 200); do grep -q listening "$work/serve.out" 2>/dev/null && curl -s -o /dev/null "http://127.0.0.1:$hot/hot/current/version_num.txt" && break; sleep 0.05; done
  local vport; vport=$(sed -n 's#^listening on http://127.0.0.1:\([0-9]*\)/$#\1#p' "$work/serve.out")

  rm -rf "$work/game" "$work/persistent" "$work/warm" "$work/small"
  cp -r "$build/game-android" "$work/game"
  sed -i "s/\"UpdateCheck\": \"false\"/\"UpdateCheck\": \"true\"/; s/\"WebPort\": \"[0-9]*\"/\"WebPort\": \"$vport\"/" \
    "$work/game/StreamingAssets/config.txt"
  # First start: the data folder is prepared (extracted) and the change set installed.
  local reef_ms warm_ms; reef_ms=$(run "$work/persistent")
  rm -rf "$work/persistent"
  # A later start: the game holds an older version (the script package alone) and updates to
  # the change set; no first-run preparation.
  mkdir -p "$work/small"
  cp "$work/packages/a_lua.zip" "$work/small/"
  rm -rf "$work/www/hot"
  "$reef" publish "$work/small" "$work/www/hot" --version-num 2 --quiet > /dev/null
  run "$work/warm" > /dev/null
  rm -rf "$work/www/hot"
  "$reef" publish "$work/packages" "$work/www/hot" --version-num 3 --quiet > /dev/null
  warm_ms=$(run "$work/warm")
  rm -rf "$work/warm"
  kill "$serve"; wait "$serve" 2>/dev/null || true

  # The tools over the same link: every package fetched (10 at once), hashed, unpacked, synced.
  rm -rf "$work/tools"; mkdir -p "$work/tools/zips" "$work/tools/out"
  : > "$work/curl.cfg"
  for z in "$work"/packages/*.zip; do
    n=$(basename "$z")
    printf 'url = "http://127.0.0.1:%s/hot/current/%s"\noutput = "%s"\n' "$hot" "$n" "$work/tools/zips/$n" >> "$work/curl.cfg"
  done
  local t curl_ms md5_ms tar_ms
  t=$(date +%s%N); curl --silent --no-progress-meter --fail --parallel --parallel-max 10 -K "$work/curl.cfg"; curl_ms=$(ms "$t")
  t=$(date +%s%N); md5sum "$work"/tools/zips/*.zip > /dev/null; md5_ms=$(ms "$t")
  t=$(date +%s%N); for z in "$work"/tools/zips/*.zip; do bsdtar -xf "$z" -C "$work/tools/out"; done; sync -f "$work/tools/out"; tar_ms=$(ms "$t")
  rm -rf "$work/tools"
  if [ -n "$proxy" ]; then kill "$proxy"; wait "$proxy" 2>/dev/null || true; fi
  local sum=$((curl_ms + md5_ms + tar_ms)) what="loopback unthrottled" goal=2
  [ "$link" -gt 0 ] && what="$link MB/s shared link" && goal=1.3
  ratio() { awk -v a="$1" -v b="$sum" 'BEGIN{printf "%.2f", a/b}'; }
  printf 'update of %d MiB, %s, process start to Main: first start %d ms (ratio %s), later start %d ms (ratio %s); curl %d + md5sum %d + bsdtar and sync %d = %d ms (goal: ratio <= %s)\n' \
    "$size" "$what" "$reef_ms" "$(ratio "$reef_ms")" "$warm_ms" "$(ratio "$warm_ms")" "$curl_ms" "$md5_ms" "$tar_ms" "$sum" "$goal"
}
for link in $links; do measure "$link"; done
