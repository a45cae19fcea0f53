/*
 * Drives the downloader and the hot resource driver from Lua scripts, to check that settings,
 * events and results cross the binding in both directions. SetUp binds the engine and the
 * downloader, then hands the scripts a package tree as globals: server address, target folder,
 * contents, digests and positions. The scripts build a config or a file list, start the transfer
 * and store what their callbacks receive in further globals. The C++ side steps frames until such
 * a global is set and then compares the outcome with the tree.
 */
#include "download/lua_downloader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "download/downloader.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "install/file_entity.h"
#include "lua/class.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/download/download_tree.h"
#include "tests/support/engine_test.h"
#include "tests/support/range_fault_server.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using test::DownloadTree;
using test::RangeFaultServer;

class LuaDownloaderTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
        lua::BindEngine(state.L());
        BindDownloader(state.L());
        // The update list's record, as far as these scripts use it.
        lua::Class<FileEntity>(state.L(), "FileEntity")
            .Static("New", [] { return std::make_shared<FileEntity>(); })
            .Field("fileName", &FileEntity::fileName)
            .Field("md5", &FileEntity::md5)
            .Field("size", &FileEntity::size)
            .Field("startPos", &FileEntity::startPos)
            .Field("endPos", &FileEntity::endPos);
        state.DoString("host = '" + server.base() + "'\nfolder = '" + zips.str() + "'\n" +
                           "bytes = {" + Quoted(0) + ", " + Quoted(1) + "}\n" + "md5s = {'" +
                           tree.packages[0].md5 + "', '" + tree.packages[1].md5 + "'}\n" +
                           "starts = {" + Pos(0, true) + ", " + Pos(1, true) + "}\nends = {" +
                           Pos(0, false) + ", " + Pos(1, false) + "}\n",
                       "=setup");
    }
    // The scripts' references are dropped and collected while the engine is still up, since a
    // later collection would finalize those objects after the world is gone.
    void TearDown() override {
        state.DoString("dl = nil; d = nil; collectgarbage()", "=teardown");
        EngineTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
    }

    // Writes every byte as a Lua decimal escape, so bytes 1 and 50 become \1\50. What follows an
    // escape is a backslash or the closing quote, never a digit, so short escapes stay
    // unambiguous. The loop variable is unsigned because a negative char would put a minus sign
    // after the backslash.
    std::string Quoted(std::size_t i) const {
        std::string out = "\"";
        for (unsigned char c : tree.packages[i].bytes) out += "\\" + std::to_string(int(c));
        return out + "\"";
    }
    std::string Pos(std::size_t i, bool start) const {
        return std::to_string(start ? tree.packages[i].start : tree.packages[i].end);
    }

    // Static because a member initializer calls it while the fixture is still being built. The
    // four-byte gap before b.zip means that its start can't be worked out from the size of a.zip
    // alone.
    static DownloadTree MakeTree() {
        DownloadTree t;
        t.Add("a.zip", 1500).Add("b.zip", 2500, 4);
        return t;
    }

    // Has to stay above server, whose initializer reads tree.file; members are built in the order
    // they are declared.
    DownloadTree tree = MakeTree();
    RangeFaultServer server{tree.file};
    test::TempDir zips;
    lua::State state;
};

TEST_F(LuaDownloaderTest, ScriptsReadTheSettingsAndCheckDigests) {
    // The constant is the known MD5 of "abc" in capitals. CheckByMD5 ignores case, while CheckMD5
    // compares exactly and also returns the digest it computed. Offsets count from 0: in "xabcx"
    // offset 1 and length 3 give "abc", while offset 3 and length 3 would need 6 of 5 bytes and
    // yield false instead of an error.
    state.DoString(R"(
        assert(Tormik.Downloader.ConcurrentCount == 10)
        assert(Tormik.Downloader.MaxMergeCount == 1048576)
        Tormik.Downloader.MaxMergeCount = 524288
        local S = Tormik.DownloadStatus
        assert(S.NONE == 0 and S.DOWNLOADING == 1 and S.SUCCESS == 2 and S.FAILED == 3)
        local F = Tormik.FileCheck
        local abc = "900150983CD24FB0D6963F7D28E17F72"
        assert(F.GetMD5("abc") == abc)
        assert(F.CheckByMD5("abc", abc:lower()))
        assert(F.CheckByMD5("xabcx", 1, 3, abc))
        assert(not F.CheckByMD5("xabcx", 3, 3, abc))
        local same, computed = F.CheckMD5("abc", 0, 3, abc:lower())
        assert(same == false and computed == abc)
        same, computed = F.CheckMD5("abc", 0, 3, abc)
        assert(same == true and computed == abc)
    )",
                   "=test");
    EXPECT_EQ(Tormik::Downloader::MaxMergeCount, 524288);
}

TEST_F(LuaDownloaderTest, AScriptRunsADownloaderThroughItsEvents) {
    // The event passes the name of the merged file, not of the package, so the body is filed under
    // data.m_saveFiles[1]. That works because isMergeFile is false and a unit then holds a single
    // package.
    state.DoString(R"(
        local config = Tormik.DownloaderConfig.New(host, 3, {"a.zip", "b.zip"})
        config.integrationFileName = "res_bundle_data.dat"
        config.Md5s = md5s
        config.startPositions = starts
        config.endPositions = ends
        config.isMergeFile = false
        config:SetTcpHosts({"tcp://x"})
        assert(config.TcpHosts[1] == "tcp://x" and config.RetryCount == 3)
        assert(config.HttpHost == host and config.FileNames[2] == "b.zip")
        got, statuses = {}, {}
        config.OnFileComplete = function(name, buff, data)
            assert(name == "res_bundle_data.dat")
            got[data.m_saveFiles[1]] = buff
            statuses[#statuses + 1] = data.Status
            assert(data.m_totalRetryCount == 9 and data.m_saveFileStr == data.m_saveFiles[1])
        end
        config.OnProgress = function(size) lastSize = size end
        config.OnComplete = function(ok) done = ok end
        assert(type(config.OnComplete) == "function" and config.OnFileError == nil)
        dl = Tormik.Downloader.New(config)
        dl:SetConcurrentCount(2)
        dl:Start()
    )",
                   "=test");
    // Here the script owns the downloader, so the second function has to call Update on each frame
    // for it to advance.
    ASSERT_TRUE(test::RunFrames([&] { return state.Eval<bool>("return done ~= nil"); },
                                [&] { state.DoString("dl:Update()", "=frame"); }));
    EXPECT_TRUE(state.Eval<bool>("return done"));
    EXPECT_TRUE(state.Eval<bool>("return got['a.zip'] == bytes[1] and got['b.zip'] == bytes[2]"));
    EXPECT_TRUE(state.Eval<bool>("return statuses[1] == 2 and statuses[2] == 2"));
    // The size reported is a running total, 1500 + 2500, without the gap bytes.
    EXPECT_EQ(state.Eval<int>("return lastSize"), 4000);
    state.DoString("dl:Stop()", "=test");
}

TEST_F(LuaDownloaderTest, AScriptDrivesTheHotResourceDriver) {
    state.DoString(R"(
        local list = {}
        for i, name in ipairs({"a.zip", "b.zip"}) do
            local e = FileEntity.New()
            e.fileName, e.md5, e.size = name, md5s[i], #bytes[i]
            e.startPos, e.endPos = starts[i], ends[i]
            list[i] = e
        end
        local go = GameObject.New()
        assert(Download.HotResDownloader.Get(go) == Download.HotResDownloader.Get(go))
        d = Download.HotResDownloader.Get()
        assert(d.gameObject.name == "HotResDownloader")
        d:SetDownloadFiles(list, host, folder)
        d:SetConcurrentCount(4)
        d:StartWithCB(function(ok) result = ok end)
    )",
                   "=test");
    ASSERT_TRUE(test::RunFrames([&] { return state.Eval<bool>("return result ~= nil"); }));
    EXPECT_TRUE(state.Eval<bool>("return result and d.IsSuccess"));
    EXPECT_EQ(state.Eval<int>("return d.AllSize"), 4000);
    EXPECT_EQ(state.Eval<int>("return d.CurrentSize"), 4000);
    EXPECT_TRUE(test::ReadFile(zips / "b.zip") == tree.packages[1].bytes);
    state.DoString("d:Stop()", "=test");

    // The routine form: a script routine waits for IsDone.
    std::filesystem::remove(zips / "b.zip");
    // StartWithCor returns the driver itself while IsDone is still false, so a routine can hold on
    // to the result and wait on it.
    state.DoString(R"(
        local list = {}
        local e = FileEntity.New()
        e.fileName, e.md5, e.size, e.startPos, e.endPos = "b.zip", md5s[2], #bytes[2], starts[2], ends[2]
        list[1] = e
        d2 = Download.HotResDownloader.Get()
        d2:SetDownloadFiles(list, host, folder)
        assert(d2:StartWithCor() == d2 and not d2.IsDone)
    )",
                   "=test");
    ASSERT_TRUE(test::RunFrames([&] { return state.Eval<bool>("return d2.IsDone"); }));
    EXPECT_TRUE(state.Eval<bool>("return d2.IsSuccess"));
    // The copy from the first run was deleted, so this file can only come from the second one.
    EXPECT_TRUE(test::ReadFile(zips / "b.zip") == tree.packages[1].bytes);
}

}  // namespace
}  // namespace reef
