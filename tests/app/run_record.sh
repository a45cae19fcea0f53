#!/usr/bin/env bash
# `reef run --record` in a window under Xvfb: two clicks on a new game's button are recorded, and
# the recording replayed headless gives the same clicks. An unwritable record file is said at
# once and the game runs anyway.
#   run_record.sh REEF WORK_DIR      (exit 77: skipped)
set -euo pipefail
reef=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "$@"; exit 1; }
"$reef" new "$work/game" >/dev/null

out=$("$reef" run --data "$work/game" --fast --frames 30 --persistent "$work/p" \
  --record "$work/no/such/folder/rec.json" 2>&1) || fail "an unwritable --record stopped the run: $out"
grep -q "does not exist or is not writable; the session is not recorded" <<<"$out" ||
  fail "unexpected: $out"

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (Debian packages xvfb and xdotool)"; exit 77; }
done
display=""
for n in $(seq 181 280); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

# 640x360: the button's centre is at (320, 160) from the lower left, (320, 200) from the top.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$reef" run --data "$work/game" --window --seconds 20 --size 640x360 --persistent "$work/p" \
  --log-level info --record "$work/rec.json" >"$work/window.log" 2>&1 &
game=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Reef$' | head -n1) ||
  { kill "$game"; fail "no window appeared: $(cat "$work/window.log")"; }
for _ in $(seq 200); do grep -q "Main: the game is running" "$work/window.log" && break; sleep 0.05; done
xdotool mousemove --window "$window" 320 200 click 1
sleep 0.3
xdotool mousemove --window "$window" 300 190 click 1
for _ in $(seq 200); do grep -q "button clicked 2" "$work/window.log" && break; sleep 0.05; done
sleep 0.2
xdotool key Escape  # no Game.CheckApplicationQuit: the back key quits
wait "$game" || fail "the window run failed: $(cat "$work/window.log")"
grep -q "button clicked 2" "$work/window.log" || fail "the clicks did not land: $(cat "$work/window.log")"
grep -q '"type":"pointerDown"' "$work/rec.json" || fail "no press recorded: $(cat "$work/rec.json")"
grep -q '"key":"Escape"' "$work/rec.json" || fail "the back key was not recorded"

last=$(grep -o '"frame":[0-9]*' "$work/rec.json" | tail -n1 | cut -d: -f2)
"$reef" run --data "$work/game" --headless --fast --frames $((last + 5)) --size 640x360 \
  --persistent "$work/p2" --log-level info --input "$work/rec.json" >"$work/replay.log" 2>&1 ||
  fail "the replay failed: $(cat "$work/replay.log")"
grep -q "button clicked 2" "$work/replay.log" || fail "the replay did not click twice: $(cat "$work/replay.log")"
echo "two clicks recorded in a window and replayed headless"
