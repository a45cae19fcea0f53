#pragma once
// Script exposure of input: Input (GetKey, GetKeyDown, GetKeyUp by KeyCode or name,
// GetMouseButton, GetMouseButtonDown, GetMouseButtonUp, GetTouch, anyKey, mousePosition,
// touchCount, touches, multiTouchEnabled, inputString), Touch, KeyCode, TouchPhase.
#include "lua/lua_api.h"

namespace reef::lua {

void BindInput(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindInput to lua::Bindings as "input".
void RegisterInputBindings();

}  // namespace reef
