#pragma once

namespace reef {

// Registers the layer's components ("LuaBehaviour" with its authored fields "luaScriptName"
// and "data", "DragBehaviour", "DropBehaviour", "PointerEventListener", "Main",
// "UiEventListener", "MyDrag") with the component registry, and adds their script modules
// (ui_binding/lua_script_components.h, ui_binding/lua_ui_binding.h) to lua::Bindings. Safe to
// call again.
void RegisterUiBinding();
void ResetUiBinding();

}  // namespace reef
