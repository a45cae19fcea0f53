#include "script/lua_script_host.h"

#include <string>
#include <vector>

#include "binding/value.h"
#include "engine/core/component.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "script/script_helper.h"
#include "script/script_manager.h"

namespace reef::lua {

namespace {

using V = const Value&;

// The object array of LuaManager:CallFunction(name, {args...}): a plain table (one without a
// metatable). Any other value, tables with a metatable (Vector3, class instances) included, is
// the one typed argument of CallFunction(name, t1).
struct ArgArray {
    std::vector<Value> values;
};

}  // namespace

template <>
struct Convert<ArgArray> {
    static bool Check(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) return false;
        if (!lua_getmetatable(L, idx)) return true;
        lua_pop(L, 1);
        return false;
    }
    static ArgArray Get(lua_State* L, int idx) {
        return ArgArray{Convert<std::vector<Value>>::Get(L, idx)};
    }
};

namespace {

void BindLuaManager(lua_State* L) {
    using S = const std::string&;
    Class<LuaManager>(L, "LuaManager")
        .Base<Component>()
        .Method("InitStart", &LuaManager::InitStart)
        .Method("IsLuaBundle", &LuaManager::IsLuaBundle)
        // Called from a script, both are queued (see LuaManager).
        .Method("ReloadAll", [](LuaManager& m) { m.ReloadAll(); })
        .Method("ReloadAllCor", &LuaManager::ReloadAllCor)
        .Method("AddSearchPath", &LuaManager::AddSearchPath)
        .Method("DoFile", [](LuaManager& m, const std::string& name) { m.DoFile(name); })
        // By name alone, with an object array (returning the results), and with one, three or
        // four typed arguments.
        .Method(
            "CallFunction", [](LuaManager& m, S name) { m.CallFunction(name); },
            [](LuaManager& m, S name, const ArgArray& args) {
                return m.CallFunction(name, args.values);
            },
            [](LuaManager& m, S name, V a) { m.CallFunction(name, a); },
            [](LuaManager& m, S name, V a, V b, V c) { m.CallFunction(name, a, b, c); },
            [](LuaManager& m, S name, V a, V b, V c, V d) { m.CallFunction(name, a, b, c, d); })
        .Method("GetFunction", &LuaManager::GetFunction)
        .Method("GetLuaFunction", &LuaManager::GetLuaFunction)
        .Method("NewTable", &LuaManager::NewTable)
        .Method("LuaGC", &LuaManager::LuaGC)
        .Method("Close", [](LuaManager& m) { m.Close(); });
}

void BindLuaHelper(lua_State* L) {
    Class<LuaHelper>(L, "LuaHelper")
        .Static("GetLuaManager", &LuaHelper::GetLuaManager)
        .Static("GetResourceManager", &LuaHelper::GetResourceManager)
        .Static("GetNetManager", &LuaHelper::GetNetManager)
        .Static("GetSoundManager", &LuaHelper::GetSoundManager)
        .Static("GetGameManager", &LuaHelper::GetGameManager)
        .Static("GetPoolManager", &LuaHelper::GetPoolManager)
        .Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
        .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}

}  // namespace

void BindScriptHost(lua_State* L) {
    BindLuaManager(L);
    BindLuaHelper(L);
}

void RegisterScriptHostBindings() {
    Bindings::Add("script_host", &BindScriptHost);
}

}  // namespace reef::lua
