/*
 * Registers the user-interface component types under string names, exposing for some of them
 * fields that can be set by name, and then adds two groups of script bindings. The components come
 * first, the script modules after them.
 */
#include "ui_binding/register_ui_binding.h"

#include "engine/core/component_registry.h"
#include "ui_binding/drag_behaviour.h"
#include "ui_binding/drop_behaviour.h"
#include "ui_binding/lua_script_components.h"
#include "ui_binding/lua_ui_binding.h"
#include "ui_binding/main.h"
#include "ui_binding/my_drag.h"
#include "ui_binding/pointer_event_listener.h"
#include "ui_binding/script_behaviour.h"
#include "ui_binding/ui_event_listener.h"

namespace reef {

void RegisterUiBinding() {
    ComponentRegistry::Register<LuaBehaviour>("LuaBehaviour")
        .Field("luaScriptName", &LuaBehaviour::luaScriptName)
        .Field("data", &LuaBehaviour::data);
    ComponentRegistry::Register<DragBehaviour>("DragBehaviour");
    ComponentRegistry::Register<DropBehaviour>("DropBehaviour");
    ComponentRegistry::Register<PointerEventListener>("PointerEventListener");
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<UiEventListener>("UiEventListener");
    // The field string and the member pointer are separate: renaming the member leaves the exposed
    // name as it is, while changing the string changes the name that authored data has to use.
    ComponentRegistry::Register<MyDrag>("MyDrag").Field("fingerActionSensitivity",
                                                        &MyDrag::fingerActionSensitivity);
    lua::RegisterScriptComponentsBindings();
    lua::RegisterUiBindingBindings();
}

// Does nothing, so whatever RegisterUiBinding registered stays in place.
void ResetUiBinding() {}

}  // namespace reef
