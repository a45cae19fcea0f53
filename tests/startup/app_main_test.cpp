/*
 * Boots AppMain in a simulated world and steps frames until its configuration routine is done. A
 * test typically writes config.txt or sets a hook, then calls Boot and RunUntilConfigured, and at
 * the end looks at the scene objects, AppConst and the log. The file is read asynchronously, so
 * the frame loop also sleeps to give the read real time. The last test turns to
 * MainThreadDispatcher, whose queued actions run during Loop::Step.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "log/log_to_file.h"
#include "startup/app_main.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

class AppMainTest : public StartupTest {
protected:
    void TearDown() override {
        // The hook is static and the gate test's lambdas refer to a local counter, so it must be
        // cleared before another test boots.
        StartupHooks::preLoginAnalytics = nullptr;
        StartupTest::TearDown();
    }
    AppMain* Boot() { return GameObject::Create("AppMain")->AddComponent<AppMain>(); }
    // Steps frames until the configuration routine has finished; returns the frames used.
    int RunUntilConfigured(AppMain* app, int budget = 200) {
        // Counting starts at 1, so a positive result means success and -1 a spent budget.
        for (int i = 1; i <= budget; ++i) {
            Loop::Step(1.0 / 30);
            if (app->configDone()) return i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the file read is async
        }
        return -1;
    }
    void WriteConfig(const std::string& text) {
        dir.Write("game/StreamingAssets/config.txt", text);
    }
};

TEST_F(AppMainTest, BootsLogsAndEnsuresTheSceneObjects) {
    WriteConfig(R"({"Channel":"c","ChannelCode":"GF0SN10000","LuaBundleMode":"false",
        "UpdateMode":"true","UpdateCheck":"false","UpdateUrl":"/u","CheckStopServerUrl":"/s",
        "GM":"true","Visitor":"true","Environment":"Default","VersionFlag":"V",
        "ExcuteEnvironment":"Default","isReleaseEnvironment":"false","isGameDotEnable":"false",
        "GameIp":"127.0.0.1","GamePort":"1","WebIp":"","WebPort":""})");
    GameObject::Create("EventSystem");  // already there: not created twice
    AppMain* app = Boot();
    // No frame has been stepped yet: the instance, the frame rate, the sleep setting and the
    // dispatcher are in place when AddComponent returns.
    EXPECT_EQ(AppMain::Instance(), app);
    EXPECT_EQ(Application::targetFrameRate(), 30);
    EXPECT_EQ(Screen::sleepTimeout, SleepTimeout::NeverSleep);
    EXPECT_NE(app->GetComponent<MainThreadDispatcher>(), nullptr);
    ASSERT_GT(RunUntilConfigured(app), 0);

    EXPECT_EQ(AppConst::VersionFlag, "V");
    auto* gm = GameObject::Find("GameManager");
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(gm->survivesSceneChange());
    int eventSystems = 0;
    for (auto* root : World::Get().roots()) eventSystems += root->name == "EventSystem";
    EXPECT_EQ(eventSystems, 1);

    // Flushed first, so that buffered lines are in the file when it is read.
    LOG::FlushLog();
    std::string file = ReadFile(dir / "persistent/Log/output_log.txt");
    EXPECT_TRUE(std::regex_search(
        file, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: AppMain Awake \.\.\.)")));
    EXPECT_NE(file.find(": content-------------------{\"Channel\""), std::string::npos);
    EXPECT_NE(file.find(": AppMain LoadConfig CheckInit..."), std::string::npos);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AppMainTest, MissingConfigLogsAndStartUpGoesOn) {
    AppMain* app = Boot();
    ASSERT_GT(RunUntilConfigured(app), 0);
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("AppMain.LoadConfig err cannot read ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("/config.txt"), std::string::npos) << errors[0];
    EXPECT_EQ(AppConst::UpdateUrl, "http://127.0.0.1:36782/reef/update");  // defaults stand
    // No update server is asked on a configuration that was never read.
    EXPECT_FALSE(AppConst::UpdateCheck);
    EXPECT_FALSE(AppConst::UpdateMode);
    // configDone reports that the routine has ended, configRead that the file was really read, so
    // here they differ.
    EXPECT_FALSE(app->configRead());
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);
    EXPECT_NE(GameObject::Find("EventSystem"), nullptr);
}

TEST_F(AppMainTest, SecondInstanceDestroysItsObject) {
    WriteConfig("{}");
    AppMain* first = Boot();
    Ref<GameObject> second(GameObject::Create("again"));
    // AddComponent destroys the object it is called on, so its result is not kept and the Ref is
    // used to see that the object is gone.
    second->AddComponent<AppMain>();
    EXPECT_FALSE(second);
    EXPECT_EQ(AppMain::Instance(), first);
}

TEST_F(AppMainTest, PreLoginGateWaitsForTheAnalyticsRoutine) {
    WriteConfig(R"({"Channel":"c","ChannelCode":"c","LuaBundleMode":"false","UpdateMode":"true",
        "UpdateCheck":"false","UpdateUrl":"/u","CheckStopServerUrl":"/s","GM":"true",
        "Visitor":"true","Environment":"Default","VersionFlag":"V","ExcuteEnvironment":"Default",
        "isReleaseEnvironment":"false","GameIp":"h","GamePort":"1","WebIp":"","WebPort":""})");
    int posted = 0;
    // A coroutine lambda reads its captures from the lambda object, so the closure and posted must
    // both outlive the routine.
    StartupHooks::preLoginAnalytics = [&posted]() -> Routine {
        for (int i = 0; i < 3; ++i) co_await NextFrame{};
        ++posted;
    };
    AppMain* app = Boot();
    int frames = RunUntilConfigured(app);
    EXPECT_EQ(posted, 1);
    // The routine spends three frames waiting, so a smaller count would mean that the gate did not
    // hold.
    ASSERT_GT(frames, 3);
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);

    // Without the flags the gate is skipped: objects appear in the frame of the parse.
    World::Get().Clear();
    StartupHooks::preLoginAnalytics = [&posted]() -> Routine {
        ++posted;
        co_return;
    };
    AppConst::ResetToDefaults();
    // Inserted right after the opening brace, so the text now begins
    // {"isGameDotEnable":"false","Channel" and the gate is off.
    WriteConfig(ReadFile(dir / "game/StreamingAssets/config.txt")
                    .replace(1, 0, R"("isGameDotEnable":"false",)"));
    app = Boot();
    RunUntilConfigured(app);
    EXPECT_EQ(posted, 1);
}

TEST_F(AppMainTest, DispatcherRunsActionsFromAnyThreadInOrder) {
    WriteConfig("{}");
    Boot();
    std::vector<int> order;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            MainThreadDispatcher::Enqueue([&order, i] { order.push_back(i); });
    }).join();
    // The worker thread has been joined by now, so 0, 1 and 2 are queued ahead of this action,
    // which itself queues another while the queue is being drained.
    MainThreadDispatcher::Enqueue([&] {
        MainThreadDispatcher::Enqueue([&] { order.push_back(99); });  // runs in the same pass
    });
    Loop::Step(0.02);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 99}));
    EXPECT_EQ(MainThreadDispatcher::pendingCount(), 0u);
}

}  // namespace
}  // namespace reef::test
