/*
 * Passes registration on to the script bindings, and on reset clears scene state, then asset
 * lookup state.
 */
#include "engine/assets/register_assets.h"

#include "engine/assets/asset_lookup.h"
#include "engine/assets/lua_assets.h"
#include "engine/assets/scene_manager.h"

namespace reef {

void RegisterEngineAssets() {
    RegisterAssetsBindings();
}

void ResetEngineAssets() {
    SceneManager::Reset();
    AssetLookup::Reset();
}

}  // namespace reef
