#pragma once
// Script exposure of the engine's scene objects: Object, GameObject, Component, Transform.
#include "binding/lua_api.h"

namespace reef::lua {

// Registers the classes; call once per state before binding classes that derive from them.
void BindEngine(lua_State* L);

}  // namespace reef::lua
