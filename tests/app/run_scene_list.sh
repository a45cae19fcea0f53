#!/usr/bin/env bash
# A game folder with a scene list boots on its scene 0 instead of the built-in start scene, and
# a malformed list is refused before the first frame.
#   run_scene_list.sh REEF SAMPLE_GAME_DIR WORK_DIR
set -euo pipefail
reef=$1 sample=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample/StreamingAssets" "$sample/Nerla" "$sample/Resources" "$work/"
mkdir -p "$work/Resources/Scenes"
echo '{"name": "Boot", "components": [{"type": "AppMain"}, {"type": "Main"}]}' \
  > "$work/Resources/Scenes/Boot.json"
echo '["Scenes/Boot"]' > "$work/scenes.json"
cat > "$work/check.lua" <<'LUA'
assert(Game and Game.started, "the scripts' Main has not run")
assert(GameObject.Find("Boot"), "scene 0 was not loaded")
assert(not GameObject.Find("AppMain"), "the built-in start scene was made as well")
assert(SceneManager.activeSceneIndex == 0 and SceneManager.sceneCountInBuildSettings == 1)
LUA
"$reef" script "$work/check.lua" --data "$work" --fast --quiet --persistent "$work/p" \
  --settings "$sample/settings.dev.json"

echo '{"not": "a list"}' > "$work/scenes.json"
if err=$("$reef" run --data "$work" --frames 1 --persistent "$work/p" 2>&1); then
  echo "a malformed scene list was accepted"; exit 1
fi
grep -q "scenes.json must be a JSON array of scene template paths" <<< "$err" ||
  { echo "unexpected error: $err"; exit 1; }
echo "the scene list boots scene 0 and a malformed one is refused"
