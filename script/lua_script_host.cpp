// Script exposure of the script host: LuaManager, LuaHelper and Util's script calls.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "binding/class.h"
#include "binding/runtime.h"
#include "binding/value.h"
#include "script/script_helper.h"
#include "script/script_manager.h"
#include "script/register_script.h"
#include "script/util.h"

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

// Util is filled by several modules. Opening the class of the same C++ type adds to it; a
// plain table some module stored under "Util" first is merged into the class table.
Class<Util> OpenUtil(lua_State* L) {
    if (Runtime::From(L)->FindClass(typeid(Util))) return Class<Util>(L, "Util");
    lua_getfield(L, LUA_GLOBALSINDEX, "Util");
    const int old = lua_gettop(L);
    Class<Util> cls(L, "Util");
    if (lua_istable(L, old)) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Util");
        lua_pushnil(L);
        while (lua_next(L, old) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, old - 1);
    return cls;
}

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

void BindUtilCalls(lua_State* L) {
    using S = const std::string&;
    OpenUtil(L)
        .Static(
            "CallMethod", [](S m, S f) { Util::CallMethod(m, f); },
            [](S m, S f, V a) { Util::CallMethod(m, f, a); },
            [](S m, S f, V a, V b) { Util::CallMethod(m, f, a, b); },
            [](S m, S f, V a, V b, V c) { Util::CallMethod(m, f, a, b, c); },
            [](S m, S f, V a, V b, V c, V d) { Util::CallMethod(m, f, a, b, c, d); })
        .Static("GetFunction",
                [](S name, std::optional<bool> logMiss) {
                    return Util::GetFunction(name, logMiss.value_or(true));
                })
        .Static("GetLuaFuncion", &Util::GetLuaFuncion)
        .Static("CallLuaMethod", [](S m, S f, std::optional<bool> logMiss) {
            Util::CallLuaMethod(m, f, logMiss.value_or(true));
        });
}

}  // namespace

void BindScriptHost(lua_State* L) {
    BindLuaManager(L);
    BindLuaHelper(L);
    BindUtilCalls(L);
}

}  // namespace reef::lua
