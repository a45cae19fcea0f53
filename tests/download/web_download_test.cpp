/*
 * Tests plain file downloads at three levels: one task for one file, a list task that retries in
 * passes, and a component that hands a finished request to a callback. The fixture's server
 * answers from maps that the tests fill, so a name can be made to succeed, fail a set number of
 * times or misbehave. Entity turns such a name into a list entry, and Run starts the list task as
 * a coroutine and steps frames until it finishes. Tests then compare the saved files, the failed
 * list, the log and the server's request record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app_const.h"
#include "crypto/digest.h"
#include "download/web_download_comp.h"
#include "download/web_download_files_task.h"
#include "download/web_download_task.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "tests/support/disk_full.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/run_frames.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::HttpRequest;
using test::HttpResponse;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct DownloadHost : Component {
    std::string TypeName() const override { return "Host"; }
};

// A repeatable pattern that depends on the seed: 'a' is 97, so its bytes begin 97, 104, 111. Since
// 7 and 256 share no factor, a value comes back only after 256 bytes, which makes a shifted or
// shortened body show up in a comparison.
std::string Bytes(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(seed + i * 7);
    return s;
}

// Files below a folder, relative, temporary ones included.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Packages served under /hot/<name> from `bodies`; a name in `fails` gets 500 that many times
// first. The zip folder is <tmp>/zips.
class WebDownloadTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = GameObject::Create("host")->AddComponent<DownloadHost>();
        // The path's first five characters are "/hot/"; the rest is the name. A pending failure
        // wins over a special response, that wins over a plain body, and an unlisted name gets
        // 404.
        server.Route("/hot/*", [this](const HttpRequest& r) {
            const std::string name = r.path.substr(5);
            {
                std::lock_guard lock(mu);
                if (int& left = fails[name]; left > 0) {
                    --left;
                    return HttpResponse::Text("busy", 500);
                }
                if (auto it = special.find(name); it != special.end()) return it->second;
                if (auto it = bodies.find(name); it != bodies.end())
                    return HttpResponse::Text(it->second);
            }
            return HttpResponse::Text("not found", 404);
        });
    }
    void TearDown() override {
        EngineTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
    }

    // Describes a package as the update list would. A size of -1 means the length of the served
    // body; a name that isn't served counts as empty, so its size is 0 and its MD5 that of no
    // bytes. Call it after Serve, or it describes the old state.
    FileEntity Entity(const std::string& name, std::int64_t size = -1) {
        FileEntity e;
        e.fileName = name;
        e.filePath = (dir / "zips").string() + "/" + name;
        e.fileUrl = server.url("/hot/" + name);
        std::lock_guard lock(mu);
        auto it = bodies.find(name);
        const std::string body = it == bodies.end() ? "" : it->second;
        e.size = size >= 0 ? size : std::int64_t(body.size());
        e.md5 = Md5Hex(body);
        return e;
    }
    void Serve(const std::string& name, std::string body) {
        std::lock_guard lock(mu);
        bodies[name] = std::move(body);
    }

    bool RunUntil(const std::function<bool()>& done) { return test::RunFramesUntil(done); }
    bool Run(WebDownloadFilesTask& task) {
        host->StartCoroutine(task.Run());
        return RunUntil([&] { return task.isFinish; });
    }
    std::size_t RequestsFor(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == "/hot/" + name;
        return n;
    }

    test::TempDir dir;
    DownloadHost* host = nullptr;
    std::mutex mu;
    std::map<std::string, std::string> bodies;
    std::map<std::string, HttpResponse> special;
    std::map<std::string, int> fails;
    test::HttpServer server;  // last: its handlers use the state above until it stops
};

TEST_F(WebDownloadTest, FailedPackagesAreRetriedInPasses) {
    struct Case {
        int retryTimes;
        int failures;  // of "b.zip" before it is served
        std::size_t wantRequests;
        std::vector<std::string> wantWarnings;
        bool wantFailed;
    };
    // Failures count requests to b.zip, one per pass. With one retry and two failures both passes
    // get 500 and the package stays failed. With three retries and two failures the third request
    // succeeds and the last retry isn't used. The warnings count down the retries left, so that
    // row logs 3 and then 2.
    const Case cases[] = {
        {0, 1, 1, {}, true},
        {1, 2, 2, {"retryTimes = 1failedCount1"}, true},
        {1, 1, 2, {"retryTimes = 1failedCount1"}, false},
        {3, 2, 3, {"retryTimes = 3failedCount1", "retryTimes = 2failedCount1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "retries " << c.retryTimes << ", failures " << c.failures);
        // Names differ from case to case because the server's request record and the zips folder
        // carry over between them.
        const std::string tag = std::to_string(c.retryTimes) + "-" + std::to_string(c.failures);
        const std::string a = "a" + tag + ".zip", b = "b" + tag + ".zip";
        Serve(a, Bytes(3000, 'a'));
        Serve(b, Bytes(5000, 'b'));
        fails[b] = c.failures;
        AppConst::dowloadRetryTimes = c.retryTimes;
        test::LogRecorder log;

        WebDownloadFilesTask task({Entity(a), Entity(b)});
        ASSERT_TRUE(Run(task));

        EXPECT_EQ(RequestsFor(a), 1u);  // a pass retries only what failed
        EXPECT_EQ(RequestsFor(b), c.wantRequests);
        EXPECT_EQ(log.Warnings(), c.wantWarnings);
        EXPECT_EQ(test::ReadFile(dir / "zips" / a), bodies[a]);
        if (c.wantFailed) {
            ASSERT_EQ(task.failedList.size(), 1u);
            EXPECT_EQ(task.failedList[0]->fileEntity.fileName, b);
            EXPECT_EQ(task.failedList[0]->error, "HTTP/1.1 500 Internal Server Error");
            EXPECT_FALSE(fs::exists(dir / "zips" / b));
            // A failed package adds nothing: only the 3000 bytes of a are counted, against 3000 +
            // 5000 when b arrives too.
            EXPECT_EQ(task.currentSize, 3000);
        } else {
            EXPECT_THAT(task.failedList, IsEmpty());
            EXPECT_EQ(test::ReadFile(dir / "zips" / b), bodies[b]);
            EXPECT_EQ(task.currentSize, 8000);
        }
    }
}

// A download that fails, or a body that cannot be saved, leaves the stored file as it was and
// no temporary file behind.
TEST_F(WebDownloadTest, FailuresKeepTheStoredFile) {
    // Promises 1000 bytes and sends 500, so the connection ends with part of the body still due.
    HttpResponse truncated = HttpResponse::Text(Bytes(500, 't'));
    truncated.Header("Content-Length", "1000");
    HttpResponse stalled = HttpResponse::Text(Bytes(1000, 's'));
    stalled.delay = 30;
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> arrange;
        bool wantFailed;
        std::string wantLog;  // in the error or the logged message
    };
    // wantFailed is about the transfer. An unwritable body did arrive, so that case logs the write
    // error and leaves failedList empty, while the others end up in the list.
    const Case cases[] = {
        {"missing", [](const std::string&) {}, true, "404 Not Found"},
        {"truncated", [&](const std::string& f) { special[f] = truncated; }, true,
         "bytes remaining"},
        {"stalled",
         [&](const std::string& f) {
             special[f] = stalled;
             // One second against the 30-second delay set above makes the request time out early.
             WebDownloadTask::TIMEOUT = 1;
         },
         true, "imed out"},
        {"unwritable", [&](const std::string& f) { Serve(f, Bytes(100000, 'u')); }, false,
         "写入失败2:"},
        // Listed as 1000 bytes: a body past the limit ends the request, nothing is kept.
        {"oversized",
         [&](const std::string& f) {
             // The body's 50000 bytes exceed the limit lowered to 3000 on the next line. The
             // message names 3000, so the listed size of 1000 doesn't tighten the limit below
             // minBodyLimit.
             Serve(f, Bytes(50000, 'o'));
             WebDownloadTask::minBodyLimit = 3000;
         },
         true, "refused the data: the body is longer than 3000 bytes"},
    };
    AppConst::dowloadRetryTimes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".zip";
        dir.Write("zips/" + file, "good");
        c.arrange(file);
        test::LogRecorder log;

        WebDownloadFilesTask task({Entity(file, 1000)});
        {
            std::unique_ptr<test::DiskFull> full;
            // Only the write case gets the full disk, and 4096 bytes are far too few for its
            // 100000-byte body. The inner scope ends the condition before the files are read back.
            if (!c.wantFailed) full = std::make_unique<test::DiskFull>(4096);
            ASSERT_TRUE(Run(task));
        }
        WebDownloadTask::TIMEOUT = 60;
        WebDownloadTask::minBodyLimit = 64 << 20;

        EXPECT_EQ(test::ReadFile(dir / "zips" / file), "good");
        EXPECT_EQ(task.currentSize, 0);
        EXPECT_EQ(task.failedList.size(), c.wantFailed ? 1u : 0u);
        // Some cases explain themselves in the log and others in the task's error, so both are
        // joined and searched as one text.
        std::string said;
        for (auto& m : log.Messages()) said += m + "\n";
        if (c.wantFailed) said += task.failedList[0]->error;
        EXPECT_THAT(said, HasSubstr(c.wantLog));
        EXPECT_THAT(said, HasSubstr(c.wantFailed ? "WebDownloadTask = " : "写入失败2:"));
    }
    EXPECT_THAT(FilesBelow(dir.path()),
                ElementsAre("zips/missing.zip", "zips/oversized.zip", "zips/stalled.zip",
                            "zips/truncated.zip", "zips/unwritable.zip"));
}

// Wrong bytes are saved as served: verification finds them by their MD5.
TEST_F(WebDownloadTest, BodiesAreSavedAsServedForTheMd5Check) {
    Serve("sub/dir/good.zip", Bytes(4000, 'g'));
    Serve("bad.zip", Bytes(4000, 'b'));
    FileEntity good = Entity("sub/dir/good.zip"), bad = Entity("bad.zip");
    // Only the entry's MD5 changes, and the task doesn't compare it: no failure is reported, and
    // the mismatch shows up when the file is hashed.
    bad.md5 = Md5Hex(Bytes(4000, 'x'));  // the list expects other bytes

    WebDownloadFilesTask task({good, bad});
    ASSERT_TRUE(Run(task));
    EXPECT_THAT(task.failedList, IsEmpty());
    EXPECT_EQ(Md5FileHex(good.filePath), good.md5);  // folders made on the way
    EXPECT_NE(Md5FileHex(bad.filePath), bad.md5);
    EXPECT_EQ(test::ReadFile(bad.filePath), bodies["bad.zip"]);

    // Each request defeats caches with a query.
    for (const auto& r : server.requests()) EXPECT_FALSE(r.query.empty()) << r.target;
}

TEST_F(WebDownloadTest, UnsafePackageNamesAreRefusedBeforeAnythingIsWritten) {
    // A ".." is refused wherever it stands in the name, even in a..b.zip, where it is no path step
    // of its own.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the name is empty"},
        {"/etc/abs.zip", "absolute path"},
        {"../up.zip", "\"..\""},
        {"a/../../b.zip", "\"..\""},
        {"a..b.zip", "\"..\""},
        {"a\\b.zip", "backslash"},
        {std::string("a\0b.zip", 7), "NUL"},
    };
    std::vector<FileEntity> files;
    for (const auto& [name, why] : cases) {
        Serve(name, "payload");
        files.push_back(Entity(name));
    }
    AppConst::dowloadRetryTimes = 1;
    test::LogRecorder log;

    WebDownloadFilesTask task(files);
    ASSERT_TRUE(Run(task));

    ASSERT_EQ(task.failedList.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_THAT(task.failedList[i]->error, HasSubstr("refused package name"));
        EXPECT_THAT(task.failedList[i]->error, HasSubstr(cases[i].second)) << i;
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(fs::exists(dir / "zips"));
    EXPECT_THAT(FilesBelow(dir.path()), IsEmpty());
    std::size_t logged = 0;
    for (const auto& e : log.Errors()) logged += e.find("refused package name") != e.npos;
    // One retry makes two passes, so the seven names log 14 errors.
    EXPECT_EQ(logged, 2 * cases.size());  // an error per pass
}

TEST_F(WebDownloadTest, TimeOutGrowsAboveTwoMebibytes) {
    struct Case {
        std::int32_t base;
        std::int64_t size;
        int want;
    };
    // The threshold is 2 MiB, or 2097152 bytes. That size keeps the base time, and one byte more
    // gets four times it: 60 becomes 240, and 5 becomes 20 for 3000000 bytes.
    for (Case c :
         {Case{60, 2097152, 60}, Case{60, 2097153, 240}, Case{5, 0, 5}, Case{5, 3000000, 20}}) {
        WebDownloadTask::TIMEOUT = c.base;
        WebDownloadTask t;
        t.Download(Entity("t.zip", c.size));
        ASSERT_TRUE(t.m_webRequest);
        EXPECT_EQ(t.m_webRequest->timeout, c.want) << c.size;
        EXPECT_EQ(t.fileSize, c.size);
        t.Dispose();
    }
}

TEST_F(WebDownloadTest, ProgressCountsTheSavedBytesOfTheList) {
    Serve("one.zip", Bytes(1048576, '1'));
    Serve("half.zip", Bytes(524288, 'h'));
    AppConst::dowloadRetryTimes = 1;
    std::vector<std::pair<float, std::string>> reports;
    WebDownloadFilesTask::SetProgressSink(
        [&](float p, const std::string& d) { reports.emplace_back(p, d); });

    // "gone.zip" (half a MiB in the list) fails in both passes.
    WebDownloadFilesTask task({Entity("one.zip"), Entity("gone.zip", 524288), Entity("half.zip")});
    EXPECT_EQ(task.allSize, 2097152);
    ASSERT_TRUE(Run(task));
    using R = std::pair<float, std::string>;
    // Each attempt reports once, saved or not. one.zip brings 1 of 2 MiB, gone.zip repeats 0.5,
    // half.zip raises it to 1.5 of 2 MiB, or 0.75, and the second pass tries gone.zip alone and
    // repeats 0.75.
    EXPECT_THAT(reports, ElementsAre(R{0.5f, "1.0M/2.0M"}, R{0.5f, "1.0M/2.0M"},
                                     R{0.75f, "1.5M/2.0M"}, R{0.75f, "1.5M/2.0M"}));

    // Nothing to fetch: no request, no report, ends after a frame.
    reports.clear();
    const std::size_t before = server.requestCount();
    WebDownloadFilesTask none({});
    host->StartCoroutine(none.Run());
    // Even an empty list isn't finished inside StartCoroutine, so a caller has to wait a frame
    // before reading the result.
    EXPECT_FALSE(none.isFinish);
    Loop::Step(0.02);
    EXPECT_TRUE(none.isFinish);
    EXPECT_THAT(none.failedList, IsEmpty());
    EXPECT_THAT(reports, IsEmpty());
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(WebDownloadTest, CompHandsTheFinishedRequestToItsCallback) {
    Serve("version_num.txt", "42");
    test::ClosedPort closed;
    struct Case {
        std::string url;
        bool wantOk;
    };
    for (const Case& c : {Case{server.url("/hot/version_num.txt"), true},
                          Case{closed.url("/version_num.txt"), false}}) {
        SCOPED_TRACE(c.url);
        test::LogRecorder log;
        WebDownloadComp* comp = WebDownloadComp::Get();
        EXPECT_EQ(comp->gameObject()->name, "WebDownloadComp");
        EXPECT_EQ(WebDownloadComp::GetComp(comp->gameObject()), comp);
        comp->url = c.url;
        std::vector<std::shared_ptr<WebRequest>> got;
        comp->onCompelete = [&](const std::shared_ptr<WebRequest>& r) { got.push_back(r); };
        auto req = comp->CreateWebRequest();
        EXPECT_EQ(req->timeout, 20);
        comp->Download();
        ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
        ASSERT_EQ(got.size(), 1u);
        // Download sends the request that CreateWebRequest made, and the callback receives that
        // same object.
        EXPECT_EQ(got[0], req);
        if (c.wantOk) {
            EXPECT_EQ(got[0]->text(), "42");
            EXPECT_THAT(log.Errors(), IsEmpty());
        } else {
            // A refused connection still reaches the callback, so a handler has to look at the
            // result before it uses the text.
            EXPECT_EQ(got[0]->result(), WebRequestResult::ConnectionError);
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_THAT(log.Errors()[0], HasSubstr("StartDownload = "));
        }
    }
    EXPECT_EQ(World::Get().roots().size(), 3u);  // host and one object per Get()
}

}  // namespace
}  // namespace reef
