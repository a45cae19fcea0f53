#pragma once
// Script exposure of the assets room: SceneManager (LoadScene(index | name),
// sceneCountInBuildSettings, activeSceneIndex).
#include "binding/lua_api.h"

namespace reef::lua {

void BindAssets(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindAssets to lua::Bindings as "assets".
void RegisterAssetsBindings();

}  // namespace reef
