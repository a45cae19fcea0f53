#pragma once

namespace reef {

// Registers the script layer's components ("LuaBehaviour" with its authored fields
// "luaScriptName" and "data", "DragBehaviour", "DropBehaviour", "PointerEventListener",
// "Main", "UiEventListener", "MyDrag") with the component registry, and adds their script
// modules (script/lua_script_components.h, script/lua_ui_binding.h) to lua::Bindings.
// Safe to call again.
void RegisterScriptComponents();

}  // namespace reef
