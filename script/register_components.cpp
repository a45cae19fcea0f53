/*
 * Records the script layer's component classes in the ComponentRegistry under fixed names, then
 * adds two script modules to lua::Bindings. It has to run before a LuaManager initialises, because
 * Init binds what lua::Bindings holds at that moment.
 */
#include "script/register_components.h"

#include "engine/core/component_registry.h"
#include "script/drag_behaviour.h"
#include "script/drop_behaviour.h"
#include "script/lua_script_components.h"
#include "script/lua_ui_binding.h"
#include "script/main.h"
#include "script/my_drag.h"
#include "script/pointer_event_listener.h"
#include "script/script_behaviour.h"
#include "script/ui_event_listener.h"

namespace reef {

void RegisterScriptComponents() {
    // The strings are the keys of the authored fields and the member pointers tie them to the
    // class, so a member can be renamed as long as its key stays.
    ComponentRegistry::Register<LuaBehaviour>("LuaBehaviour")
        .Field("luaScriptName", &LuaBehaviour::luaScriptName)
        .Field("data", &LuaBehaviour::data);
    ComponentRegistry::Register<DragBehaviour>("DragBehaviour");
    ComponentRegistry::Register<DropBehaviour>("DropBehaviour");
    ComponentRegistry::Register<PointerEventListener>("PointerEventListener");
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<UiEventListener>("UiEventListener");
    ComponentRegistry::Register<MyDrag>("MyDrag").Field("fingerActionSensitivity",
                                                        &MyDrag::fingerActionSensitivity);
    lua::RegisterScriptComponentsBindings();
    lua::RegisterUiBindingBindings();
}

}  // namespace reef
