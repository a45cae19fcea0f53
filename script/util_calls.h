#pragma once
// Util's script calls: by module and function name through the manager "LuaManager". Included
// at the end of script/util.h, so every user of Util can call them.
#include <optional>
#include <string>

#include "script/lua_manager.h"
#include "script/util.h"

namespace reef {

namespace detail {
// The registered manager "LuaManager", or null.
LuaManager* FindLuaManager();
}  // namespace detail

// LuaManager::CallFunction of "<module>.<func>" with the arguments; nothing when "LuaManager"
// is not registered. A script error throws reef::ScriptError to the caller.
template <class... Args>
void Util::CallMethod(const std::string& module, const std::string& func, const Args&... args) {
    LuaManager* mgr = detail::FindLuaManager();
    if (!mgr) return;
    mgr->CallFunction(Util::BuildString(module, ".", func), args...);
}

}  // namespace reef
