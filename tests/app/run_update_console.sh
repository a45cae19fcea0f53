#!/usr/bin/env bash
# What `reef run` shows of an update: on a terminal each phase with a bar ends at 100% and a line
# feed; a run stopped mid-download (its budget ending, or SIGTERM) says so at exit, and the next
# run completes the update. The packages come from nginx slowed down, or from serve-update.
#   run_update_console.sh REEF WORK_DIR
set -euo pipefail
reef=$1 work=$(realpath -m "$2")
[ -x /usr/sbin/nginx ] || { echo "nginx is not installed (scripts/bootstrap installs nginx-light)"; exit 77; }
rm -rf "$work"
mkdir -p "$work/nginx/logs" "$work/nginx/temp"
chmod 755 "$work"  # nginx's workers (as root: "nobody") read the tree
fail() { echo "$@"; exit 1; }
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
      [ ! -f "$work/nginx/nginx.pid" ] || kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null || true' EXIT

# A new game with the update on, its panels in bundles, and one version of 2 MB of scripts and data.
game=$work/game
"$reef" new "$game" >/dev/null
sed -i -e 's/"UpdateMode": "false"/"UpdateMode": "true"/' -e 's/"UpdateCheck": "false"/"UpdateCheck": "true"/' \
  "$game/StreamingAssets/config.txt"
mkdir -p "$work/assets/prefabs/loading" "$work/assets/prefabs/update" "$work/src/data" "$work/packages"
cp "$game/Resources/Prefabs/Loading/LoadingPanel.json" "$work/assets/prefabs/loading/LoadingPanel.prefab"
cp "$game/Resources/Prefabs/Update/AbnormalPanel.json" "$work/assets/prefabs/update/AbnormalPanel.prefab"
"$reef" pack "$work/assets" "$game/StreamingAssets" >/dev/null
cp "$game/Nerla/Lua/Main.lua" "$work/src/"
head -c 2000000 /dev/urandom >"$work/src/data/noise.bin"
"$reef" package "$work/src" "$work/packages/all.zip" >/dev/null
"$reef" publish "$work/packages" "$work/tree" --quiet >/dev/null

port=""
serve() {  # serve NAME [serve-update options]: a version server; its port in $port
  local out=$work/$1.out; shift
  "$reef" serve-update --game "$game" --root "$work/tree" --quiet "$@" >"$out" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do
    port=$(sed -n 's#^listening on http://127\.0\.0\.1:\([0-9]*\)/$#\1#p' "$out")
    [ -z "$port" ] || return 0
    sleep 0.05
  done
  fail "serve-update did not start: $(cat "$out")"
}
use() { sed -i "s/\"WebPort\": \"[0-9]*\"/\"WebPort\": \"$1\"/" "$game/StreamingAssets/config.txt"; }

# nginx at 200 kB/s: the download takes about ten seconds.
for _ in $(seq 20); do
  cdn=$(( 20000 + RANDOM % 40000 ))
  (exec 3<>"/dev/tcp/127.0.0.1/$cdn") 2>/dev/null || break
done
cat >"$work/nginx/nginx.conf" <<EOF
$( [ "$(id -u)" != 0 ] || echo "user root root;" )
worker_processes 1;
pid $work/nginx/nginx.pid;
events { worker_connections 16; }
http {
    access_log off;
    client_body_temp_path $work/nginx/temp;
    server { listen 127.0.0.1:$cdn; root $work/tree; limit_rate 200k; }
}
EOF
/usr/sbin/nginx -p "$work/nginx" -c nginx.conf -e "$work/nginx/logs/error.log" ||
  fail "nginx did not start: $(cat "$work/nginx/logs/error.log")"
serve slow --hot-url "http://127.0.0.1:$cdn"
slow=$port
serve fast
fast=$port

run() {  # run NAME ARGS...: a run of the game, its output in $work/NAME.log
  local name=$1; shift
  "$reef" run --data "$game" --persistent "$work/p" "$@" >"$work/$name.log" 2>&1
}
cut="reef: the run stopped in the middle of the update (download); the next run checks again"

use "$slow"
rc=0; run budget --seconds 3 || rc=$?
grep -qxF "$cut" "$work/budget.log" || fail "budget: no cut-off line ($rc): $(cat "$work/budget.log")"
"$reef" run --data "$game" --persistent "$work/p" --seconds 60 >"$work/signal.log" 2>&1 &
pid=$!
pids+=("$pid")
for _ in $(seq 100); do grep -q "^update: download" "$work/signal.log" && break; sleep 0.05; done
sleep 0.5
kill -TERM "$pid"
wait "$pid" || true
grep -qxF "$cut" "$work/signal.log" || fail "SIGTERM: no cut-off line: $(cat "$work/signal.log")"

# The next run, on a terminal, completes the update: what the terminal shows of each line is
# the text after its last redraw.
use "$fast"
script -qefc "$(printf '%q ' "$reef" run --data "$game" --persistent "$work/p" --seconds 3 --log-level info)" \
  /dev/null >"$work/tty.log" 2>&1 || fail "the completing run failed: $(cat "$work/tty.log")"
shown=$(tr -d '\r' <"$work/tty.log" | sed 's/.*\x1b\[K//')
grep -q "Main: the game is running" <<<"$shown" || fail "the update did not complete: $shown"
for phase in download unpack; do
  lines=$(grep "^update: $phase" <<<"$shown") || fail "no $phase line: $shown"
  [ "$(wc -l <<<"$lines")" -eq 1 ] && grep -q "\] 100%" <<<"$lines" ||
    fail "the $phase line does not end at 100% with a line feed: $shown"
done
done_at=$(grep -n "^update: unpack .*100%" <<<"$shown" | cut -d: -f1)
main_at=$(grep -n "Main: the game is running" <<<"$shown" | cut -d: -f1)
[ "$done_at" -lt "$main_at" ] || fail "the unpacking ends after the Main it started: $shown"
! grep -q "middle of the update" <<<"$shown" || fail "a complete run says it was cut off: $shown"
cmp -s "$work/src/data/noise.bin" "$work/p/StreamingAssets/data/noise.bin" || fail "data/noise.bin is not installed"
echo "the update's console: bars end at 100%, runs cut off say so, the next run completes"
