#pragma once
// Script exposure of the assets room: SceneManager (LoadScene(index | name),
// sceneCountInBuildSettings, activeSceneIndex) and the asset classes. Assets are value-owned: a
// script holds a shared reference, and an asset whose bundle was closed with its loaded objects
// reads alive == false and has released its data.
//   Asset (name, alive, TypeName()), TextAsset (text, bytes), DataAsset (data as a table),
//   Texture2D (New(w, h[, name]), width, height, filterMode, EncodeToPNG, EncodeToJPG,
//   LoadImage) + FilterMode, Sprite (Sprite.Create(tex, rect[, pivot]), texture, rect, pivot),
//   AudioClip (length, frequency, channels, samples, bitsPerSample, loadState, LoadAudioData,
//   UnloadAudioData, AudioClip.LoadFromFile(path) -> clip or nil) + AudioDataLoadState,
//   TemplateAsset
//   (Instantiate([parent]) -> GameObject), VideoClip (bytes, length), AssetBundleManifest
//   (GetAllAssetBundles, GetDirectDependencies, GetAllDependencies).
// Sprite.rect is a Rect, the class the UI binding (engine/ui/lua_ui.h) registers. Material is
// bound with the renderers (engine/render/lua_render.h).
#include "lua/lua_api.h"

namespace reef::lua {

void BindAssets(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindAssets to lua::Bindings as "assets".
void RegisterAssetsBindings();

}  // namespace reef
