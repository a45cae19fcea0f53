#!/usr/bin/env bash
# The developer's loop on a game made by `reef new`: it runs and draws at once and its own test
# passes; the exit codes when the scripts never start; what --log-level shows on the console;
# --watch reloading a changed script, keeping the old scripts on an error, reloading the fix.
#   run_dev_loop.sh REEF WORK_DIR
set -euo pipefail
reef=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
game=$work/game
fail() { echo "$@"; exit 1; }

"$reef" new "$game" >/dev/null
# A folder that exists is refused and left as it was.
mkdir "$work/taken"
if "$reef" new "$work/taken" 2>"$work/taken.err"; then fail "reef new wrote into a folder that exists"; fi
grep -q "exists already" "$work/taken.err" || fail "unexpected: $(cat "$work/taken.err")"
[ -z "$(ls -A "$work/taken")" ] || fail "reef new wrote into $work/taken"
[ -z "$(ls -A "$work" | grep '\.new-')" ] || fail "reef new left a temporary folder"

"$reef" run --data "$game" --fast --frames 30 --persistent "$work/p" \
  --screenshot "$work/new.png" >"$work/run.log" 2>&1 || fail "the new game failed: $(cat "$work/run.log")"
# The screen (a background, a label and a button) is drawn: far more than one flat colour.
[ "$(stat -c %s "$work/new.png")" -gt 8000 ] || fail "the new game's frame looks blank"
"$reef" script "$game/tests/main_test.lua" --data "$game" --fast --persistent "$work/p" \
  >"$work/test.log" 2>&1 || fail "the generated test failed: $(cat "$work/test.log")"

# Exit codes: a copy of the game broken one way per row; rc, then a text the one line must hold.
variant() {  # variant NAME -> a fresh copy of the game
  rm -rf "$work/$1"; cp -r "$game" "$work/$1"; echo "$work/$1"
}
check_rc() {  # check_rc NAME WANT_RC TEXT ARGS...
  local name=$1 want=$2 text=$3; shift 3
  local rc=0
  "$reef" run --fast --persistent "$work/p-$name" "$@" >"$work/$name.log" 2>&1 || rc=$?
  [ "$rc" -eq "$want" ] || fail "$name: exit $rc, wanted $want: $(cat "$work/$name.log")"
  grep -q -- "$text" "$work/$name.log" || fail "$name: no \"$text\" in: $(cat "$work/$name.log")"
}
d=$(variant syntax); echo 'function Main() (' >"$d/Nerla/Lua/Main.lua"
check_rc syntax 1 "reef: the scripts did not start: .*Main.lua:2: unexpected symbol" --data "$d" --frames 100
d=$(variant runtime); echo 'function Main() error("boom") end' >"$d/Nerla/Lua/Main.lua"
check_rc runtime 1 "reef: the scripts did not start: .*boom" --data "$d" --frames 100
d=$(variant nomain); echo 'x = 1' >"$d/Nerla/Lua/Main.lua"
check_rc nomain 1 'reef: the scripts did not start: the scripts define no global function "Main"' \
  --data "$d" --frames 100
d=$(variant noconfig); rm "$d/StreamingAssets/config.txt"
check_rc noconfig 1 "reef: the configuration cannot be read: .*config.txt" --data "$d" --frames 100
check_rc budget 1 "before the scripts' Main ran" --data "$game" --frames 1
d=$(variant later); printf '%s\n' 'function Main() end' 'function Update() error("later") end' \
  >"$d/Nerla/Lua/Main.lua"
check_rc later 0 "later" --data "$d" --frames 10
echo "exit codes: as wanted"

# --log-level: warnings by default; info adds the game's lines; debug the host's own chatter.
levels() { "$reef" run --data "$game" --fast --frames 10 --persistent "$work/p" "$@" 2>&1; }
out=$(levels)
! grep -q "^\[Log\]" <<<"$out" || fail "the default console shows plain lines: $out"
grep -q "^\[Warning\] No deployment settings" <<<"$out" || fail "warnings are not shown: $out"
out=$(levels --log-level info)
grep -q "Main: the game is running" <<<"$out" || fail "info: no game line: $out"
! grep -q "LuaManager init" <<<"$out" || fail "info shows the host's chatter: $out"
out=$(levels --log-level debug)
grep -q "LuaManager init" <<<"$out" || fail "debug: no host chatter: $out"
out=$(levels --log-level error)
! grep -q "^\[Warning\]" <<<"$out" || fail "error shows warnings: $out"
grep -q "LuaManager init" "$work/p/Log/output_log.txt" || fail "the log file misses host lines"
echo "log levels: as wanted"

# --watch: a running game, its Main.lua saved three times.
main=$game/Nerla/Lua/Main.lua
cp "$main" "$work/Main.lua.orig"
"$reef" run --data "$game" --watch --seconds 30 --persistent "$work/pw" --log-level info \
  >"$work/watch.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for() {  # wait_for TEXT SECONDS
  for _ in $(seq $(( $2 * 20 ))); do grep -q -- "$1" "$work/watch.log" && return 0; sleep 0.05; done
  fail "no \"$1\" within $2 s: $(cat "$work/watch.log")"
}
wait_for "Main: the game is running" 20
sed 's/Main: the game is running/Main: version 2/' "$work/Main.lua.orig" >"$main"
wait_for "Main: version 2" 1
grep -q -- "--watch: .*Main.lua changed" "$work/watch.log" || fail "no line naming the file"
printf 'function Main()\n  LOG.Log("x"\nend\n' >"$main"
wait_for "the old scripts keep running: .*Main.lua:3" 1
kill -0 "$pid" || fail "the game stopped on the syntax error"
sed 's/Main: the game is running/Main: version 3/' "$work/Main.lua.orig" >"$main"
wait_for "Main: version 3" 1
kill -TERM "$pid"
wait "$pid" || fail "the watched run failed: $(cat "$work/watch.log")"
trap - EXIT
echo "reef new, exit codes, log levels and --watch work"
