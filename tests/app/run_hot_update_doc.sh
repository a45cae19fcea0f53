#!/usr/bin/env bash
# The hot-update walkthrough runs as written: the page's ```sh blocks, in order, in an empty
# folder, with reef on PATH, the data folders below that folder ($XDG_DATA_HOME) and the two
# ports the page sets replaced by free loopback ports. Then version 2 must be installed, its
# package fetched through nginx.
#   run_hot_update_doc.sh REEF PAGE WORK_DIR
set -euo pipefail
reef=$1 page=$2 work=$(realpath -m "$3")
[ -x /usr/sbin/nginx ] || { echo "nginx is not installed (scripts/bootstrap installs nginx-light)"; exit 77; }
rm -rf "$work"
mkdir -p "$work/run" "$work/bin"
# As root nginx's workers run as "nobody", who must reach the served tree.
chmod 755 "$work" "$work/run"
fail() { echo "$@"; exit 1; }
ln -s "$(realpath "$reef")" "$work/bin/reef"

free_port() {  # a loopback port nobody listens on, other than $1
  local p
  for _ in $(seq 100); do
    p=$(( 20000 + RANDOM % 40000 ))
    [ "$p" != "${1:-}" ] || continue
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  fail "no free loopback port"
}
update_port=$(free_port) cdn_port=$(free_port "$update_port")

# The blocks, and the page's port lines (asserted, so a changed page cannot skip this).
awk '/^```sh$/ { on = 1; next } /^```$/ { on = 0 } on' "$page" >"$work/page.sh"
grep -q '^UPDATE_PORT=36782 ' "$work/page.sh" || fail "the page no longer sets UPDATE_PORT=36782"
grep -q '^CDN_PORT=8080 ' "$work/page.sh" || fail "the page no longer sets CDN_PORT=8080"
sed -i -e "s/^UPDATE_PORT=36782 /UPDATE_PORT=$update_port /" \
  -e "s/^CDN_PORT=8080 /CDN_PORT=$cdn_port /" "$work/page.sh"

# The page runs in a process group of its own (its background server with it); nginx, which
# detaches, is stopped through its pid file.
page_pid=""
cleanup() {
  [ -z "$page_pid" ] || kill -- "-$page_pid" 2>/dev/null || true
  if [ -f "$work/run/nginx/nginx.pid" ]; then kill "$(cat "$work/run/nginx/nginx.pid")" 2>/dev/null || true; fi
}
trap cleanup EXIT
mkdir -p "$work/home"
(cd "$work/run" && PATH="$work/bin:$PATH" HOME="$work/home" exec env -u XDG_DATA_HOME \
  setsid bash -euo pipefail "$work/page.sh") >"$work/page.log" 2>&1 &
page_pid=$!
rc=0
wait "$page_pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the page's commands failed ($rc): $(cat "$work/page.log")"

log=$(cat "$work/page.log")
data=$work/home/.local/share/reef/mygame/StreamingAssets
grep -q "Main: the game is running" <<<"$log" || fail "version 1 never ran: $log"
grep -q "Main: version 2 is running" <<<"$log" || fail "version 2 never ran: $log"
[ "$(cat "$data/version_num.txt")" = 2 ] || fail "installed: $(cat "$data/version_num.txt")"
cmp -s "$data/Main.lua" "$work/run/mygame/Nerla/Lua/Main.lua" || fail "the installed Main.lua is not version 2's"
grep -q "GET /2/res_bundle_data.dat" "$work/run/nginx/logs/access.log" ||
  fail "version 2 was not fetched through nginx: $(cat "$work/run/nginx/logs/access.log")"
for phase in download unpack; do
  grep -q "^update: $phase .*100%" <<<"$log" || fail "no $phase at 100%: $log"
done
grep -q "^installed: version 2$" <<<"$log" || fail "the page does not show version 2 installed: $log"
[ ! -f "$work/run/nginx/nginx.pid" ] || fail "the page left nginx running"
for _ in $(seq 50); do kill -0 -- "-$page_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 -- "-$page_pid" 2>/dev/null || fail "the page left reef serve-update running"
echo "the hot-update walkthrough installs version 2 through nginx"
