/*
 * Follows errors across the border between C++ and Lua in both directions, nested several calls
 * deep. Two small script modules, served from memory, call the static functions of Host, which
 * call back into the scripts or throw. The tests check the message, the traceback and the stack
 * height, and use Tracker to see that C++ frames are unwound properly. Further cases cover endless
 * recursion through the host, error values that are not strings, syntax errors and a missing file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Counts destructions of objects alive in a bound function when an error passes through it.
struct Tracker {
    // Shared by all tests, so SetUp sets it back to 0.
    static inline int destroyed = 0;
    std::string payload = std::string(64, 'x');  // owns heap memory
    ~Tracker() { ++destroyed; }
};

// Has no members: it only gives the static functions a class to be bound to.
struct Host {};

class ErrorTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        Tracker::destroyed = 0;
        lua::Class<Host>(L(), "Host")
            // Calls back into the scripts; a script error there passes through this C++ frame.
            .Static("Call",
                    [](const ScriptFunction& fn) {
                        // The script error must leave this frame as a C++ exception. A jump past
                        // the frame would skip the destructor, and the count would stay 0.
                        Tracker t;
                        fn.Call(t.payload.size());
                    })
            .Static("Throw",
                    [](const std::string& text) {
                        Tracker t;
                        throw Error(text);
                    })
            // Calls back with the next level: recursion through the host.
            .Static("Again", [](const ScriptFunction& fn, int level) { fn.Call(level + 1); });
        // Returning nullopt reports a file as missing. The source has to be set before the require
        // at the end of SetUp, which loads outer and through it inner.
        state->SetFileSource([](const std::string& name) -> std::optional<std::string> {
            if (name == "inner")
                return "local M = {}\n"
                       "function M.explode(n)\n"
                       "  error('exploded with ' .. n)\n"
                       "end\n"
                       "return M\n";
            if (name == "outer")
                return "local inner = require 'inner'\n"
                       "function Outer()\n"
                       "  Host.Call(inner.explode)\n"
                       "end\n"
                       "function OuterThrow()\n"
                       "  local x = 1\n"
                       "  Host.Throw('host says no')\n"
                       "end\n";
            return std::nullopt;
        });
        Run("require 'outer'");
    }
};

TEST_F(ErrorTest, LuaErrorInsideHostCallReachesTheHostWithTraceback) {
    // host -> Outer (Lua) -> Host.Call (C++) -> inner.explode (Lua) raises
    auto outer = state->GetFunction("Outer");
    try {
        outer.Call();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // The 64 is the length of the Tracker's payload, which shows that the argument passed from
        // C++ arrived in the script.
        EXPECT_THAT(e.message(), HasSubstr("inner.lua:3: exploded with 64"));
        EXPECT_THAT(e.traceback(), HasSubstr("outer.lua:3"));
        EXPECT_THAT(e.traceback(), HasSubstr("in function 'Call'"));
        EXPECT_THAT(std::string(e.what()), HasSubstr("inner.lua:3"));
        EXPECT_THAT(std::string(e.what()), HasSubstr("stack traceback:"));
    }
    EXPECT_EQ(Tracker::destroyed, 1);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ErrorTest, CppExceptionInsideScriptCallReachesTheHost) {
    auto fn = state->GetFunction("OuterThrow");
    try {
        fn.Call();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // The message is exactly the C++ text; the script position is found in the traceback only.
        EXPECT_EQ(e.message(), "host says no");
        EXPECT_THAT(e.traceback(), HasSubstr("outer.lua:7"));
    }
    EXPECT_EQ(Tracker::destroyed, 1);
}

TEST_F(ErrorTest, ScriptsCatchBothKindsWithPcall) {
    Run("ok1, e1 = pcall(Outer); ok2, e2 = pcall(OuterThrow)");
    ExpectFacts({"not ok1", "not ok2"});
    EXPECT_THAT(Eval<std::string>("return e1"), HasSubstr("inner.lua:3: exploded with 64"));
    EXPECT_EQ(Eval<std::string>("return e2"), "host says no");
    // Each of the two failed calls had one Tracker alive in its C++ frame.
    EXPECT_EQ(Tracker::destroyed, 2);
    // The state is fine afterwards.
    EXPECT_EQ(Eval<int>("return 1 + 1"), 2);
}

// Builds the text from the limit itself, so that changing the limit needs no change in the tests.
std::string OverflowMessage() {
    return "stack overflow: more than " + std::to_string(lua::kMaxHostCalls) +
           " nested calls from the host into the scripts";
}

TEST_F(ErrorTest, RecursionThroughTheHostEndsInOneStackOverflowError) {
    // deepest is set before going further down, so it ends as the last level that was entered.
    Run("function Deep(level) deepest = level; Host.Again(Deep, level) end");
    auto deep = state->GetFunction("Deep");
    try {
        deep.Call(1);
        FAIL() << "no error";
    } catch (const ScriptStackOverflow& e) {
        // One message and the traceback of the deepest call, not one traceback per level.
        EXPECT_EQ(e.message(), OverflowMessage());
        EXPECT_THAT(e.traceback(), StartsWith("stack traceback:\n\t[C]: in function 'Again'\n\t"
                                              "test:1: in function"));
        // Bounds the full text, which would otherwise grow with every level of nesting.
        EXPECT_LT(std::string(e.what()).size(), 4096u);
    }
    // Levels start at 1 and each costs one host call, so the last level entered equals the limit.
    EXPECT_EQ(Eval<int>("return deepest"), lua::kMaxHostCalls);
    // The count of nested host calls must return to 0, or later calls would hit the limit too
    // early.
    EXPECT_EQ(state->runtime().hostCalls, 0);
    EXPECT_EQ(lua_gettop(L()), 0);

    // A script may catch it; the levels above it then return normally.
    Run(R"(
        function Careful(level)
            deepest = level
            local ok, e = pcall(Host.Again, Careful, level)
            if not ok then caught = (caught or 0) + 1; message = e end
        end
    )");
    state->GetFunction("Careful").Call(1);
    // Only the innermost pcall sees the error. Its Careful returns normally, so the pcall of each
    // level above succeeds and caught stays at 1.
    EXPECT_EQ(Eval<int>("return caught"), 1);
#if REEF_LUA_PUC
    // With a pcall at every level PUC Lua's own limit of nested C calls comes first.
    EXPECT_THAT(Eval<std::string>("return message"), HasSubstr("stack overflow"));
#else
    EXPECT_EQ(Eval<std::string>("return message"), OverflowMessage());
#endif

    // Afterwards nested errors read as before.
    try {
        state->GetFunction("Outer").Call();
        FAIL() << "no error";
    } catch (const ScriptStackOverflow&) {
        FAIL() << "not an overflow";
    } catch (const ScriptError& e) {
        // The inner call's traceback is part of the message here, because its error passed through
        // Host.Call on the way out. The overflow error is the exception to this nesting.
        EXPECT_THAT(e.message(), HasSubstr("inner.lua:3: exploded with 64\nstack traceback:"));
    }
}

TEST_F(ErrorTest, ErrorValuesThatAreNotStrings) {
    // A table with __tostring is shown by what that returns, a plain table by a fixed text, and a
    // number by its digits.
    const std::pair<const char*, const char*> cases[] = {
        {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom"},
        {"error({})", "(error object is a table value)"},
        {"error(42)", "42"},
    };
    for (auto [code, want] : cases) EXPECT_THAT(ErrorOf(code), HasSubstr(want)) << code;
}

TEST_F(ErrorTest, SyntaxErrorsAndMissingFiles) {
    EXPECT_THAT(ErrorOf("local = 1"), HasSubstr("test:1:"));
    try {
        // The file source knows only inner and outer, so this fails in the host and must be a
        // plain Error, not a ScriptError.
        state->DoFile("Missing.lua");
        FAIL() << "no error";
    } catch (const ScriptError&) {
        FAIL() << "a missing file is a host error";
    } catch (const Error& e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("Missing.lua"));
    }
}

}  // namespace
}  // namespace reef
