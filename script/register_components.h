#pragma once
#include "binding/lua_api.h"

namespace reef {

// Registers the script layer's components ("LuaBehaviour" with its authored fields
// "luaScriptName" and "data", "DragBehaviour", "DropBehaviour", "PointerEventListener",
// "Main") with the component registry, and adds their script exposure to lua::Bindings.
// Safe to call again.
void RegisterScriptComponents();

namespace lua {
// The script exposure of the classes above, of Util's device class and of Resources'
// template instantiation (script/lua_behaviour_bindings.cpp). Needs lua::BindEngine first.
void BindScriptComponents(lua_State* L);
// UIUtility, UIEvent, UiEventListener, MyDrag and tweens.
void BindUiBinding(lua_State* L);
}  // namespace lua

}  // namespace reef
