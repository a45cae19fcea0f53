#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/state.h"
#include "core/settings.h"
#include "engine/controls/register_controls.h"
#include "engine/render/register_render.h"
#include "engine/ui/register_ui.h"
#include "platform/register_platform.h"
#include "tests/script/script_host_fixture.h"
#include "tests/support/run_frames.h"

namespace reef::test {

// A script host whose Main defines the scripts' "BridgeSDK" module, which records every call
// in `bridgeCalls` ("LoginCallback <value>"), with the platform layer registered and its
// stand-ins fresh.
class BridgeTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        ResetPlatform();
        RegisterEngineUi();  // rectangles
        RegisterEngineControls();
        RegisterEngineRender();  // cameras
        RegisterPlatform();
        Script("Main.lua", R"(
            bridgeCalls = {}
            BridgeSDK = {}
            for _, name in ipairs({"LoginCallback", "PayCallback", "ShareCallback",
                                   "PlayAdCallback"}) do
                BridgeSDK[name] = function(v)
                    bridgeCalls[#bridgeCalls + 1] = name .. " " .. tostring(v)
                end
            end
            function Main() end
        )");
        manager = AddManager();
        ASSERT_TRUE(manager->InitStart()) << manager->startError();
        logged.Clear();
    }
    void TearDown() override {
        ResetPlatform();
        Settings::Clear();
        ScriptHostTest::TearDown();
    }
    void Run(const std::string& code) { manager->lua->DoString(code); }
    template <class R>
    R Eval(const std::string& expr) {
        return manager->lua->Eval<R>("return " + expr);
    }
    std::vector<std::string> BridgeCalls() { return Eval<std::vector<std::string>>("bridgeCalls"); }
    // Frames of `dt` seconds until the condition holds (at most `limit` frames).
    bool FramesUntil(const std::function<bool()>& done, double dt = 0.05, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame(dt);
        }
        return done();
    }
    // Frames until the condition holds, waiting for web answers on the wall clock.
    bool WebFramesUntil(const std::function<bool()>& done) { return RunFramesUntil(done, 10); }

    LuaManager* manager = nullptr;
};

}  // namespace reef::test
