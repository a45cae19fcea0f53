/*
 * Drives the Main component from outside: a test adds it to an object, injects input or steps
 * frames, and reads the result from native statics or from script globals. The device class is
 * settled while the component is being added, whereas keys, pause, focus and framework start-up
 * take effect as frames pass. Script handlers live in a global table named Game, which may be
 * defined before or after the component exists. Device model, device information and manager
 * factories are process-wide, so the fixture puts them back after a test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/input/input.h"
#include "startup/app_facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"
#include "startup/start_up_command.h"
#include "startup/timer_manager.h"
#include "tests/support/lua_run.h"
#include "tests/ui_binding/behaviour_fixture.h"
#include "ui_binding/main.h"
#include "util/util.h"

namespace reef::test {
namespace {

using ::testing::ElementsAre;

class MainTest : public BehaviourTest {
protected:
    // A model or a factory left behind would reach the Main of the next test. One factory here
    // also captures a test's local variable by reference, so it must not stay registered.
    void TearDown() override {
        BehaviourTest::TearDown();
        SystemInfo::deviceModel.clear();
        Util::SetDeviceInformation(Util::DEVICE_NAME::OTHERS, Util::DEVICE_TYPE::OTHERS);
        ManagerFactories::Clear();
    }
    // Hands over the script's list and puts an empty one in its place, so a second call returns
    // just what was recorded since the first. The test's own script has to create `calls`
    // beforehand.
    std::vector<std::string> Calls() {
        return Eval<std::vector<std::string>>("local c = calls; calls = {}; return c");
    }
};

TEST_F(MainTest, DeviceClassComesFromTheModel) {
    // A match needs "Xiaomi" in exactly this case and at least ten characters in all. Length is
    // counted in characters: a byte count would wrongly accept the 12-byte row.
    struct Case {
        const char* model;
        Util::DEVICE_NAME name;
    } cases[] = {
        {"", Util::DEVICE_NAME::OTHERS},
        {"Xiaomi", Util::DEVICE_NAME::OTHERS},                             // too short to count
        {"XiaomiMi9", Util::DEVICE_NAME::OTHERS},                          // 9 characters
        {"Xiaomi 12X", Util::DEVICE_NAME::XIAOMI},                         // exactly 10
        {"\xE5\xB0\x8F\xE7\xB1\xB3Xiaomi", Util::DEVICE_NAME::OTHERS},     // 8 characters, 12 bytes
        {"\xE5\xB0\x8F\xE7\xB1\xB3 Xiaomi 9", Util::DEVICE_NAME::XIAOMI},  // 11 characters
        {"Redmi by Xiaomi", Util::DEVICE_NAME::XIAOMI},
        {"xiaomi 12X", Util::DEVICE_NAME::OTHERS},  // case-sensitive
        {"Pixel 7 Pro", Util::DEVICE_NAME::OTHERS},
    };
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);  // the type is ANDROID everywhere
    for (const Case& c : cases) {
        SystemInfo::deviceModel = c.model;
        // WINDOWS is a value Main must overwrite, and OTHERS stops a XIAOMI result from leaking
        // into the next row.
        Util::SetDeviceInformation(Util::DEVICE_NAME::OTHERS, Util::DEVICE_TYPE::WINDOWS);
        // Switched on first, so finding it off afterwards shows that Main did it.
        Input::setMultiTouchEnabled(true);
        auto* main = GameObject::Create("Main")->AddComponent<Main>();
        EXPECT_EQ(Util::GetDeviceName(), c.name) << c.model;
        EXPECT_EQ(Util::GetDeviceType(), Util::DEVICE_TYPE::ANDROID) << c.model;
        EXPECT_FALSE(Input::multiTouchEnabled());
        GameObject::DestroyImmediate(main->gameObject());
    }
    // The scripts read the same values through Util.
    test::ExpectFacts(*state, {"Util.GetDeviceName() == Util.DEVICE_NAME.OTHERS",
                               "Util.GetDeviceType() == DEVICE_TYPE.ANDROID",
                               "Util.DEVICE_NAME.XIAOMI == 1", "Util.DEVICE_TYPE.WINDOWS == 3"});
    // The opposite direction: a value set by a script has to arrive in the native getters.
    Run("Util.SetDeviceInformation(Util.DEVICE_NAME.XIAOMI, Util.DEVICE_TYPE.IOS)");
    EXPECT_EQ(Util::GetDeviceName(), Util::DEVICE_NAME::XIAOMI);
    EXPECT_EQ(Util::GetDeviceType(), Util::DEVICE_TYPE::IOS);
}

TEST_F(MainTest, HeldBackKeyAsksTheScriptsEveryFrame) {
    Run(R"lua(
        Game = {asked = 0}
        function Game.CheckApplicationQuit() Game.asked = Game.asked + 1 end
    )lua");
    GameObject::Create("Main")->AddComponent<Main>();
    Frame();
    InputDriver::KeyDown(KeyCode::Escape);
    Frame();
    Frame();
    Frame();
    // The frame before the press and the two after the release add nothing, so the count is the
    // three frames with the key down.
    InputDriver::KeyUp(KeyCode::Escape);
    Frame();
    Frame();
    EXPECT_EQ(Eval<int>("return Game.asked"), 3);
}

TEST_F(MainTest, PauseAndFocusReachTheScriptsOnceDefined) {
    GameObject::Create("Main")->AddComponent<Main>();
    Frame();
    InputDriver::SetPaused(true);  // nothing defined yet: nothing called, nothing logged
    Frame();
    EXPECT_TRUE(logged.Of(LogType::Error).empty());

    Run(R"lua(
        calls = {}
        Game = {}
        function Game.OnApplicationPause(p) calls[#calls + 1] = 'pause ' .. tostring(p) end
        function Game.OnApplicationFocus(f) calls[#calls + 1] = 'focus ' .. tostring(f) end
    )lua");
    // Game was defined long after Main was created, so the handlers must be looked up when an
    // event happens and not once at creation.
    InputDriver::SetPaused(false);
    Frame();
    InputDriver::SetFocused(false);
    Frame();
    InputDriver::SetFocused(true);
    Frame();
    EXPECT_THAT(Calls(), ElementsAre("pause false", "focus false", "focus true"));

    // Without the manager "LuaManager" the events find nothing.
    AppFacade::ResetForTests();
    // The Game table and its handlers still exist at this point. Only the manager is gone, and
    // that alone has to silence the event without an error.
    InputDriver::SetPaused(true);
    Frame();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(logged.Of(LogType::Error).empty());
}

TEST_F(MainTest, StartsTheFrameworkInTheFirstFrameWithTheGameManager) {
    int started = 0;
    // Just the timer factory is defined, so `started` counts how often start-up asks for its
    // managers.
    ManagerFactories::Clear();
    ManagerFactories::Define(ManagerName::Timer, [&](Facade& f) -> Component* {
        ++started;
        return f.AddManager<TimerManager>(ManagerName::Timer);
    });
    StartUpCommand::RegisterNetworkCommand = nullptr;

    GameObject::Create("Main")->AddComponent<Main>();
    Frame();
    Frame();
    EXPECT_EQ(started, 0);
    // A bare object with the right name is enough; it carries no component.
    GameObject::Create("GameManager");
    Frame();
    EXPECT_EQ(started, 1);
    ASSERT_NE(AppFacade::Instance().GetManager<TimerManager>(ManagerName::Timer), nullptr);
    // The object is still present in these frames, so start-up must remember that it has already
    // run.
    Frame();
    Frame();
    EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace reef::test
