#include "engine/assets/lua_assets.h"

#include <string>

#include "binding/bindings.h"
#include "binding/class.h"
#include "engine/assets/scene_manager.h"

namespace reef::lua {

void BindAssets(lua_State* L) {
    Class<SceneManager>(L, "SceneManager")
        .Static("LoadScene", [](int index) { SceneManager::LoadScene(index); },
                [](std::string name) { SceneManager::LoadScene(name); })
        .StaticProperty("sceneCountInBuildSettings", &SceneManager::sceneCountInBuildSettings)
        .StaticProperty("activeSceneIndex", &SceneManager::activeSceneIndex);
}

}  // namespace reef::lua

namespace reef {

void RegisterAssetsBindings() {
    lua::Bindings::Add("assets", &lua::BindAssets);
}

}  // namespace reef
