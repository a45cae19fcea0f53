#!/usr/bin/env bash
# `reef run --window`: refused without a display; under Xvfb a click on the window reaches the
# start button's script handler (opening the fish pond), Escape is the game's back key (closing
# the pond, then quitting), and the window's last frame equals the headless frame after the same
# click and back key replayed.
#   run_window.sh REEF PNG_DIFF WORK_DIR      (exit 77: skipped)
set -euo pipefail
reef=$1 png_diff=$2 work=$3
rm -rf "$work"
mkdir -p "$work"

# Without a display the window is refused at once, saying why, with exit status 2.
rc=0
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$reef" run --window --frames 1 \
  --persistent "$work/p" 2>&1) || rc=$?
[ "$rc" -eq 2 ] || { echo "--window without a display exited $rc: $err"; exit 1; }
grep -q "no display: --window needs an X11 or Wayland display" <<< "$err" ||
  { echo "unexpected message: $err"; exit 1; }

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (Debian packages xvfb and xdotool)"; exit 77; }
done

display=""
for n in $(seq 80 180); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

# 640x360 shows the hall at half its design size: the start button's centre is at (320, 200)
# from the lower left, (320, 160) from the window's top left.
common=(--size 640x360 --persistent "$work/p" --log-level info)
# Under LeakSanitizer the window process keeps leak checks off: the display's libraries (D-Bus,
# the GL driver) keep allocations of their own at exit. The headless run below keeps them on.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$reef" run --window --seconds 20 --screenshot "$work/window.png" "${common[@]}" \
  >"$work/window.log" 2>&1 &
game=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Reef$' | head -n1) ||
  { echo "no window appeared"; kill "$game"; cat "$work/window.log"; exit 1; }
# The click once the hall's Start has bound its controls.
for _ in $(seq 200); do grep -q "HallPanel: open" "$work/window.log" && break; sleep 0.05; done
grep -q "HallPanel: open" "$work/window.log" ||
  { echo "the hall did not open:"; kill "$game"; cat "$work/window.log"; exit 1; }
xdotool mousemove --window "$window" 320 160 click 1
for _ in $(seq 200); do grep -q "HallPanel: StartButton pressed" "$work/window.log" && break; sleep 0.05; done
# Start opens the fish pond: the back key returns to the hall, and there it quits.
for _ in $(seq 200); do grep -q "FishPond: open" "$work/window.log" && break; sleep 0.05; done
xdotool key Escape
for _ in $(seq 200); do grep -q "FishPond: back to the hall" "$work/window.log" && break; sleep 0.05; done
xdotool key Escape
wait "$game" || { echo "reef run --window failed:"; cat "$work/window.log"; exit 1; }
grep -q "HallPanel: StartButton pressed" "$work/window.log" ||
  { echo "the click did not reach the button's handler:"; cat "$work/window.log"; exit 1; }
grep -q "FishPond: back to the hall" "$work/window.log" ||
  { echo "Escape did not close the fish pond:"; cat "$work/window.log"; exit 1; }
grep -q "Game: back key, quitting" "$work/window.log" ||
  { echo "Escape did not reach the game as the back key:"; cat "$work/window.log"; exit 1; }

cat >"$work/click.json" <<'JSON'
[{"frame": 10, "type": "pointerDown", "x": 320, "y": 200},
 {"frame": 11, "type": "pointerUp", "x": 320, "y": 200},
 {"frame": 14, "type": "key", "key": "Escape", "down": true},
 {"frame": 18, "type": "key", "key": "Escape", "down": false}]
JSON
"$reef" run --headless --fast --frames 20 --input "$work/click.json" \
  --screenshot "$work/headless.png" "${common[@]}" >"$work/headless.log" 2>&1 ||
  { echo "reef run --headless failed:"; cat "$work/headless.log"; exit 1; }
grep -q "HallPanel: StartButton pressed" "$work/headless.log" ||
  { echo "the replayed click did not reach the handler:"; cat "$work/headless.log"; exit 1; }
# The back key held for frames closes the pond once and does not quit.
if ! grep -q "FishPond: back to the hall" "$work/headless.log" ||
  grep -q "back key, quitting" "$work/headless.log"; then
  echo "a held back key did not just close the pond:"; cat "$work/headless.log"; exit 1
fi
# The window may draw with another renderer (OpenGL): allow small differences at edges.
"$png_diff" "$work/headless.png" "$work/window.png" 24 400 "$work/diff.png"
echo "the window took the click and drew the headless frame ($(grep -o 'the [a-z0-9]* renderer' "$work/window.log"))"
