#pragma once
// Util's script calls: by module and function name through the manager "LuaManager". Included
// at the end of util/util.h, so every user of Util can call them.
#include <optional>
#include <string>

#include "script/script_manager.h"
#include "util/util.h"

namespace reef {

namespace detail {
// The registered manager "LuaManager", or null.
LuaManager* FindLuaManager();
}  // namespace detail

// LuaManager::CallFunction of "<module>.<func>" with the arguments; nothing when "LuaManager"
// is not registered. A script error throws reef::ScriptError to the caller.
template <class... Args>
void Util::CallMethod(std::string_view module, std::string_view func, const Args&... args) {
    LuaManager* mgr = detail::FindLuaManager();
    if (!mgr) return;
    // The name Util::BuildString(module, ".", func), made only when it is logged.
    mgr->CallFunction(DottedName(module, func), args...);
}

// The same for a hook the host calls on its own: skipped quietly when the module or the
// function is not defined. True when it was called.
template <class... Args>
bool CallOptionalMethod(std::string_view module, std::string_view func, const Args&... args) {
    LuaManager* mgr = detail::FindLuaManager();
    return mgr && mgr->CallIfDefined(DottedName(module, func), args...);
}

}  // namespace reef
