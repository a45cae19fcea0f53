#!/usr/bin/env bash
# --watch on what editors and file managers do to a running game's scripts: temporary files
# (ignored), a burst of saves (one reload, of the last), the script renamed away and back, deleted
# and written again, a watched folder removed, then the whole script folder removed. Each error
# keeps the old scripts running, and the game runs on to a clean exit.
#   run_watch_bad_input.sh REEF WORK_DIR
set -euo pipefail
reef=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "$@"; exit 1; }
game=$work/game
"$reef" new "$game" >/dev/null
lua=$game/Nerla/Lua
main=$lua/Main.lua
cp "$main" "$work/Main.lua.orig"
mkdir "$lua/extra"
echo 'return {}' >"$lua/extra/helper.lua"
version() { sed "s/Main: the game is running/Main: $1/" "$work/Main.lua.orig"; }

log=$work/watch.log
"$reef" run --data "$game" --watch --seconds 60 --persistent "$work/p" --log-level info >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for() {  # wait_for TEXT SECONDS
  for _ in $(seq $(( $2 * 20 ))); do grep -q -- "$1" "$log" && return 0; sleep 0.05; done
  fail "no \"$1\" within $2 s: $(cat "$log")"
}
count() { grep -c -- "$1" "$log" || true; }
wait_count() {  # wait_count TEXT N: until TEXT is in N lines (1 s at most)
  for _ in $(seq 20); do [ "$(count "$1")" -ge "$2" ] && return 0; sleep 0.05; done
  fail "\"$1\" not in $2 lines: $(cat "$log")"
}
reloads() { count "--watch: .* changed, reloading"; }
kept="the old scripts keep running: .*Main.lua"
running() { kill -0 "$pid" 2>/dev/null || fail "the game stopped: $(cat "$log")"; }
wait_for "Main: the game is running" 20
sleep 0.3  # the watch begins in the frame after Main ran

# Editors' temporaries and backups are not scripts.
for f in .Main.lua.swp Main.lua~ "#Main.lua#" 4913 .#Main.lua notes.txt; do echo x >"$lua/$f"; done
rm -f "$lua/.Main.lua.swp" "$lua/4913"
sleep 0.4
[ "$(reloads)" -eq 0 ] || fail "a temporary file reloaded the scripts: $(cat "$log")"

# A burst of saves 20 ms apart (written by the shell itself): one reload, of the last.
saves=()
for i in $(seq 10); do saves+=("$(version "burst $i")"); done
for s in "${saves[@]}"; do printf '%s\n' "$s" >"$main"; sleep 0.02; done
wait_for "Main: burst 10" 1
sleep 0.3
[ "$(reloads)" -eq 1 ] || fail "the burst reloaded $(reloads) times: $(cat "$log")"
! grep -q "Main: burst [1-9]$" "$log" || fail "an intermediate save ran: $(cat "$log")"

# Renamed away, then back; deleted, then written again.
mv "$main" "$lua/Main.lua.bak"
wait_count "$kept" 1
running
mv "$lua/Main.lua.bak" "$main"
wait_count "Main: burst 10" 2
rm "$main"
wait_count "$kept" 2
running
version "written again" >"$main"
wait_for "Main: written again" 1
[ "$(reloads)" -eq 5 ] || fail "$(reloads) reloads for five changes: $(cat "$log")"

# A watched folder removed: said once, and the rest is still watched.
rm -r "$lua/extra"
wait_for "the watched folder .*extra was removed" 1
version "after extra" >"$main"
wait_for "Main: after extra" 1

# The whole script folder removed: said, the old scripts keep running, and so does the game.
mv "$lua" "$work/Lua.moved"
wait_for "the watched folder .*Nerla/Lua was removed or moved" 1
sleep 0.3
running
kill -TERM "$pid"
wait "$pid" || fail "the watched run failed: $(cat "$log")"
trap - EXIT
grep -q "scene: AppMain, GameManager, EventSystem, MainScreen;" "$log" ||
  fail "the reloads left more than one screen: $(tail -1 "$log")"
echo "--watch: temporaries ignored, a burst reloads once, renames, deletions and removed folders reported"
