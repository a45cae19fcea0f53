/*
 * Tests the Lua table Application and the enum tables used with it against the engine's own
 * values. In most tests C++ sets a value and a script reads it back; for quitting and the writable
 * members the script acts and C++ looks at the result. The engine values do not live in the Lua
 * state, so a fresh state does not reset them. The fixture therefore copies them in SetUp and
 * writes them back in TearDown, before the state is dropped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/application.h"
#include "tests/binding/binding_fixture.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

// The application's values are process-wide: each test sets its own and puts the old back.
class LuaApplicationTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // Filled by position, so the order must match the members of Saved. Swapping two of the
        // strings would still compile and would restore the wrong paths.
        saved_ = {Application::platform(),
                  Application::internetReachability(),
                  Application::systemLanguage(),
                  Application::targetFrameRate(),
                  Application::runInBackground(),
                  Application::version(),
                  Application::streamingAssetsPath(),
                  Application::persistentDataPath()};
        // The quit request is cleared, not saved: one left over from elsewhere would break a test
        // that expects none at its start.
        Application::ResetQuit();
    }
    // GoogleTest calls this after a failed assertion too, so a failing test does not pass its
    // values on to the next one.
    void TearDown() override {
        Application::SetPlatform(saved_.platform);
        Application::SetInternetReachability(saved_.reachability);
        Application::SetSystemLanguage(saved_.language);
        Application::setTargetFrameRate(saved_.fps);
        Application::setRunInBackground(saved_.background);
        Application::SetVersion(saved_.version);
        // When the saved path was empty the call is skipped, so the setter is not handed an empty
        // string.
        if (!saved_.streaming.empty()) Application::SetStreamingAssetsPath(saved_.streaming);
        Application::SetPersistentDataPath(saved_.persistent);
        Application::ResetQuit();
        BindingTest::TearDown();
    }

private:
    struct Saved {
        RuntimePlatform platform;
        NetworkReachability reachability;
        SystemLanguage language;
        int fps;
        bool background;
        std::string version, streaming, persistent;
    } saved_{};
};

TEST_F(LuaApplicationTest, QuitFromAScriptRequestsTheEngineToQuit) {
    EXPECT_FALSE(Application::quitRequested());
    Run("Application.Quit()");
    EXPECT_TRUE(Application::quitRequested());
    // The sample game's back key handler, as it is written.
    Application::ResetQuit();
    // The guard makes a missing table or function silent, so the check below is what notices that
    // Quit was not reached.
    Run("if Application and Application.Quit then Application.Quit() end");
    EXPECT_TRUE(Application::quitRequested());
}

TEST_F(LuaApplicationTest, EveryMemberReadsTheEngineValue) {
    test::TempDir dir;
    // This path also decides dataPath, which is expected to be its parent: "Game/StreamingAssets"
    // gives "Game".
    Application::SetStreamingAssetsPath((dir / "Game/StreamingAssets").string());
    Application::SetPersistentDataPath((dir / "save").string());
    Application::SetPlatform(RuntimePlatform::Android);
    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    Application::SetSystemLanguage(SystemLanguage::ChineseSimplified);
    Application::setTargetFrameRate(30);
    Application::SetVersion("2.4.1");

    // Checked as a bare number and then by name, so the member and the enum table must agree on
    // 11.
    EXPECT_EQ(Eval<int>("return Application.platform"), 11);
    EXPECT_TRUE(Eval<bool>("return Application.platform == RuntimePlatform.Android"));
    EXPECT_TRUE(Eval<bool>("return Application.isMobilePlatform"));
    EXPECT_FALSE(Eval<bool>("return Application.isEditor"));
    EXPECT_TRUE(Eval<bool>("return Application.isPlaying"));
    EXPECT_EQ(Eval<std::string>("return Application.dataPath"), (dir / "Game").string());
    EXPECT_EQ(Eval<std::string>("return Application.streamingAssetsPath"),
              (dir / "Game/StreamingAssets").string());
    EXPECT_EQ(Eval<std::string>("return Application.persistentDataPath"), (dir / "save").string());
    EXPECT_TRUE(
        Eval<bool>("return Application.internetReachability == "
                   "NetworkReachability.ReachableViaCarrierDataNetwork"));
    EXPECT_TRUE(
        Eval<bool>("return Application.systemLanguage == SystemLanguage.ChineseSimplified"));
    EXPECT_EQ(Eval<int>("return Application.targetFrameRate"), 30);
    // Not set above, so this relies on the process starting with false and on the test that turns
    // it on having it restored in TearDown.
    EXPECT_FALSE(Eval<bool>("return Application.runInBackground"));
    EXPECT_EQ(Eval<std::string>("return Application.version"), "2.4.1");

    // Changed after the state was bound and already read: the script must see the new value, so
    // the table can't hold a copy made at binding.
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(Eval<bool>("return Application.isMobilePlatform"));
    EXPECT_EQ(Eval<int>("return Application.platform"), 13);
}

// The numbers are written out instead of taken from the C++ enums, so renumbering an enum in the
// engine fails here as well.
TEST_F(LuaApplicationTest, EnumerationsAreTheEngineNumbers) {
    struct Case {
        const char* expr;
        int value;
    } cases[] = {
        {"RuntimePlatform.WindowsPlayer", 2},
        {"RuntimePlatform.Android", 11},
        {"RuntimePlatform.LinuxPlayer", 13},
        {"NetworkReachability.NotReachable", 0},
        {"NetworkReachability.ReachableViaCarrierDataNetwork", 1},
        {"NetworkReachability.ReachableViaLocalAreaNetwork", 2},
        {"SystemLanguage.Chinese", 6},
        {"SystemLanguage.English", 10},
        {"SystemLanguage.ChineseSimplified", 40},
        {"SystemLanguage.ChineseTraditional", 41},
        {"SystemLanguage.Unknown", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval<int>(std::string("return ") + c.expr), c.value) << c.expr;
}

TEST_F(LuaApplicationTest, OnlyPacingAndBackgroundAreWritable) {
    // These two assignments go through to the engine, so C++ must read the new values.
    Run("Application.targetFrameRate = 60; Application.runInBackground = true");
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_TRUE(Application::runInBackground());

    // Set to something other than what the script tries to write; otherwise the last check could
    // not tell a refused write from one that went through.
    Application::SetPlatform(RuntimePlatform::Android);
    EXPECT_THAT(ErrorOf("Application.platform = RuntimePlatform.WindowsPlayer"),
                HasSubstr("read-only"));
    EXPECT_THAT(ErrorOf("Application.persistentDataPath = '/tmp'"), HasSubstr("read-only"));
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
}

}  // namespace
}  // namespace reef
