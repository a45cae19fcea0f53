// The binding's own base scripts (math value types, coroutine waits), compiled into the binary
// from binding/lua/.
#pragma once
#include <span>
#include <string_view>

#include "lua/runtime.h"

namespace reef::lua {

struct BaseScript {
    std::string_view name;  // module name, "Vector3"
    std::string_view code;
};
std::span<const BaseScript> BaseScripts();

// A file source reading the base scripts by module name ("Vector3" or "Vector3.lua").
FileSource BaseScriptSource();

}  // namespace reef::lua
