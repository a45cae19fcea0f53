/*
 * Runs FileFetchComp from Lua against a local HTTP server: fetching lists of URLs, copying URLs to
 * files and preparing the data folder at first start. Each test runs a script whose callbacks
 * leave their results in Lua globals, then steps the engine loop until a condition on those
 * globals holds. Only then does it check the globals, the files on disk and the logged errors.
 * Results read without stepping the loop show what a call does before it returns.
 */
#include "modules/file_fetch_comp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "core/app_const.h"
#include "crypto/crypto_prefs.h"
#include "download/lua_web_download.h"
#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "modules/lua_modules.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/http_server.h"
#include "util/util.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;

class FileFetchCompTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AppConst::UpdateMode = true;
        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        state->Start();
        BindWebDownload(state->L());
        BindModules(state->L());
        // "/a" is the one route the tests add, so "/missing" answers 404 and serves as the failing
        // fetch.
        server.Route("/a", [](const HttpRequest&) { return HttpResponse::Text("AAA"); });
        dir.Write("game/StreamingAssets/version.txt", "VERSION");
        dir.Write("game/StreamingAssets/version_num.txt", "7");
        // Globals, not locals, because each DoString is a chunk of its own and later chunks must
        // still see them.
        Run("go = GameObject.New('fetch') calls = 0");
    }
    void TearDown() override {
        // The Lua state goes first, while what the base fixture set up still exists.
        state.reset();
        StartupTest::TearDown();
    }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    // Takes a Lua expression and evaluates it before each step. The 20 seconds are real time,
    // while each step advances the engine by 0.02. The final check evaluates the condition again,
    // so a timeout fails with its text. The assertion returns from this helper only, and the
    // calling test goes on.
    void RunUntil(const std::string& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Eval<bool>("return " + condition) && std::chrono::steady_clock::now() < deadline) {
            WebRequest::WaitForEvents(0.005);
            Loop::Step(0.02);
        }
        ASSERT_TRUE(Eval<bool>("return " + condition)) << condition;
    }
    std::string Url(const char* path) const { return server.url(path); }

    std::unique_ptr<lua::State> state;
    HttpServer server;
};

TEST_F(FileFetchCompTest, ScriptsFetchOneOrManyAndReadTheRequests) {
    Run("URLS = {'" + Url("/a") + "', '" + Url("/missing") + "'}" + R"(
        comp = FileFetchComp.DownloadFiles(go, URLS, function(list)
            calls = calls + 1
            got = #list .. ':' .. list[1].text .. ':' .. list[2].responseCode
        end)
        sameAtStart = #comp.loadList  -- appended as each fetch starts
        -- Operations on one object share onFinished: this one runs on an object of its own.
        FileFetchComp.DownloadFile(GameObject.New('other'), URLS[1], function(r) one = r.text end)
    )");
    // Read before any loop step: the first fetch has been appended, the second has not started
    // yet.
    EXPECT_EQ(Eval<int>("return sameAtStart"), 1);
    // The two operations are independent, so neither callback implies that the other has run.
    RunUntil("got ~= nil and one ~= nil");
    // A 404 does not end the list or drop its entry: both requests arrive, in the order of URLS.
    EXPECT_EQ(Eval<std::string>("return got"), "2:AAA:404");
    EXPECT_EQ(Eval<std::string>("return one"), "AAA");
    EXPECT_TRUE(Eval<bool>("return FileFetchComp.GetComp(go) == comp"));
    // An empty list, and the packaged-file variant, answer at once with an empty list.
    Run(R"(
        FileFetchComp.DownloadFiles(go, {}, function(list) emptyAt = #list end)
        FileFetchComp.MoveStreamingAssetsFiles(go, {}, function(list) movedAt = #list end)
    )");
    // No loop step lies between the calls and these checks, so both callbacks must have run inside
    // the calls.
    EXPECT_EQ(Eval<int>("return emptyAt"), 0);
    EXPECT_EQ(Eval<int>("return movedAt"), 0);
}

TEST_F(FileFetchCompTest, MoveFilesCopiesInOrderAndAFailedFetchEndsItWithOnFinished) {
    const std::string out = (dir / "out").string();
    // The third source is a good one on purpose: the absence of "out/3" then shows that the
    // copying stops at the failure instead of skipping it.
    Run("SRC = {'" + Url("/a") + "', '" + Url("/missing") + "', '" + Url("/a") + "'}" + "DST = {'" +
        out + "/1', '" + out + "/2', '" + out + "/3'}" + R"(
        FileFetchComp.MoveFiles(go, SRC, DST, function() calls = calls + 1 end)
    )");
    RunUntil("calls == 1");
    EXPECT_EQ(ReadFile(dir / "out/1"), "AAA");
    EXPECT_FALSE(fs::exists(dir / "out/2"));  // an error page is not written as the file
    EXPECT_FALSE(fs::exists(dir / "out/3"));
    EXPECT_FALSE(logged.Errors().empty());
    // Fewer destinations than sources: nothing is copied, the script still hears the end.
    Run("FileFetchComp.MoveFiles(go, SRC, {DST[1]}, function() calls = calls + 1 end)");
    // The counter is not reset, so 2 means one more call after the first run's.
    RunUntil("calls == 2");
}

TEST_F(FileFetchCompTest, FirstMoveFilesPreparesTheFolderAndAlwaysCallsOnFinished) {
    struct Case {
        RuntimePlatform platform;
        const char* channel;
        bool kept;  // an existing folder stays untouched, "LocalVersion" too
    };
    // The folder is kept only where platform and channel both match the first case. The second
    // case changes the channel alone and the third the platform alone, and each is prepared
    // afresh.
    for (auto c : {Case{RuntimePlatform::WindowsPlayer, "GF0SN10000", true},
                   Case{RuntimePlatform::WindowsPlayer, "GFPC0001", false},
                   Case{RuntimePlatform::LinuxPlayer, "GF0SN10000", false}}) {
        SCOPED_TRACE(c.channel);
        Application::SetPlatform(c.platform);
        AppConst::ChannelCode = c.channel;
        const fs::path data = Util::DataPath();
        CryptoPrefs::SetString("LocalVersion", "old");
        fs::create_directories(data);
        // Write takes a path below the test's directory, so the absolute data path is made
        // relative first.
        dir.Write(fs::relative(data / "keep.txt", dir.path()).string(), "kept");
        Run("calls = 0 FileFetchComp.FirstMoveFiles(go, function() calls = calls + 1 end)");
        RunUntil("calls == 1");
        EXPECT_EQ(fs::exists(data / "keep.txt"), c.kept);
        EXPECT_EQ(fs::exists(data / "version_remote.txt"), !c.kept);
        EXPECT_EQ(CryptoPrefs::GetString("LocalVersion", ""),
                  c.kept ? "old" : AppConst::AppVersion());
    }
    // A failed preparation (Android without "init.txt") is logged and still ends.
    Application::SetPlatform(RuntimePlatform::Android);
    // The earlier runs may have logged errors; after clearing, one found below comes from this
    // run.
    logged.Clear();
    Run("calls = 0 FileFetchComp.FirstMoveFiles(go, function() calls = calls + 1 end)");
    RunUntil("calls == 1");
    EXPECT_FALSE(logged.Errors().empty());
}

}  // namespace
}  // namespace reef::test
