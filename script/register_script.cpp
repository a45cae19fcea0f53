#include "script/register_script.h"

#include "engine/core/component_registry.h"
#include "script/lua_script_host.h"
#include "script/lua_util.h"
#include "script/lua_variable_binder.h"
#include "script/register_components.h"
#include "script/script_manager.h"
#include "script/util.h"
#include "script/util_effects.h"
#include "script/util_effects_bind.h"
#include "script/util_scene.h"
#include "script/variable_binder.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"

namespace reef {

void RegisterScriptHost() {
    ComponentRegistry::Register<LuaManager>("LuaManager");
    ComponentRegistry::Register<LuaLooper>("LuaLooper");
    ManagerFactories::Define(ManagerName::Lua, [](Facade& f) -> Component* {
        return f.AddManager<LuaManager>(ManagerName::Lua);
    });
    RegisterUtilBindings();
    AddUtilEffects();
    lua::RegisterScriptHostBindings();
}

void RegisterScript() {
    RegisterScriptHost();
    RegisterScriptComponents();
    RegisterVariableBinder();
    RegisterVariableBinderBindings();
}

void ResetScript() {
    Util::urlOpener = nullptr;
    SceneUtil::randomInt = &SceneUtil::DefaultRandomInt;
    EffectUtil::Reset();
}

}  // namespace reef
