#pragma once
// Script exposure of the UI binding helpers: UIUtility, UIEvent, UiEventListener, MyDrag, and
// the tweens UIUtility hands out.
#include "lua/lua_api.h"

namespace reef::lua {

void BindUiBinding(lua_State* L);
// Adds BindUiBinding to lua::Bindings as "ui_binding".
void RegisterUiBindingBindings();

}  // namespace reef::lua
