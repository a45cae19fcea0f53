#!/usr/bin/env bash
# The notice dialog answered without a player: `--answer confirm|cancel` presses its buttons, and
# a `--input` replay clicks them where the sample game's dialog draws them on a 1280 x 720 screen
# (confirm2 at 640, 240 from the lower left).
#   run_notice_answers.sh REEF SAMPLE_GAME_DIR WORK_DIR
set -euo pipefail
reef=$1 sample=$2 work=$3
rm -rf "$work"
mkdir -p "$work"

# check.lua EXPECTED BUTTONS: opens the dialog and waits for the answer.
write_check() {
  cat > "$work/$1.lua" <<LUA
local pressed
local cancel = $3 and function() pressed = "cancel" end or nil
Abonormal.Show("answer me", function() pressed = "confirm" end, cancel)
assert(Abonormal.panel, "the notice dialog was not built")
assert(Abonormal.panel.transform.parent.gameObject.name == "FX_NOTICE")
for _ = 1, 400 do
  if pressed then break end
  coroutine.yield()
end
assert(pressed == "$2", "expected $2, got " .. tostring(pressed))
assert(Abonormal.panel == nil, "the dialog stayed open")
LUA
}
run() {
  "$reef" script "$work/$1.lua" --fast --quiet --persistent "$work/p-$1" \
    --settings "$sample/settings.dev.json" "${@:2}"
}

write_check confirm confirm true
run confirm --answer confirm
write_check cancel cancel true
run cancel --answer cancel
write_check one confirm false
run one --answer cancel

# A click every 10 frames on confirm2: the first after the dialog opens answers it.
{
  echo "["
  for f in $(seq 10 10 390); do
    echo "{\"frame\": $f, \"type\": \"pointerDown\", \"x\": 640, \"y\": 240},"
    echo "{\"frame\": $((f + 1)), \"type\": \"pointerUp\", \"x\": 640, \"y\": 240},"
  done
  echo "{\"frame\": 400, \"type\": \"pointerMove\", \"x\": 0, \"y\": 0}]"
} > "$work/clicks.json"
write_check click confirm false
run click --input "$work/clicks.json"

if "$reef" run --answer maybe --frames 1 2> "$work/err"; then
  echo "--answer maybe was accepted"; exit 1
fi
grep -q -- "--answer wants confirm or cancel" "$work/err"
echo "notices answered by --answer and by a replayed click"
