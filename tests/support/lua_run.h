#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>

#include "binding/state.h"
#include "lua/script_error.h"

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

// Runs `prelude`, then evaluates each fact (a Lua expression that must be true) in its scope,
// all in one chunk: the facts see the prelude's locals and run in order, every one of them.
// Each fact that is false, or raises, fails the test at the caller's line with its own text.
inline void ExpectFacts(lua::State& state, std::string_view prelude,
                        std::initializer_list<std::string_view> facts,
                        std::source_location where = std::source_location::current()) {
    // One line per fact: "1" (holds), "0" (does not) or "!" and the error it raised.
    std::string code(prelude);
    code += "\nlocal facts_ = {}\n";
    for (std::string_view fact : facts) {
        code += "do local ok_, v_ = pcall(function() return (";
        code += fact;
        code +=
            ") end)\nfacts_[#facts_ + 1] = not ok_ and '!' .. tostring(v_):gsub('\\n', ' ') "
            "or v_ and '1' or '0' end\n";
    }
    code += "return table.concat(facts_, '\\n')\n";
    std::istringstream results(state.Eval<std::string>(code));
    std::size_t i = 0;
    for (std::string_view fact : facts) {
        std::string result;
        std::getline(results, result);
        ++i;
        if (result == "1") continue;
        if (result.empty() || result[0] != '!') {
            ADD_FAILURE_AT(where.file_name(), where.line())
                << "fact " << i << " does not hold: " << fact;
        } else {
            ADD_FAILURE_AT(where.file_name(), where.line())
                << "fact " << i << " raised: " << result.substr(1) << "\n  fact: " << fact;
        }
    }
}
inline void ExpectFacts(lua::State& state, std::initializer_list<std::string_view> facts,
                        std::source_location where = std::source_location::current()) {
    ExpectFacts(state, "", facts, where);
}

}  // namespace reef::test
