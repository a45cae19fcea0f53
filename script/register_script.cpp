/*
 * Wires the script host and the variable binder into the engine's registries. No script state is
 * created here: component names, a manager factory and binding modules are recorded for later use.
 */
#include "script/register_script.h"

#include "engine/core/component_registry.h"
#include "script/lua_script_host.h"
#include "script/lua_variable_binder.h"
#include "script/script_manager.h"
#include "script/variable_binder.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"

namespace reef {

void RegisterScriptHost() {
    ComponentRegistry::Register<LuaManager>("LuaManager");
    ComponentRegistry::Register<LuaLooper>("LuaLooper");
    // The lambda runs when the manager is asked for, and files it under the same key that
    // LuaHelper::GetLuaManager looks up.
    ManagerFactories::Define(ManagerName::Lua, [](Facade& f) -> Component* {
        return f.AddManager<LuaManager>(ManagerName::Lua);
    });
    lua::RegisterScriptHostBindings();
}

void RegisterScript() {
    RegisterScriptHost();
    RegisterVariableBinder();
    RegisterVariableBinderBindings();
}

void ResetScript() {}

}  // namespace reef
