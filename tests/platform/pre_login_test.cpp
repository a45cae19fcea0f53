/*
 * Boots AppMain against a loopback analytics server and checks how the post made before login
 * affects start-up. Each test writes a config file, creates AppMain and steps frames until its
 * configuration is done, at which point GameManager must exist. The server can hold its answer
 * back or fail, which separates waiting for the post from depending on its success.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "platform/register_platform.h"
#include "platform/web_post.h"
#include "startup/app_main.h"
#include "tests/platform/platform_fixture.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

// AppMain booting against a loopback analytics back end.
class PreLoginTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        RegisterPlatform();
        Settings::Set("WebPost.port", std::to_string(backend.server.port()));
    }
    // A handler may still be blocked on a held answer, so it is let go before the rest of the
    // fixture is taken down.
    void TearDown() override {
        backend.Release();
        StartupTest::TearDown();
    }
    // Both flags are the strings "true" or "false", as they are inserted between quotes in the
    // JSON text.
    void WriteConfig(const std::string& gameDot, const std::string& beforeLogin) {
        dir.Write("game/StreamingAssets/config.txt",
                  R"({"Channel":"c","ChannelCode":"GF0SN10000","LuaBundleMode":"false",
            "UpdateMode":"true","UpdateCheck":"false","UpdateUrl":"/u","CheckStopServerUrl":"/s",
            "GM":"true","Visitor":"true","Environment":"Default","VersionFlag":"V",
            "ExcuteEnvironment":"Default","isReleaseEnvironment":"false",
            "isGameDotEnable":")" +
                      gameDot + R"(","isDotBeforeLogin":")" + beforeLogin + R"(",
            "GameIp":"127.0.0.1","GamePort":"1","WebIp":"127.0.0.1","WebPort":")" +
                      std::to_string(backend.server.port()) + R"("})");
    }
    static void Frame() {
        WebRequest::WaitForEvents(0.005);
        Loop::Step(1.0 / 30);
    }
    // Frames until the condition holds (bounded so that a broken build cannot hang).
    static bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) Frame();
        return done();
    }

    AnalyticsServer backend;
};

TEST_F(PreLoginTest, StartUpWaitsForTheManagementPost) {
    WriteConfig("true", "true");
    backend.Hold();
    AppMain* app = GameObject::Create("AppMain")->AddComponent<AppMain>();
    // Waits until the request has arrived and has been logged. The ten frames that follow
    // therefore run with the post under way and its answer held, so an unfinished configuration
    // shows that start-up is waiting for it.
    ASSERT_TRUE(RunUntil([&] {
        return backend.server.requestCount() >= 1 && logged.Contains("打点要请求的地址是");
    }));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(app->configDone());
    EXPECT_EQ(GameObject::Find("GameManager"), nullptr);

    backend.Release();
    ASSERT_TRUE(RunUntil([&] { return app->configDone(); }));
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);
    ASSERT_EQ(backend.Count("/management/TslogServlet"), 1u);
    EXPECT_NE(backend.Params("/management/TslogServlet")[0].find(R"("type":"1")"),
              std::string::npos);
    // After the single post of type 1 its entry stands at 2, so the value is not simply the number
    // of posts made.
    EXPECT_EQ(WebPost::Instance()->countdic.at(1), 2);
}

// The answer is still held when the poster is destroyed and is not released before the check, so
// start-up has to notice that the poster is gone instead of waiting for a reply.
TEST_F(PreLoginTest, StartUpGoesOnWhenThePosterIsDestroyedMidPost) {
    WriteConfig("true", "true");
    backend.Hold();
    AppMain* app = GameObject::Create("AppMain")->AddComponent<AppMain>();
    ASSERT_TRUE(RunUntil([&] { return logged.Contains("打点要请求的地址是"); }));
    GameObject::Destroy(GameObject::Find("WebPost"));
    ASSERT_TRUE(RunUntil([&] { return app->configDone(); }));
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);
}

TEST_F(PreLoginTest, StartUpGoesOnWhateverTheOutcome) {
    WriteConfig("true", "true");
    backend.Answer(HttpResponse::Text("broken", 500));
    AppMain* app = GameObject::Create("AppMain")->AddComponent<AppMain>();
    ASSERT_TRUE(RunUntil([&] { return app->configDone(); }));
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);
    EXPECT_TRUE(logged.Contains("打点url连不上:: url = "));
}

TEST_F(PreLoginTest, WithoutBothFlagsNothingIsPosted) {
    for (auto [gameDot, beforeLogin] : {std::pair{"true", "false"}, std::pair{"false", "true"}}) {
        // The second pass needs a fresh world and fresh constants; otherwise the GameManager and
        // the flags left by the first could decide its result.
        World::Get().Clear();
        AppConst::ResetToDefaults();
        WriteConfig(gameDot, beforeLogin);
        AppMain* app = GameObject::Create("AppMain")->AddComponent<AppMain>();
        ASSERT_TRUE(RunUntil([&] { return app->configDone(); }));
        // Some more frames give a late post the chance to show up before the count is checked.
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(backend.server.requestCount(), 0u) << gameDot << beforeLogin;
        EXPECT_NE(GameObject::Find("GameManager"), nullptr);
    }
}

}  // namespace
}  // namespace reef::test
