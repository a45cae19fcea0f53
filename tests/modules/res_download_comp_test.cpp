/*
 * Runs ResDownloadComp against an nginx server, with UpdateManager holding the records of what is
 * pending. StartDownload picks the pending packages of one module, fetches those without a valid
 * zip, verifies and unpacks them, and reports each stage through a callback. The callbacks are Lua
 * functions that append to one `events` list, so a test can compare the whole course of a run as a
 * single string. Unpacked files reach the data folder only when the caller commits the module
 * after onFinished.
 */
#include "modules/res_download_comp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "core/app_const.h"
#include "engine/core/game_object.h"
#include "modules/lua_modules.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/download/download_tree.h"
#include "tests/support/nginx_server.h"
#include "tests/support/stored_zip.h"
#include "tests/update/update_fixture.h"
#include "update/lua_update_manager.h"
#include "update/update_manager.h"
#include "update/version_list.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Two packages of module 2 and one of module 4 on nginx: each file under its name and all of
// them merged in "res_bundle_data.dat".
class ResDownloadCompTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        // Skipping returns from SetUp and leaves out the test body, but TearDown still runs;
        // `state` is null then, and resetting it does nothing.
        if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
        // The second package holds 3 MiB (3 << 20 bytes), the others a few bytes each.
        zipsBytes = {StoredZip({{"m1.txt", "one"}}),
                     StoredZip({{"m2.txt", std::string(3 << 20, 't')}}),
                     StoredZip({{"m4.txt", "four"}})};
        std::string merged;
        std::vector<FileEntity> records;
        const char* names[] = {"m1.zip", "m2.zip", "m4.zip"};
        for (int i = 0; i < 3; ++i) {
            dir.Write(std::string("www/") + names[i], zipsBytes[std::size_t(i)]);
            // Digest and size come from the very bytes served, so a test can cause a mismatch
            // later by replacing the file under "www". Index 2 goes to module 4, the others to
            // module 2.
            FileEntity e = Rec(names[i], i == 2 ? 4 : 2, "1", Md5Hex(zipsBytes[std::size_t(i)]),
                               std::int64_t(zipsBytes[std::size_t(i)].size()));
            // The range in the merged file includes both ends. With zips of 100 and 50 bytes, the
            // first would get 0 to 99 and the second 100 to 149.
            e.startPos = std::uint32_t(merged.size());
            merged += zipsBytes[std::size_t(i)];
            e.endPos = std::uint32_t(merged.size() - 1);
            records.push_back(e);
        }
        dir.Write("www/res_bundle_data.dat", merged);
        nginx = std::make_unique<NginxServer>(dir / "www");
        auto& m = UpdateManager::Instance();
        m.hotresUpdateUrl = nginx->url("");
        m.remoteEntities =
            UpdateManager::ParseVersion(WriteVersionList(records), m.hotresUpdateUrl);
        for (const auto& [name, e] : m.remoteEntities) m.InsertUpdateBundle(name, e);

        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        state->Start();
        BindUpdateManager(state->L());
        BindModules(state->L());
        GameObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
        comp = ResDownloadComp::ResDownload(GameObject::Create("res"));
        state->DoString("events = {}", "=test");
        // Builds a Lua function that appends the event's name. For a table argument it adds the
        // entry count and the first entry's error, if not empty: one entry with the error "HTTP
        // 404" gives "downloadFailed:1 HTTP 404". Other arguments are ignored.
        auto record = [&](const char* name) {
            return state->Eval<ScriptFunction>(
                std::string("return function(a) events[#events + 1] = '") + name +
                "' .. (type(a) == 'table' and (':' .. #a .. (a[1] and a[1].error and a[1].error ~= "
                "'' and (' ' .. tostring(a[1].error)) or '')) or '') end");
        };
        comp->onFinished = record("finished");
        comp->onDownloadFailed = record("downloadFailed");
        comp->onVerifyFailed = record("verifyFailed");
        comp->onStartDownload = record("startDownload");
        comp->onStartCompress = record("startCompress");
        comp->onCompressFailed = record("compressFailed");
    }
    void TearDown() override {
        state.reset();
        UpdateTest::TearDown();
    }
    // Comparing the joined string checks names, order and the absence of further events at once.
    std::string Events() { return state->Eval<std::string>("return table.concat(events, ' ')"); }
    void Finish() {
        // Waits for the end of a run, not for success: a failed run stops running too.
        ASSERT_TRUE(RunFrames([&] { return !comp->running(); }));
    }
    // The caller's commit after onFinished: the unpacked module takes its place.
    void Commit(std::int32_t module) { UpdateManager::Instance().Complete(module); }

    std::vector<std::string> zipsBytes;
    std::unique_ptr<NginxServer> nginx;
    std::unique_ptr<lua::State> state;
    ResDownloadComp* comp = nullptr;
};

TEST_F(ResDownloadCompTest, EachDownloadTypeFetchesVerifiesAndUnpacksTheModule) {
    for (auto type :
         {DownloadType::NewDownload, DownloadType::WebDownload, DownloadType::HttpClientDownload}) {
        SCOPED_TRACE(int(type));
        // Zips left by the previous type would be valid and not fetched again, so this round would
        // prove nothing about its own type.
        fs::remove_all(zips);
        fs::remove_all(data);
        // Back to nothing installed: the last round's commit installed the module.
        auto& m = UpdateManager::Instance();
        m.localEntities = {};
        for (const auto& [name, e] : m.remoteEntities) m.InsertUpdateBundle(name, e);
        state->DoString("events = {}", "=test");
        AppConst::UseDownloadType = type;
        comp->StartDownload(2);
        EXPECT_TRUE(comp->needUpdate);
        Finish();
        EXPECT_EQ(Events(), "startDownload startCompress finished");
        // A plain comparison under EXPECT_TRUE keeps a failure from printing 3 MiB of data.
        EXPECT_TRUE(ReadFile(Zip("m2.zip")) == zipsBytes[1]);
        EXPECT_FALSE(fs::exists(Data("m1.txt"))) << "staged until the caller commits";
        Commit(2);
        EXPECT_EQ(ReadFile(Data("m1.txt")), "one");
        EXPECT_TRUE(fs::exists(Data("m2.txt")));
        EXPECT_FALSE(fs::exists(Zip("m4.zip")));  // another module
        EXPECT_FALSE(comp->updateting);
        EXPECT_EQ(comp->GetProgress(), 1.0f);
    }
}

TEST_F(ResDownloadCompTest, ValidZipsAreNotFetchedYetEveryPackageIsVerifiedAndUnpacked) {
    Put(Zip("m1.zip"), zipsBytes[0]);
    Put(Zip("m2.zip"), zipsBytes[1]);
    AppConst::UseDownloadType = DownloadType::HttpClientDownload;
    comp->StartDownload(2);
    Finish();
    // No "startDownload", since nothing had to be fetched, yet the unpacking stage runs as usual.
    EXPECT_EQ(Events(), "startCompress finished");
    Commit(2);
    EXPECT_EQ(ReadFile(Data("m1.txt")), "one");
    EXPECT_THAT(nginx->accessLog(), Not(HasSubstr(".zip")));
    // The text must match the log letter for letter, its spelling included.
    EXPECT_TRUE(log.Contains("asyn.upate size = 0, download cnt = 0"));
}

TEST_F(ResDownloadCompTest, NothingPendingOrSkippedUnpackingFinishesAtOnceOrEarly) {
    // No record belongs to module 0, so the callback runs inside StartDownload and no frame is
    // needed.
    comp->StartDownload(0);
    EXPECT_FALSE(comp->needUpdate);
    EXPECT_EQ(Events(), "finished");  // at once, nothing started
    EXPECT_FALSE(comp->running());

    state->DoString("events = {}", "=test");
    // With this set, the run ends after the download and "startCompress" is not reported.
    comp->isSkipCompress = true;
    AppConst::UseDownloadType = DownloadType::HttpClientDownload;
    comp->StartDownload(4);
    Finish();
    EXPECT_EQ(Events(), "startDownload finished");
    EXPECT_TRUE(fs::exists(Zip("m4.zip")));
    EXPECT_FALSE(fs::exists(Data("m4.txt")));  // not unpacked
}

TEST_F(ResDownloadCompTest, FailuresReachTheScriptsWithTheirLists) {
    AppConst::UseDownloadType = DownloadType::HttpClientDownload;
    // The record stays pending while its file is gone from the server; "m2.zip" is still served,
    // so one failure is expected.
    fs::remove(dir / "www/m1.zip");
    comp->StartDownload(2);
    Finish();
    // A single failed package ends the run before the unpacking stage.
    EXPECT_EQ(Events(), "startDownload downloadFailed:1 HTTP 404");
    EXPECT_TRUE(comp->updateting);  // a failure leaves it set
    EXPECT_TRUE(log.Contains("fail file : " + Zip("m1.zip").string()));
    EXPECT_FALSE(fs::exists(Zip("m1.zip")));

    // A zip that does not match its digest after the download.
    state->DoString("events = {}", "=test");
    dir.Write("www/m1.zip", "not the package");
    // Starts again on the same component although `updateting` is still set from the failure: the
    // flag does not block a new run.
    comp->StartDownload(2);
    Finish();
    // The download itself succeeds now, so the mismatch shows up only after "startCompress". The
    // count is 1 because "m2.zip" passes.
    EXPECT_EQ(Events(), "startDownload startCompress verifyFailed:1");
}

}  // namespace
}  // namespace reef::test
