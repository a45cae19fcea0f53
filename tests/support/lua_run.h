#pragma once
#include <string>

#include "binding/script_error.h"
#include "binding/state.h"

namespace reef::test {

// The message of the ScriptError that running `code` raises ("" when none).
inline std::string ScriptErrorOf(lua::State& state, const std::string& code) {
    try {
        state.DoString(code, "=test");
    } catch (const ScriptError& e) {
        return e.message();
    }
    return "";
}

}  // namespace reef::test
