/*
 * Drives the downloader against a test server that can misbehave per request, and checks which
 * ranges were asked for, which bytes arrived and how attempts were counted. A tree built in memory
 * supplies both the server's file and the package table in the config, so expected ranges and
 * bytes come from one source. The config's callbacks write into a shared outcome while the frame
 * loop calls Update until the downloader reports that it is done. Other tests call the receive
 * handler, the write buffer and the timeout rule directly, without a server.
 */
#include "download/downloader.h"
#include "download/http_download_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "download/file_check.h"
#include "download/file_writer_buffer.h"
#include "download/http_request.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "startup/main_thread_dispatcher.h"
#include "tests/download/download_tree.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/range_fault_server.h"

namespace reef::Tormik {
namespace {

using test::DownloadTree;
using test::RangeFaultServer;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Fault = RangeFaultServer::Fault;

constexpr std::size_t KiB = 1024;

// What a run reported through the config's events.
struct Outcome {
    std::map<std::string, std::string> files;  // package name -> its bytes
    std::vector<std::string> errors;           // the reasons of units that failed for good
    // Keeps each reported size in order, so a test can bound all of them or look at the last one.
    std::vector<std::int64_t> progress;
    int completions = 0;
    bool success = false;
};

class DownloaderTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameObject::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
    }
    // The downloader is destroyed while the engine is still up. The last pump comes after the I/O
    // thread has been shut down, when that thread can add nothing more to the queue.
    void TearDown() override {
        downloader.reset();
        EngineTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
    }

    DownloaderConfig Config(const DownloadTree& tree, const std::string& host, int retryCount,
                            bool withDigests = true) {
        DownloaderConfig config(host, retryCount, {});
        // Entry i of each list describes package i, so the lists must grow together. Without
        // digests Md5s stays empty; it is not filled with empty strings.
        for (const auto& p : tree.packages) {
            config.FileNames.push_back(p.name);
            if (withDigests) config.Md5s.push_back(p.md5);
            config.startPositions.push_back(p.start);
            config.endPositions.push_back(p.end);
        }
        config.integrationFileName = "res_bundle_data.dat";
        // The callbacks capture this fixture, so a downloader holding the config must not outlive
        // it.
        config.OnFileComplete = [this](const std::string&, const Bytes& buff, DownloadData& d) {
            // A unit can carry several packages back to back, so the offset moves on by each
            // length in turn: three packages of 100 KiB are cut out at 0, 102400 and 204800.
            std::size_t offset = 0;
            for (std::size_t i = 0; i < d.m_saveFiles.size(); ++i) {
                const auto n = std::size_t(d.PackageLength(i));
                out.files[d.m_saveFiles[i]] =
                    std::string(reinterpret_cast<const char*>(buff.data()) + offset, n);
                offset += n;
            }
        };
        config.OnFileError = [this](const std::string&, const std::string&,
                                    const std::string& reason,
                                    DownloadData&) { out.errors.push_back(reason); };
        config.OnProgress = [this](std::int64_t size) { out.progress.push_back(size); };
        config.OnComplete = [this](bool ok) {
            ++out.completions;
            out.success = ok;
        };
        return config;
    }

    // Runs the downloader to its end; `each` runs every frame.
    void Run(DownloaderConfig config, int concurrency = 10,
             const std::function<void()>& each = {}) {
        // The fixture keeps the downloader after the run so that a test can still read its units
        // and counters.
        downloader = std::make_unique<Downloader>(std::move(config));
        downloader->SetConcurrentCount(concurrency);
        downloader->Start();
        // A fatal failure here returns from this helper only, so the calling test goes on to its
        // own checks.
        ASSERT_TRUE(test::RunFrames([&] { return downloader->isDone(); },
                                    [&] {
                                        // The hook runs before this frame's Update, so it sees the
                                        // state that the update has not yet changed.
                                        if (each) each();
                                        downloader->Update();
                                    }));
        EXPECT_EQ(out.completions, 1);
    }

    static std::vector<std::string> Ranges(const RangeFaultServer& server) {
        std::vector<std::string> ranges;
        for (const auto& s : server.served()) ranges.push_back(s.range);
        // Concurrent requests can reach the server in any order, so callers compare sorted lists.
        std::sort(ranges.begin(), ranges.end());
        return ranges;
    }

    void ExpectAllFiles(const DownloadTree& tree) {
        for (const auto& p : tree.packages) {
            ASSERT_TRUE(out.files.count(p.name)) << p.name;
            // Compared through EXPECT_TRUE, a mismatch prints the package name and not two large
            // binary strings.
            EXPECT_TRUE(out.files[p.name] == p.bytes) << p.name;
        }
    }

    std::unique_ptr<Downloader> downloader;
    Outcome out;
};

TEST_F(DownloaderTest, MergesAdjacentPackagesBelowTheLimitIntoOneRange) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> packages;  // size, gap before
        bool merge;
        std::vector<std::pair<int, int>> units;  // first and last package of each request
    };
    // Packages merge when they touch and their sum stays below the limit. Three of 102400 bytes
    // make 307200, under 524288, and become one range. The 614400-byte package exceeds the limit
    // by itself, so neither neighbour can join it. In the gap case the first package ends at byte
    // 99 and the second starts at 110, so one range would include filler.
    const std::vector<Case> cases = {
        {"three of 100 KiB", {{100 * KiB, 0}, {100 * KiB, 0}, {100 * KiB, 0}}, true, {{0, 2}}},
        {"600 KiB alone, and the next one too",
         {{100 * KiB, 0}, {600 * KiB, 0}, {100 * KiB, 0}},
         true,
         {{0, 0}, {1, 1}, {2, 2}}},
        {"a 10-byte gap", {{100, 0}, {100, 10}}, true, {{0, 0}, {1, 1}}},
        {"single mode",
         {{100 * KiB, 0}, {100 * KiB, 0}, {100 * KiB, 0}},
         false,
         {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture. Without this reset the completion count would reach 2 in
        // the second case and fail the check in Run.
        out = {};
        // The limit is a static of the class, so it is set before the downloader of each case is
        // built.
        Downloader::MaxMergeCount = 524288;
        DownloadTree tree;
        for (std::size_t i = 0; i < c.packages.size(); ++i)
            tree.Add("p" + std::to_string(i) + ".zip", c.packages[i].first, c.packages[i].second);
        RangeFaultServer server(tree.file);
        DownloaderConfig config = Config(tree, server.base(), 3);
        config.isMergeFile = c.merge;
        Run(std::move(config));

        std::vector<std::string> expected;
        for (auto [first, last] : c.units) expected.push_back(tree.Range(first, last));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Ranges(server), expected);
        EXPECT_EQ(downloader->units().size(), c.units.size());
        EXPECT_TRUE(out.success);
        ExpectAllFiles(tree);
        // Filler bytes belong to no package and are not requested, so the expected total is 200 in
        // the gap case, although the file has 210 bytes.
        std::int64_t total = 0;
        for (const auto& p : tree.packages) total += std::int64_t(p.bytes.size());
        EXPECT_EQ(downloader->downloadSize(), total);
    }
}

// Each misbehaviour of the server costs the second unit one attempt (a digest failure its whole
// first tier); the retry gets the bytes, and progress counts only the attempt that was kept.
TEST_F(DownloaderTest, EachFaultCostsAnAttemptAndTheRetryGetsTheBytes) {
    struct Case {
        Fault fault;
        const char* reason;
        int countAfter;  // the unit's attempt counter at the end
    };
    // With a retry count of 3, a digest mismatch moves the counter to the end of its tier, so one
    // wrong answer leaves it at 3. The other faults use up a single attempt and leave it at 1.
    const std::vector<Case> cases = {
        // Read no further than the range: the attempt fails at once.
        {Fault::IgnoreRange,
         "1: web request error: 200 (The download handler refused the data: the server sent more "
         "than the 2000 bytes",
         1},
        {Fault::WrongBytes, "3: md5 check failed", 3},
        {Fault::ServerError, "1: web request httperror error: 500", 1},
        {Fault::Truncate, "1: web request error: ", 1},
        {Fault::ShortBody, "1: buff length 1000 is shorter than the range", 1},
        {Fault::Reset, "1: web request error: ", 1},
        {Fault::Stall, "1: web request error: ", 1},
    };
    Request::TIMEOUT = 1;  // the stall outlasts it
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        out = {};
        DownloadTree tree;
        // The 10 filler bytes keep the packages in separate units, so the second can fail alone.
        // It starts at 7 + 3000 + 10 = 3017 and ends at 5016.
        tree.Add("first.zip", 3000, 7).Add("second.zip", 2000, 10);
        RangeFaultServer server(tree.file);
        const std::string faulty = tree.Range(1, 1);
        // Only the first request for the second range is spoiled. The first unit and the retry get
        // proper answers.
        server.SetFaults([&](const RangeFaultServer::Served& s) {
            return s.range == faulty && s.attempt == 1 ? c.fault : Fault::None;
        });
        Run(Config(tree, server.base(), 3));

        EXPECT_TRUE(out.success);
        EXPECT_TRUE(out.errors.empty());
        ExpectAllFiles(tree);
        const auto served = server.served();
        // One request for the first unit and two for the second.
        ASSERT_EQ(served.size(), 3u);
        const auto& unit = *downloader->units()[1];
        EXPECT_EQ(unit.Status, DownloadStatus::SUCCESS);
        // The reason of the failed attempt stays on the unit after the retry succeeds. OnFileError
        // is for units that fail for good, which is why the error list above is empty.
        EXPECT_THAT(unit.FailedReason, StartsWith(c.reason));
        EXPECT_EQ(unit.m_currentRetryCount, c.countAfter);
        // The retry asks past any cache.
        for (const auto& s : served)
            EXPECT_EQ(s.target.find('?') != std::string::npos, s.attempt == 2) << s.target;
        // Net of the abandoned attempt (which, for IgnoreRange, was the whole file).
        EXPECT_EQ(downloader->downloadSize(), 5000);
        EXPECT_LE(out.progress.back(), 5000);
    }
}

// A server that answers a range with 200 and a body without end: every attempt stops at the
// range's length, the unit fails after its attempts, and only what the sockets buffer is sent.
TEST_F(DownloaderTest, AnEndlessAnswerToARangeEndsEachAttemptAtTheRangesLength) {
    DownloadTree tree;
    tree.Add("first.zip", 3000, 7).Add("second.zip", 2000, 10);
    RangeFaultServer server(tree.file);
    const std::string endless = tree.Range(1, 1);
    server.SetFaults([&](const RangeFaultServer::Served& s) {
        return s.range == endless ? Fault::EndlessOk : Fault::None;
    });
    // A retry count of 1 makes each tier a single attempt, and a unit with digests has three
    // tiers, hence the three numbered reasons below.
    Run(Config(tree, server.base(), 1));

    EXPECT_FALSE(out.success);
    ASSERT_EQ(out.errors.size(), 1u);
    for (const char* attempt : {"1: ", "2: ", "3: "})
        EXPECT_THAT(out.errors[0], HasSubstr(std::string(attempt) +
                                             "web request error: 200 (The download handler "
                                             "refused the data: the server sent more than the "
                                             "2000 bytes"));
    EXPECT_EQ(out.files.size(), 1u);
    EXPECT_EQ(downloader->downloadSize(), 3000);
    // The ceiling is 3000 + 2000: even while an attempt is running, bytes beyond its range must
    // not be counted.
    for (std::int64_t p : out.progress) EXPECT_LE(p, 5000);
    // The bound is 67108864 bytes for all attempts together. It is loose because the server may
    // fill socket buffers before it notices that the client has stopped reading.
    EXPECT_LT(server.endlessBytes(), std::uint64_t(64) << 20);
}

TEST(HttpDownloadHandlerTest, RefusesABodyLongerThanTheRangeAskedFor) {
    HttpDownloadHandler handler;
    std::size_t reported = 0;
    handler.onReceive = [&](std::size_t n) { reported += n; };
    handler.SetLimit(10);
    const std::string body(64, 'x');
    // 6 + 4 bytes fill the limit exactly and are accepted. The eleventh is refused before it
    // reaches onReceive, so the reported sum stays at 10.
    EXPECT_TRUE(handler.ReceiveData(body.data(), 6));
    EXPECT_TRUE(handler.ReceiveData(body.data(), 4));
    EXPECT_FALSE(handler.ReceiveData(body.data(), 1));  // a server that ignored the range
    EXPECT_THAT(handler.refusal(), HasSubstr("more than the 10 bytes of the range"));
    EXPECT_EQ(reported, 10u);
}

// Digests checked as the body arrives, in fragments that cross the packages' boundaries.
TEST(HttpDownloadHandlerTest, ChecksEachPackageAsItArrives) {
    const std::string a(1000, 'a'), b(3, 'b'), c(70000, 'c');
    const std::string body = a + b + c;
    const auto md5 = [](const std::string& s) {
        return FileCheck::GetMD5(reinterpret_cast<const std::uint8_t*>(s.data()), 0, s.size());
    };
    const auto lower = [](std::string s) {
        for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    struct Case {
        const char* name;
        std::vector<std::size_t> lengths;
        std::vector<std::string> md5s;
        bool match;
    };
    // An empty digest leaves its package unchecked, but the length still counts: 1000 + 3 + 70001
    // is 71004, one more than the body has, and the result is a mismatch even though the last
    // package has no digest. With no lengths, the single digest covers the whole body.
    const std::vector<Case> cases = {
        {"three packages", {1000, 3, 70000}, {md5(a), md5(b), md5(c)}, true},
        {"lower-case digest", {1000, 3, 70000}, {md5(a), md5(b), lower(md5(c))}, true},
        {"the middle one wrong", {1000, 3, 70000}, {md5(a), md5(c), md5(c)}, false},
        {"an unchecked package", {1000, 3, 70000}, {md5(a), "", md5(c)}, true},
        {"an empty package first", {0, 1000, 3, 70000}, {md5(""), md5(a), md5(b), md5(c)}, true},
        {"the body shorter than its packages", {1000, 3, 70001}, {md5(a), md5(b), ""}, false},
        {"no lengths: the whole body", {}, {md5(body)}, true},
        {"no lengths, wrong digest", {}, {md5(a)}, false},
    };
    // Without a limit the I/O thread hashes; with one, the worker pool follows it.
    for (const bool limited : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (limited ? ", hashed on workers" : ""));
            auto handler = std::make_shared<HttpDownloadHandler>();
            ASSERT_TRUE(handler->ioReceiver());
            // Digests and limit are set before the first fragment, because hashing follows the
            // bytes as they arrive and the limit decides which threads do it.
            handler->SetDigests(k.lengths, k.md5s);
            if (limited) handler->SetLimit(body.size());
            // Steps of 999 bytes miss the package boundaries on purpose: the second fragment
            // covers bytes 999 to 1997, which is the last byte of a, all of b and the start of c.
            for (std::size_t at = 0; at < body.size(); at += 999)
                ASSERT_TRUE(handler->TakeOnIoThread(body.data() + at,
                                                    std::min<std::size_t>(999, body.size() - at)));
            handler->CompleteContent();
            // With workers hashing, the verdict can come after CompleteContent has returned. The
            // loop polls up to 5000 times with a sleep of at least 1 ms, so it gives them five
            // seconds or more before the assertion fails.
            for (int i = 0; i < 5000 && !handler->settled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(handler->settled());
            EXPECT_EQ(handler->digestsMatch(), std::optional<bool>(k.match));
            // The body is kept whole whether or not the digests match, so the handler reports a
            // mismatch without discarding data.
            ASSERT_TRUE(handler->Data());
            EXPECT_TRUE(std::string(handler->Data()->begin(), handler->Data()->end()) == body);
        }
    // With no digests set there is nothing to compare, and the result is nullopt, which callers
    // can tell apart from a mismatch.
    HttpDownloadHandler unchecked;
    unchecked.CompleteContent();
    EXPECT_EQ(unchecked.digestsMatch(), std::nullopt);
}

TEST_F(DownloaderTest, DigestMismatchUsesUpItsTier) {
    struct Case {
        const char* name;
        bool digests;
        std::function<Fault(int attempt)> fault;
        std::size_t attempts;
        std::string reason;
    };
    // With a retry count of 3 and digests there are three tiers, ending at 3, 6 and 9. A mismatch
    // skips the rest of its tier, so wrong bytes alone take three requests. A server error first
    // costs attempt 1, the next mismatch still closes the tier at 3, and the total is four.
    // Without digests there are two tiers, and errors use up all 2 x 3 = 6 attempts.
    const std::vector<Case> cases = {
        {"always wrong bytes", true, [](int) { return Fault::WrongBytes; }, 3,
         "3: md5 check failed\n6: md5 check failed\n9: md5 check failed"},
        {"an error, then wrong bytes", true,
         [](int a) { return a == 1 ? Fault::ServerError : Fault::WrongBytes; }, 4,
         "1: web request httperror error: 500 HTTP/1.1 500 Internal Server Error\n"
         "3: md5 check failed\n6: md5 check failed\n9: md5 check failed"},
        {"no digests: two tiers of errors", false, [](int) { return Fault::ServerError; }, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out = {};
        DownloadTree tree;
        tree.Add("only.zip", 4000, 16);
        RangeFaultServer server(tree.file);
        server.SetFaults([&](const RangeFaultServer::Served& s) { return c.fault(s.attempt); });
        Run(Config(tree, server.base(), 3, c.digests));

        EXPECT_EQ(server.served().size(), c.attempts);
        EXPECT_FALSE(out.success);
        ASSERT_EQ(out.errors.size(), 1u);
        // An empty expected reason means that the text is not compared; the request count and the
        // final state still are.
        if (!c.reason.empty()) {
            EXPECT_EQ(out.errors[0], c.reason);
        }
        EXPECT_EQ(downloader->units()[0]->Status, DownloadStatus::FAILED);
        EXPECT_EQ(downloader->errorCount(), 1);
        EXPECT_TRUE(out.files.empty());
        // Bytes counted during an abandoned attempt are taken back out, so a unit that fails for
        // good adds nothing to the total.
        EXPECT_EQ(downloader->downloadSize(), 0);
    }
}

TEST_F(DownloaderTest, KeepsAtMostTheConcurrentCountInFlightOverReusedConnections) {
    DownloadTree tree;
    for (int i = 0; i < 25; ++i) tree.Add("u" + std::to_string(i) + ".zip", 1000);
    RangeFaultServer server(tree.file);
    // Answers wait until ten requests are open at once, so a downloader that sends more than
    // ten has them all open together.
    server.HoldUntilInFlight(10, 5);
    DownloaderConfig config = Config(tree, server.base(), 3);
    // The 25 packages touch each other and add up to only 25000 bytes, so with merging on they
    // would be one request and the concurrency limit would not be tested.
    config.isMergeFile = false;
    int most = 0;
    Run(std::move(config), 10, [&] { most = std::max(most, downloader->inFlightCount()); });

    EXPECT_TRUE(out.success);
    ExpectAllFiles(tree);
    EXPECT_EQ(server.served().size(), 25u);
    // The limit is seen from both ends: by the server's count of open requests and by the
    // downloader's own count, sampled once a frame.
    EXPECT_EQ(server.maxInFlight(), 10);
    EXPECT_EQ(most, 10);
    // 25 requests over at most ten connections mean that at least 15 of them went out on a
    // connection already used.
    EXPECT_LE(server.connections(), 10);
}

// On the real frame loop a finished unit's successor starts while the frame waits for its time:
// eight units one at a time take a frame or two, not eight.
TEST_F(DownloaderTest, AFinishedUnitIsFollowedWithoutWaitingForTheNextFrame) {
    DownloadTree tree;
    for (int i = 0; i < 8; ++i) tree.Add("u" + std::to_string(i) + ".zip", 500);
    RangeFaultServer server(tree.file);
    DownloaderConfig config = Config(tree, server.base(), 3);
    config.isMergeFile = false;
    // RunFrame waits in real time here, so the steady clock takes the place of the manual one, and
    // pacing is reset so that it does not carry on from the old clock's time.
    Time::Reset(std::make_shared<SteadyClock>());
    Loop::ResetPacing();
    // Four frames a second leave 250 ms per frame, long enough for several 500-byte units. Started
    // one per frame, the eight would need about two seconds.
    Application::setTargetFrameRate(4);
    downloader = std::make_unique<Downloader>(std::move(config));
    downloader->SetConcurrentCount(1);
    downloader->Start();
    int frames = 0;
    // The cap of 40 frames, about ten seconds at this rate, ends the loop if a unit never
    // finishes.
    while (!downloader->isDone() && frames < 40) {
        Loop::RunFrame();
        downloader->Update();
        ++frames;
    }
    // Frame rate, clock and pacing are global, so they are put back before the checks and before
    // other tests step time by hand.
    Application::setTargetFrameRate(-1);
    Time::Reset(std::make_shared<ManualClock>());
    Loop::ResetPacing();

    EXPECT_TRUE(out.success);
    ExpectAllFiles(tree);
    EXPECT_LE(frames, 3);
}

TEST_F(DownloaderTest, ServesTheRetryQueueBeforeNewUnits) {
    DownloadTree tree;
    tree.Add("a.zip", 500).Add("b.zip", 500, 2).Add("c.zip", 500, 2);
    RangeFaultServer server(tree.file);
    server.SetFaults([&](const RangeFaultServer::Served& s) {
        return s.range == tree.Range(0, 0) && s.attempt == 1 ? Fault::ServerError : Fault::None;
    });
    // With one request at a time the served order is fixed by the queues alone: the failed first
    // range must come again before the second is asked for.
    Run(Config(tree, server.base(), 3), 1);

    EXPECT_TRUE(out.success);
    std::vector<std::string> order;
    for (const auto& s : server.served()) order.push_back(s.range);
    EXPECT_THAT(
        order, ElementsAre(tree.Range(0, 0), tree.Range(0, 0), tree.Range(1, 1), tree.Range(2, 2)));
}

TEST_F(DownloaderTest, StopRequeuesWhatWasInFlightAndStartGoesOn) {
    DownloadTree tree;
    tree.Add("a.zip", 800).Add("b.zip", 800, 3).Add("c.zip", 800, 3);
    RangeFaultServer server(tree.file);
    server.SetFaults([&](const RangeFaultServer::Served& s) {
        // The first two units stall once and are answered when asked again. The third is left out
        // because its first request comes only after the restart and has to succeed.
        return s.attempt == 1 && s.range != tree.Range(2, 2) ? Fault::Stall : Fault::None;
    });
    downloader = std::make_unique<Downloader>(Config(tree, server.base(), 3));
    downloader->SetConcurrentCount(2);
    downloader->Start();
    // Waits until both requests have reached the server, so that Stop interrupts attempts that are
    // really under way.
    ASSERT_TRUE(test::RunFrames([&] { return server.served().size() == 2; },
                                [&] { downloader->Update(); }));
    downloader->Stop();
    EXPECT_EQ(downloader->inFlightCount(), 0);
    EXPECT_FALSE(downloader->isDownloading());
    // A few more frames give late results of the cancelled requests a chance to surface. None may
    // be reported as an error or a completion.
    for (int i = 0; i < 5; ++i) Loop::Step(0.02);
    EXPECT_EQ(out.completions, 0);
    EXPECT_TRUE(out.errors.empty());

    downloader->Start();
    ASSERT_TRUE(
        test::RunFrames([&] { return downloader->isDone(); }, [&] { downloader->Update(); }));
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.completions, 1);
    ExpectAllFiles(tree);
    // 3 x 800 bytes: nothing from the interrupted attempts may be counted a second time.
    EXPECT_EQ(downloader->downloadSize(), 2400);
    // No attempt was counted against the interrupted units.
    for (const auto& unit : downloader->units()) EXPECT_EQ(unit->m_currentRetryCount, 0);
}

TEST_F(DownloaderTest, AnEmptyHostFailsEveryUnitAndCompletes) {
    test::LogRecorder log;
    DownloadTree tree;
    tree.Add("a.zip", 10).Add("b.zip", 10, 5);
    // The 5-byte gap makes two units, so the error is reported twice. Completion is still raised
    // once, as Run checks, so whoever waits for it is released.
    Run(Config(tree, "", 3));
    EXPECT_FALSE(out.success);
    EXPECT_THAT(out.errors,
                ElementsAre("https host is null or empty", "https host is null or empty"));
    EXPECT_TRUE(log.Contains("httpurl and fileNames can not be empty or null!"));
}

TEST_F(DownloaderTest, ByteCountsHoldTreesAboveTwoGigabytes) {
    DownloadTree tree;
    tree.Add("a.zip", 10);
    // This downloader is never started. The test calls the receive callbacks by hand, so no data
    // of that size has to exist.
    downloader = std::make_unique<Downloader>(Config(tree, "http://127.0.0.1:1/", 3));
    DownloadData* unit = downloader->units()[0].get();
    // One piece is 1610612736 bytes and fits in a signed 32-bit integer; two make 3221225472 and
    // do not. The downloader and the unit keep separate totals, so each is fed both pieces.
    const std::int64_t piece = std::int64_t(3) << 29;  // 1.5 GiB
    downloader->OnReceiveData(nullptr, "", piece, unit);
    downloader->OnReceiveData(nullptr, "", piece, unit);
    unit->OnReceiveData(piece);
    unit->OnReceiveData(piece);
    EXPECT_EQ(downloader->downloadSize(), std::int64_t(3) << 30);
    EXPECT_EQ(unit->DownloadSize, std::int64_t(3) << 30);
}

TEST(FileWriterBufferTest, GrowsEnoughForOneLargeWrite) {
    // The large write starts from an empty buffer, from one byte, and from BUFF_LENGTH bytes.
    for (std::size_t first : {std::size_t(0), std::size_t(1), FileWriterBuffer::BUFF_LENGTH}) {
        SCOPED_TRACE(first);
        FileWriterBuffer writer;
        Bytes expected(first, 7);
        for (std::size_t i = 0; i < first; ++i) writer.Write(7);
        // More than five expansion steps in one call, so growing by a single step would not make
        // enough room.
        Bytes big(5 * FileWriterBuffer::BUFF_EXPAND_STEP + 3);
        // Since 31 is odd, the pattern repeats only every 256 bytes, and a copy shifted by a few
        // bytes would show.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 31);
        // The second argument is an offset into the source and the third a count, so the first two
        // bytes are skipped.
        writer.Write(big.data(), 2, big.size() - 2);
        expected.insert(expected.end(), big.begin() + 2, big.end());
        // The content is withheld until WriteEnd, so a reader cannot pick up a half-written
        // buffer. Clear returns the writer to that state.
        EXPECT_EQ(writer.Data(), nullptr);
        writer.WriteEnd();
        ASSERT_NE(writer.Data(), nullptr);
        EXPECT_TRUE(*writer.Data() == expected);
        writer.Clear();
        EXPECT_EQ(writer.Data(), nullptr);
        EXPECT_EQ(writer.Length(), 0u);
    }
}

TEST(HttpRequestTest, RangesAboveTwoMegabytesGetFourTimesTheTimeout) {
    Request::TIMEOUT = 60;
    // The boundary lies between the two differences: 2097152 - 0 is exactly 2 MiB and keeps 60
    // seconds, while 2097163 - 10 is one byte more and gets 4 x 60 = 240.
    EXPECT_EQ(HttpRequest::TimeoutFor(0, 2097152), 60);
    EXPECT_EQ(HttpRequest::TimeoutFor(10, 2097163), 240);
    Request::TIMEOUT = 2;
    // The new value applies at once, so the timeout is not fixed by the earlier calls.
    EXPECT_EQ(HttpRequest::TimeoutFor(0, 100), 2);
}

}  // namespace
}  // namespace reef::Tormik
