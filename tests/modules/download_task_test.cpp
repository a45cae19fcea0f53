/*
 * Checks downloading one file in byte-range parts and a list of files several at a time, against
 * local servers that behave, break off, stall or lie about lengths. The fixture turns the engine
 * loop by hand, waiting briefly for network events and then stepping a frame, until the task
 * reports its end. Outcomes are judged by the disk as well as by the task: a finished file stands
 * under its own name, and a failed one may leave its partial copy but not the file.
 */
#include "modules/download_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "modules/download_files_task.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/nginx_server.h"
#include "tests/support/random.h"
#include "tests/support/range_fault_server.h"
#include "tests/support/temp_dir.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Range = std::pair<std::int64_t, std::int64_t>;

// Coroutines are started on a component, so the list task needs one to run on, whatever its kind.
struct Host : Component {
    std::string TypeName() const override { return "Host"; }
};

// Repeatable pseudo-random bytes: the same size and seed give the same content, so expected files
// are computed again instead of kept. Varied content also exposes a part written at a wrong
// offset, which a constant fill would hide. The top byte is used because the low bits of such a
// generator repeat after short periods.
std::string Bytes(std::size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return s;
}

TEST(DownloadTaskParts, PartsAreMiBSizedAtMostFiveTheLastTakesTheRest) {
    // Both ends of a range are inclusive, as in an HTTP Range header. 5767168 / 5 is 1153433 with
    // 3 left over, so four parts have 1153433 bytes and the last has 1153436.
    EXPECT_THAT(DownloadTask::PartRanges(5767168),
                ElementsAre(Range{0, 1153432}, Range{1153433, 2306865}, Range{2306866, 3460298},
                            Range{3460299, 4613731}, Range{4613732, 5767167}));
    EXPECT_THAT(DownloadTask::PartRanges(524288), ElementsAre(Range{0, 524287}));
    // One byte over two MiB still makes two parts; the extra byte goes to the last.
    EXPECT_THAT(DownloadTask::PartRanges(2097153),
                ElementsAre(Range{0, 1048575}, Range{1048576, 2097152}));
    EXPECT_THAT(DownloadTask::PartRanges(1), ElementsAre(Range{0, 0}));
    // Unknown length: one part without a range.
    EXPECT_THAT(DownloadTask::PartRanges(0), ElementsAre(Range{0, -1}));
}

class DownloadTaskTest : public EngineTest {
protected:
    // The deadline is real time, while each step advances the engine by 0.02 seconds. Waiting on
    // the network keeps the loop from spinning. A failed ASSERT leaves this helper but not its
    // caller, which goes on after a timeout.
    void Until(const std::function<bool()>& done, double seconds = 30) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            WebRequest::WaitForEvents(0.01);
            Loop::Step(0.02);
        }
        ASSERT_TRUE(done());
    }
    // Returns on success and on failure alike, so the caller has to look at the error or the file.
    std::shared_ptr<DownloadTask> Fetch(const std::string& url, const std::string& name) {
        auto t = std::make_shared<DownloadTask>();
        t->Download(url, (dir / "out" / name).string());
        Until([&] { return bool(t->finish); });
        return t;
    }
    // The file is absent and only its partial copy may remain.
    void ExpectNotCommitted(const DownloadTask& t) {
        EXPECT_TRUE(t.failed());
        EXPECT_FALSE(fs::exists(t.path));
    }

    TempDir dir;
    LogRecorder log{LogRecorder::From::AnyThread};
};

TEST_F(DownloadTaskTest, SixFilesFromNginxFiveAtOnceEachInItsParts) {
    if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
    // The sizes cover five parts, a single part, one byte over a MiB and very small files. There
    // is one file more than may run at once.
    const std::vector<std::size_t> sizes{5767168, 524288, 3, 1048577, 2000000, 77};
    std::vector<FileEntity> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "p" + std::to_string(i) + ".zip";
        dir.Write("www/" + name, Bytes(sizes[i], unsigned(i)));
        FileEntity f;
        f.fileName = name;
        f.filePath = (dir / "zips" / name).string();
        f.size = std::int64_t(sizes[i]);
        files.push_back(f);
    }
    NginxServer nginx(dir / "www");
    for (auto& f : files) f.fileUrl = nginx.url("/" + f.fileName);
    // An older package already stands under the target name and must be replaced.
    dir.Write("zips/p0.zip", "stale");

    DownloadFilesTask task(files);
    GameObject::Create("host")->AddComponent<Host>()->StartCoroutine(task.Run());
    // No frame has run since the start, so the coroutine must fill its five places before it first
    // yields.
    EXPECT_EQ(task.downloading.size(), 5u);
    EXPECT_EQ(task.downloading[4]->url, files[4].fileUrl);
    Until([&] { return task.isFinish; });
    EXPECT_THAT(task.failedList, IsEmpty());
    EXPECT_EQ(task.currentSize, task.allSize);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(files[i].fileName);
        EXPECT_EQ(ReadFile(files[i].filePath), Bytes(sizes[i], unsigned(i)));
        EXPECT_FALSE(fs::exists(files[i].filePath + ".part"));
    }
    const std::string access = nginx.accessLog();
    // The request for bytes 0-0 is the probe, which learns the total length from a single byte.
    // The other lines show the computed parts, the last one of p0 with its 3 extra bytes.
    for (const char* line :
         {"GET /p0.zip 206 1 bytes=0-0", "GET /p0.zip 206 1153433 bytes=0-1153432",
          "GET /p0.zip 206 1153436 bytes=4613732-5767167", "GET /p1.zip 206 524288 bytes=0-524287",
          "GET /p2.zip 206 3 bytes=0-2"})
        EXPECT_THAT(access, HasSubstr(line));
    // The sixth starts only once one of the first five has finished.
    const auto sixth = access.find("/p5.zip");
    ASSERT_NE(sixth, std::string::npos);
    // nginx logs a request when it ends, so the text before the sixth file's first entry lists
    // what was done by then. p2 has three bytes and one part, which makes it the file to look for.
    EXPECT_NE(access.substr(0, sixth).find("GET /p2.zip 206 3 bytes=0-2"), std::string::npos);
}

TEST_F(DownloadTaskTest, WithoutALengthTheFileComesWholeInOnePart) {
    const std::string body = Bytes(3 << 20);
    HttpServer server;
    server.Route("/f", [&](const HttpRequest&) {
        HttpResponse r = HttpResponse::Text(body);
        // Without a length the task reports 0 and falls back to one part without a Range header,
        // the last case of PartRanges.
        r.contentLength = false;
        return r;
    });
    auto t = Fetch(server.url("/f"), "f.zip");
    EXPECT_EQ(t->error(), "");
    EXPECT_EQ(t->length, 0);
    EXPECT_EQ(ReadFile(t->path), body);
    EXPECT_EQ(server.requestCount(), 2u);  // the probe and one part
    EXPECT_EQ(server.requests().back().header("Range"), "");
}

TEST_F(DownloadTaskTest, AServerThatMisbehavesLeavesTheFileFailedAndUncommitted) {
    const std::string body = Bytes(3 << 20);
    using Fault = RangeFaultServer::Fault;
    struct Case {
        Fault fault;
        const char* error;
    };
    // A part that stalls mid-body fails once this many seconds passed without a byte.
    const int stall = DownloadTask::stallTimeout;
    // Lowered so that the stalling case ends quickly. The setting is static, so Restore puts the
    // former value back on whatever way the test is left.
    DownloadTask::stallTimeout = 1;
    struct Restore {
        int value;
        ~Restore() { DownloadTask::stallTimeout = value; }
    } restore{stall};
    for (auto c : {Case{Fault::IgnoreRange, "with HTTP 200, not 206"}, Case{Fault::Truncate, ""},
                   Case{Fault::ShortBody, "the server sent"}, Case{Fault::Reset, ""},
                   Case{Fault::ServerError, "500"}, Case{Fault::Stall, "too slow"}}) {
        SCOPED_TRACE(int(c.fault));
        RangeFaultServer server(body, "/f");
        // The 3 MiB body makes three parts of 1048576 bytes, and the fault hits just the middle
        // one. That is why one part error is expected, and why the partial file remains from the
        // others.
        server.SetFaults([&](const RangeFaultServer::Served& s) {
            return s.range == "bytes=1048576-2097151" ? c.fault : Fault::None;
        });
        auto t = Fetch(server.base() + "f", "f.zip");
        ExpectNotCommitted(*t);
        EXPECT_THAT(t->error(), HasSubstr(c.error));
        EXPECT_EQ(t->subTaskErrors.size(), 1u);
        EXPECT_TRUE(fs::exists(t->temporaryPath()));
    }
}

// A server whose lengths lie: the probe and the parts announce `total` for a body of `body`.
TEST_F(DownloadTaskTest, AWrongOrHugeLengthFailsWithoutGrowingTheFile) {
    const std::string body = Bytes(2 << 20);
    // The first total claims 3 MiB for a body of 2 MiB; the second is the largest signed 64-bit
    // number, so room must not be set aside on the strength of the announced length.
    for (std::string total : {"3145728", "9223372036854775807"}) {
        SCOPED_TRACE(total);
        HttpServer server;
        server.Route("/f", [&](const HttpRequest& req) {
            std::int64_t a = 0, b = 0;
            std::sscanf(req.header("Range").c_str(), "bytes=%ld-%ld", &a, &b);
            // A part may start beyond the real body. Capping the offset keeps substr from throwing
            // and gives an empty answer instead.
            const std::size_t from = std::min(std::size_t(a), body.size());
            HttpResponse r = HttpResponse::Text(body.substr(from, std::size_t(b - a + 1)), 206);
            r.Header("Content-Range",
                     "bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" + total);
            return r;
        });
        auto t = Fetch(server.url("/f"), "f.zip");
        ExpectNotCommitted(*t);
        std::error_code ec;
        // On failure file_size returns the largest value of its type, so this check also requires
        // the partial file to exist.
        EXPECT_LE(fs::file_size(t->temporaryPath(), ec), body.size());
    }
}

TEST_F(DownloadTaskTest, AFileThatCannotBeWrittenGivesUpAfterTheWriteFailures) {
    RangeFaultServer server(Bytes(100000), "/f");
    auto t = std::make_shared<DownloadTask>();
    // The folder is not empty either, so it can neither be opened as a file nor removed like one.
    dir.Write("out/f.zip.part/blocker", "");  // the partial file's name is a folder
    t->Download(server.base() + "f", (dir / "out" / "f.zip").string());
    Until([&] { return bool(t->finish); });
    // The text says that the file cannot be written and may be locked.
    EXPECT_EQ(t->error(), "该文件无法写入,可能已经被锁定了");
    EXPECT_TRUE(log.Contains("写入失败:"));
    EXPECT_FALSE(fs::exists(t->path));
}

TEST_F(DownloadTaskTest, AListNamingAFileOutsideTheFolderIsRefusedWhole) {
    HttpServer server;
    std::vector<FileEntity> files(2);
    files[0].fileName = "good.zip";
    // The bad name comes second, so the harmless first entry shows that the list is checked before
    // anything is requested.
    files[1].fileName = "../evil.zip";
    for (auto& f : files) {
        f.filePath = (dir / "zips" / f.fileName).string();
        f.fileUrl = server.url("/" + f.fileName);
    }
    DownloadFilesTask task(files);
    GameObject::Create("host")->AddComponent<Host>()->StartCoroutine(task.Run());
    Until([&] { return task.isFinish; });
    // Both files count as failed. The size must hold before the second entry is read.
    ASSERT_EQ(task.failedList.size(), 2u);
    EXPECT_THAT(task.failedList[1]->error(), HasSubstr(".."));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(log.Contains("nothing is downloaded"));
}

TEST_F(DownloadTaskTest, AnEmptyListEndsAtOnce) {
    DownloadFilesTask task({});
    GameObject::Create("host")->AddComponent<Host>()->StartCoroutine(task.Run());
    // With nothing to start, no download can finish and trigger the end, so the task has to set it
    // by itself.
    Until([&] { return task.isFinish; });
    EXPECT_THAT(task.failedList, IsEmpty());
}

}  // namespace
}  // namespace reef::test
