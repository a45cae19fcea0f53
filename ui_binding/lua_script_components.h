#pragma once
// Script exposure of the script-backed components (LuaBehaviour, DragBehaviour, DropBehaviour,
// PointerEventListener) and of Resources' template instantiation.
#include "lua/lua_api.h"

namespace reef::lua {

void BindScriptComponents(lua_State* L);
// Adds BindScriptComponents to lua::Bindings as "script_components".
void RegisterScriptComponentsBindings();

}  // namespace reef::lua
