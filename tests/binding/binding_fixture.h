#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/debug.h"
#include "engine/world.h"
#include "binding/binding.h"
#include "binding/lua_engine.h"
#include "tests/support/lua_run.h"

namespace reef::test {

// A started state with the engine classes bound, and the error log captured.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::Claim();
        World::Get().Clear();
        listener_ = Debug::AddMainThreadListener(
            [this](const std::string& msg, const std::string& stack, LogType type) {
                if (type == LogType::Error || type == LogType::Exception)
                    errors.push_back(stack.empty() ? msg : msg + "\n" + stack);
            });
        state = std::make_unique<lua::State>();
        lua::BindEngine(L());
        state->Start();
    }
    void TearDown() override {
        state.reset();
        World::Get().Clear();
        Debug::RemoveListener(listener_);
    }

    lua_State* L() const { return state->L(); }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*state, code); }
    // The registry's sequence length: grows only when more references are alive at once.
    int RegistrySize() const { return int(lua_objlen(L(), LUA_REGISTRYINDEX)); }

    std::unique_ptr<lua::State> state;
    std::vector<std::string> errors;

private:
    int listener_ = 0;
};

}  // namespace reef::test
