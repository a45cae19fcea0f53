/*
 * Runs the hot resource driver against local HTTP servers and checks the packages it cuts out of
 * one merged data file. A DownloadTree supplies the file and its entries, a server hands out byte
 * ranges, and Run starts a driver and steps frames until it is done. Progress reports and the
 * final result land in fixture fields through callbacks, where the tests read them. Other tests
 * leave the network out and call the save, completion and progress methods directly, which shows
 * how a failed save or a size beyond 32 bits is carried.
 */
#include "download/hot_res_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/download/download_tree.h"
#include "tests/support/disk_full.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/nginx_server.h"
#include "tests/support/range_fault_server.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace reef::Download {
namespace {

namespace fs = std::filesystem;
using test::DownloadTree;
using test::RangeFaultServer;
using ::testing::Contains;
using ::testing::HasSubstr;

// The progress sink is a static, so SetUp points it at this fixture before a driver exists. The
// settings in AppConst are reset both before and after a test, because tests change them.
class HotResDownloaderTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        GameObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
        HotResDownloader::progressSink = [this](float percent, const std::string& text) {
            progress.emplace_back(percent, text);
        };
    }
    // The world goes first so that no component is left to use the network, then the I/O thread
    // stops, and the pump runs last to drain what that thread had still queued for the main
    // thread.
    void TearDown() override {
        EngineTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
        AppConst::ResetToDefaults();
    }

    // Runs a new driver over the tree's entries to its end.
    HotResDownloader* Run(const std::vector<FileEntity>& entries, const std::string& url) {
        HotResDownloader* d = HotResDownloader::Get();
        d->SetDownloadFiles(entries, url, zips.str());
        // The file list has to be set before the start. Each callback call adds an element, so
        // comparing results with a one-element vector also proves that the callback ran exactly
        // once.
        d->StartWithCB([this](bool ok) { results.push_back(ok); });
        EXPECT_TRUE(test::RunFrames([&] { return d->IsDone(); }));
        return d;
    }

    test::TempDir dir;
    test::TempDir zips;
    std::vector<std::pair<float, std::string>> progress;
    std::vector<bool> results;
};

TEST_F(HotResDownloaderTest, FetchesMergedRangesFromNginxAndSavesEveryPackage) {
    if (!test::NginxServer::Available()) GTEST_SKIP() << test::NginxServer::MissingReason();
    DownloadTree tree;
    tree.Add("a.zip", 1000)
        .Add("lua/b.zip", 3000)
        .Add("c.zip", 600 * 1024)
        .Add("d.zip", 200 * 1024, 5)
        .Add("e.zip", 70 * 1024);
    test::TempDir www;
    www.Write("res_bundle_data.dat", tree.file);
    test::NginxServer nginx(www.path(), {.limitRate = {}, .workDir = dir / "nginx"});
    // An older, longer copy is replaced, not appended to.
    zips.Write("a.zip", std::string(5000, 'x'));

    // With this limit a and b join to 4000 bytes, but c's 614400 would make 618400 and so stays
    // out. c exceeds 524288 by itself and is still fetched whole. d and e together are 276480.
    Tormik::Downloader::MaxMergeCount = 524288;
    HotResDownloader* d = Run(tree.Entities(), nginx.url(""));  // no trailing "/"

    EXPECT_TRUE(d->IsSuccess());
    EXPECT_EQ(results, std::vector<bool>{true});
    for (const auto& p : tree.packages)
        EXPECT_TRUE(test::ReadFile(zips / p.name) == p.bytes) << p.name;
    // The five gap bytes before d are not part of the total: 4000 + 890880 = 894880 bytes, about
    // 0.85 MiB, which the progress text shows as 0.9M.
    EXPECT_EQ(d->AllSize(), 1000 + 3000 + 870 * 1024);
    EXPECT_EQ(d->CurrentSize(), d->AllSize());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, 1.0f);
    EXPECT_EQ(progress.back().second, "0.9M/0.9M");
    // Three ranged requests: a and b; c alone (above the limit); d and e after the gap.
    std::istringstream log(nginx.accessLog());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), 3u) << nginx.accessLog();
    for (const auto& line : lines) {
        EXPECT_THAT(line, HasSubstr("/res_bundle_data.dat 206 "));
        EXPECT_THAT(line, HasSubstr(" bytes="));
    }
}

TEST_F(HotResDownloaderTest, WithoutMergingEveryPackageHasItsOwnRequest) {
    DownloadTree tree;
    tree.Add("one.zip", 1000).Add("two.zip", 3000);
    RangeFaultServer server(tree.file);
    AppConst::downloadMergeFile = 0;  // as the update server may say
    std::string base = server.base();
    base.pop_back();
    HotResDownloader* d = Run(tree.Entities(), base);

    EXPECT_TRUE(d->IsSuccess());
    std::vector<std::string> ranges;
    for (const auto& s : server.served()) ranges.push_back(s.range);
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string>{tree.Range(0, 0), tree.Range(1, 1)}));
    for (const auto& p : tree.packages) EXPECT_TRUE(test::ReadFile(zips / p.name) == p.bytes);
    ASSERT_FALSE(progress.empty());
    // 4000 bytes are only about 0.004 MiB, yet the text reads 0.1M and not 0.0M.
    EXPECT_EQ(progress.back(), std::make_pair(1.0f, std::string("0.1M/0.1M")));
}

TEST_F(HotResDownloaderTest, RefusesNamesThatLeaveTheFolderBeforeFetchingAnything) {
    DownloadTree tree;
    tree.Add("good.zip", 100).Add("bad.zip", 100);
    RangeFaultServer server(tree.file);
    // Pairs a name with a word the log has to contain. The last name gives its length, 7, because
    // a plain literal would end at the NUL and leave just "a".
    const std::vector<std::pair<std::string, const char*>> names = {
        {"", "empty"},
        {"/tmp/abs.zip", "absolute"},
        {"../up.zip", "\"..\""},
        {"sub/../../up.zip", "\"..\""},
        {"a\\b.zip", "backslash"},
        {std::string("a\0b.zip", 7), "NUL"},
    };
    for (const auto& [name, why] : names) {
        SCOPED_TRACE(why);
        results.clear();
        test::LogRecorder log;
        auto entries = tree.Entities();
        // The first entry stays valid, so the zero requests checked after the loop show that one
        // bad name stops the whole list and not just its own package.
        entries[1].fileName = name;
        HotResDownloader* d = Run(entries, server.base());
        EXPECT_FALSE(d->IsSuccess());
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_TRUE(log.Contains("refused package name")) << why;
        EXPECT_TRUE(log.Contains(why));
    }
    EXPECT_EQ(server.served().size(), 0u);
    EXPECT_TRUE(fs::is_empty(zips.path()));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "up.zip"));
}

// An update list (scripts may build one) whose sizes are negative or add up past 64 bits is
// refused before anything is fetched, naming the package.
TEST_F(HotResDownloaderTest, RefusesSizesThatAreNegativeOrOverflowTheirSum) {
    DownloadTree tree;
    tree.Add("a.zip", 100).Add("b.zip", 100).Add("c.zip", 100);
    RangeFaultServer server(tree.file);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::vector<std::int64_t> sizes;
        const char* refused;  // nullptr: accepted
    };
    // The package named is the one at which the running sum breaks. kMax is odd, so two halves add
    // up to kMax - 1, which still fits, and the 2 of c.zip is what pushes the sum over.
    const Case cases[] = {
        {{100, 100, 100}, nullptr},
        {{100, -1, 100}, "refused package \"b.zip\": size -1 is negative or the sizes overflow"},
        {{kMax, 1, 100}, "refused package \"b.zip\": size 1 is negative or the sizes overflow"},
        {{kMax / 2, kMax / 2, 2}, "refused package \"c.zip\": size 2 is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused ? c.refused : "accepted");
        results.clear();
        test::LogRecorder log;
        auto entries = tree.Entities();
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i].size = c.sizes[i];
        // The server is shared by the cases and the accepted one does fetch, so a refused case is
        // compared with the count just before it.
        const std::size_t before = server.served().size();
        HotResDownloader* d = Run(entries, server.base());
        EXPECT_EQ(d->IsSuccess(), c.refused == nullptr);
        if (c.refused) {
            EXPECT_THAT(log.Errors(), Contains(HasSubstr(c.refused)));
            EXPECT_EQ(server.served().size(), before);
        }
    }
}

TEST_F(HotResDownloaderTest, AFailedSaveLeavesTheOldFileWhole) {
    zips.Write("pkg.zip", "old contents");
    HotResDownloader* d = HotResDownloader::Get();
    d->SetDownloadFiles({}, "http://127.0.0.1:1", zips.str());
    const std::vector<std::uint8_t> bytes(64 * 1024, 9);
    test::LogRecorder log;
    {
        test::DiskFull full(4096);
        EXPECT_FALSE(d->SaveToFile("pkg.zip", bytes.data(), 0, bytes.size()));
    }
    EXPECT_TRUE(log.Contains("写入失败2:"));
    EXPECT_EQ(test::ReadFile(zips / "pkg.zip"), "old contents");
    // One entry in the folder means that the failed write left no temporary file beside the old
    // package.
    EXPECT_EQ(std::distance(fs::directory_iterator(zips.path()), fs::directory_iterator()), 1);
    // Offset 1 and length 10 pick a slice of the buffer. The old text had 12 bytes, so a result of
    // exactly 10 also shows that no tail of it remains.
    EXPECT_TRUE(d->SaveToFile("pkg.zip", bytes.data(), 1, 10));
    EXPECT_EQ(test::ReadFile(zips / "pkg.zip"), std::string(10, '\x09'));
    // A unit whose package cannot be saved: the run ends failed, and its log line says so.
    Tormik::DownloadData unit(2);
    unit.AddPackage(0, 99, "pkg.zip");
    d->OnFileCompleteFun("pkg.zip", Tormik::Bytes(10, 1), unit);  // 10 of the 100 bytes
    // The transfer itself reports success here, but the earlier failed save has to win.
    d->OnCompleteFun(true);
    EXPECT_FALSE(d->IsSuccess());
    EXPECT_TRUE(log.Contains("OnComplete False, cost time"));
    EXPECT_FALSE(log.Contains("OnComplete True"));
}

TEST_F(HotResDownloaderTest, ProgressHoldsTreesAboveTwoGigabytes) {
    HotResDownloader* d = HotResDownloader::Get();
    auto entries = std::vector<FileEntity>(2);
    entries[0].fileName = "a.zip";
    // The cast comes before the shift because 3 << 30 is 3221225472, too large for a 32-bit int.
    entries[0].size = std::int64_t(3) << 30;
    entries[1].fileName = "b.zip";
    entries[1].size = std::int64_t(1) << 30;
    d->SetDownloadFiles(entries, "http://127.0.0.1:1", zips.str());
    d->StartWithCB(nullptr);
    d->Stop();
    EXPECT_EQ(d->AllSize(), std::int64_t(4) << 30);
    d->OnProgressFun(std::int64_t(3) << 30);
    EXPECT_EQ(d->CurrentSize(), std::int64_t(3) << 30);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0], std::make_pair(0.75f, std::string("3072.0M/4096.0M")));
}

}  // namespace
}  // namespace reef::Download
