/*
 * Exposes the extraction operation and the boot manager to Lua. RegisterBootBindings only lists
 * BindBoot; the class tables are built when BindBoot is called with a Lua state.
 */
#include "boot/lua_boot.h"

#include "boot/game_manager.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

void BindBoot(lua_State* L) {
    // The ok getter is a lambda without a matching setter, so scripts can poll the result but not
    // change it.
    lua::Class<ExtractFileOperation>(L, "ExtractFileOperation")
        .Property("isDone", &ExtractFileOperation::isDone)
        .Property("ok", [](const ExtractFileOperation& op) { return op.ok; });
    // Scripts call StartExtractFile under the name ExtractFile and poll the operation type bound
    // above.
    lua::Class<GameManager>(L, "GameManager")
        .Base<Component>()
        .StaticField("initialize", &GameManager::initialize)
        .StaticField("isUpdateModulChange", &GameManager::isUpdateModulChange)
        .Static("LoadFromFile", &GameManager::LoadFromFile)
        .Static("LoadAndDecode", &GameManager::LoadAndDecode)
        .Static("GetBuffKeyLen", &GameManager::GetBuffKeyLen)
        .Method("ExtractFile", &GameManager::StartExtractFile)
        .Method("RequestUpdateUrl", &GameManager::RequestUpdateUrl)
        .Method("RequestStopServerState", &GameManager::RequestStopServerState)
        .Method("OnInitialize", &GameManager::OnInitialize)
        .Method("QuitGame", &GameManager::QuitGame);
}

void RegisterBootBindings() {
    lua::Bindings::Add("boot", &BindBoot);
}

}  // namespace reef
