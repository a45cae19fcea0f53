#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "binding/binding.h"
#include "binding/lua_application.h"
#include "binding/lua_engine.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/lua_run.h"

namespace reef::test {

// A started state with the engine classes bound, and the error log captured. Each test must
// leave the Lua stack as SetUp left it. The clock is kept unless a fixture asks for a manual one.
class BindingTest : public EngineTest {
protected:
    explicit BindingTest(TestClock clock = TestClock::Kept) : EngineTest(clock) {}

    void SetUp() override {
        EngineTest::SetUp();
        state = std::make_unique<lua::State>();
        lua::BindEngine(L());
        lua::BindApplication(L());
        state->Start();
        top_ = lua_gettop(L());
    }
    void TearDown() override {
        // A test stopped by a fatal failure may leave values behind; that failure is the news.
        // A test may also have closed the state.
        if (state && !state->closed() && !HasFatalFailure()) {
            EXPECT_EQ(lua_gettop(L()), top_) << "the Lua stack holds " << lua_gettop(L())
                                             << " values, " << top_ << " after SetUp";
        }
        state.reset();
        EngineTest::TearDown();
    }

    lua_State* L() const { return state->L(); }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*state, code); }
    // Each fact, a Lua expression, must hold (after `prelude`, in its scope): see lua_run.h.
    void ExpectFacts(std::string_view prelude, std::initializer_list<std::string_view> facts,
                     std::source_location where = std::source_location::current()) {
        test::ExpectFacts(*state, prelude, facts, where);
    }
    void ExpectFacts(std::initializer_list<std::string_view> facts,
                     std::source_location where = std::source_location::current()) {
        test::ExpectFacts(*state, "", facts, where);
    }
    // The registry's sequence length: grows only when more references are alive at once.
    int RegistrySize() const { return int(lua_objlen(L(), LUA_REGISTRYINDEX)); }
    // The errors and exceptions logged, in order, each with its stack trace.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& e : logged.entries())
            if (e.type == LogType::Error || e.type == LogType::Exception)
                out.push_back(e.WithStack());
        return out;
    }

    LogRecorder logged;
    std::unique_ptr<lua::State> state;

private:
    int top_ = 0;
};

}  // namespace reef::test
