#include "util/util_calls.h"

#include "startup/manager_lookup.h"
#include "startup/manager_name.h"

namespace reef {

namespace detail {
LuaManager* FindLuaManager() {
    static ManagerLookup<LuaManager> lookup(ManagerName::Lua);
    return lookup.Get();
}
}  // namespace detail

std::optional<ScriptFunction> Util::GetFunction(const std::string& funcName, bool beLogMiss) {
    LuaManager* mgr = detail::FindLuaManager();
    if (!mgr) return std::nullopt;
    ScriptFunction fn = mgr->GetLuaFunction(funcName, beLogMiss);
    if (!fn) return std::nullopt;
    return fn;
}

std::optional<ScriptFunction> Util::GetLuaFuncion(const std::string& module,
                                                  const std::string& func) {
    LuaManager* mgr = detail::FindLuaManager();
    if (!mgr) return std::nullopt;
    ScriptFunction fn = mgr->GetFunction(module + "." + func);
    if (!fn) return std::nullopt;
    return fn;
}

void Util::CallLuaMethod(const std::string& module, const std::string& func, bool beLogMiss) {
    std::optional<ScriptFunction> fn = Util::GetFunction(module + "." + func, beLogMiss);
    if (fn) fn->Call();
}

}  // namespace reef
