#pragma once
// Script exposure of the engine's scene objects: Object, GameObject, Component and Transform.
#include "lua/lua_api.h"

namespace reef::lua {

// Registers the classes; the classes deriving from them are bound after.
void BindEngine(lua_State* L);
// Adds BindEngine to lua::Bindings as "engine".
void RegisterEngineBindings();

}  // namespace reef::lua
