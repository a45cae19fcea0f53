#!/usr/bin/env bash
# `reef run --screenshot`: the sample's hall drawn headless matches docs/hall.png (refreshed by
# `make screenshot`) and its fish pond docs/pond.png (`make pond-screenshot`); bad sizes and
# unwritable files are refused; the font setting reaches the drawing and a missing font is
# reported naming it.
#   run_screenshot.sh REEF PNG_DIFF SOURCE_DIR WORK_DIR
set -euo pipefail
reef=$1 png_diff=$2 src=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
unset REEF_FONT
common=(--fast --persistent "$work/p" --settings "$src/game/settings.dev.json" --log-level info)

"$reef" run --frames 10 --size 1280x720 --screenshot "$work/hall.png" "${common[@]}" \
  >"$work/run.log" 2>&1 || { echo "reef run --screenshot failed:"; cat "$work/run.log"; exit 1; }
grep -q "reef: screenshot $work/hall.png (1280x720)" "$work/run.log"
if [ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ]; then
  "$png_diff" "$src/docs/hall.png" "$work/hall.png" 8 2000 "$work/hall-diff.png" ||
    { echo "docs/hall.png is out of date (make screenshot)"; exit 1; }
fi

# The fish pond after Start and the shots of docs/pond_input.json matches docs/pond.png.
"$reef" run --frames 200 --size 1280x720 --input "$src/docs/pond_input.json" \
  --screenshot "$work/pond.png" "${common[@]}" >"$work/pond.log" 2>&1 ||
  { echo "reef run --screenshot of the pond failed:"; cat "$work/pond.log"; exit 1; }
grep -q "FishPond: fish[0-9]* caught" "$work/pond.log" ||
  { echo "no fish was caught in the pond:"; cat "$work/pond.log"; exit 1; }
if [ -e /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ]; then
  "$png_diff" "$src/docs/pond.png" "$work/pond.png" 8 2000 "$work/pond-diff.png" ||
    { echo "docs/pond.png is out of date (make pond-screenshot)"; exit 1; }
fi

for size in 0x720 1280x-1 1280 99999x10 12x34x; do
  if out=$("$reef" run --frames 1 --size "$size" "${common[@]}" 2>&1); then
    echo "--size $size was accepted"; exit 1
  fi
  grep -q -- "--size wants WIDTHxHEIGHT" <<< "$out" || { echo "--size $size: $out"; exit 1; }
done

rc=0
out=$("$reef" run --frames 1 --screenshot "$work/hall.png/x.png" "${common[@]}" 2>&1) || rc=$?
[ "$rc" -eq 1 ] || { echo "an unwritable screenshot exited $rc"; exit 1; }
grep -q "the screenshot $work/hall.png/x.png cannot be written" <<< "$out" ||
  { echo "unexpected message: $out"; exit 1; }

# A target that is not a regular file is refused and left as it is (never replaced).
mkfifo "$work/fifo.png"
ln -s "$work/hall.png" "$work/link.png"
for target in "$work/fifo.png" "$work/link.png"; do
  rc=0
  out=$(timeout 120 "$reef" run --frames 1 --screenshot "$target" "${common[@]}" 2>&1) || rc=$?
  [ "$rc" -eq 1 ] || { echo "--screenshot $target exited $rc"; exit 1; }
  grep -q "exists and is not a regular file" <<< "$out" || { echo "$target: $out"; exit 1; }
done
[ -p "$work/fifo.png" ] && [ -L "$work/link.png" ] || { echo "a refused target was replaced"; exit 1; }

# A font or replay naming a FIFO is refused at once, never waited on.
sed 's|^{|{\n  "Render.font": "'"$work/fifo.png"'",|' "$src/game/settings.dev.json" >"$work/fifo.json"
timeout 120 "$reef" run --frames 5 --fast --persistent "$work/p" --settings "$work/fifo.json" \
  --headless >"$work/fifofont.log" 2>&1 || { echo "a FIFO font:"; cat "$work/fifofont.log"; exit 1; }
grep -q "not a regular file" "$work/fifofont.log" || { cat "$work/fifofont.log"; exit 1; }
rc=0
out=$(timeout 120 "$reef" run --frames 1 --input "$work/fifo.png" "${common[@]}" 2>&1) || rc=$?
[ "$rc" -ne 0 ] && grep -q "not a regular file" <<< "$out" ||
  { echo "--input FIFO exited $rc: $out"; exit 1; }

sed 's|^{|{\n  "Render.font": "/nonexistent/reef-font.ttf",|' "$src/game/settings.dev.json" \
  >"$work/settings.json"
"$reef" run --frames 5 --fast --persistent "$work/p" --settings "$work/settings.json" \
  --screenshot "$work/nofont.png" >"$work/nofont.log" 2>&1
[ "$(grep -c 'Set the setting "Render.font"' "$work/nofont.log")" -eq 1 ] ||
  { echo "expected one font error:"; cat "$work/nofont.log"; exit 1; }
grep -q "/nonexistent/reef-font.ttf" "$work/nofont.log"
echo "screenshots, sizes and the font setting behave"
