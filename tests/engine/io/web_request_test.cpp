/*
 * Drives WebRequest against a test HTTP server and temporary files, checking results, headers,
 * progress and the moments at which callbacks run. A transfer runs on an I/O thread, but its
 * results reach the operation and its download handler when the main thread pumps them. Tests
 * therefore send a request, step frames through RunUntil until the operation is done, and then
 * check what arrived. Recorder takes the place of a buffering handler where the order, thread or
 * timing of callbacks matters, and reads the shared g_inFrame flag to tell whether a frame was
 * running. Fixture teardown stops the I/O thread before a last pump, so nothing left over leaks
 * into the next test.
 */
#include "engine/io/web_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using test::HttpRequest;
using test::HttpResponse;
using test::HttpServer;

// Set around Loop::Step in Frame, and around one hand-made pump in the large local file test.
// Recorder::Check reads it, so a pump made outside both would be recorded as delivery outside a
// frame.
bool g_inFrame = false;

void Frame() {
    g_inFrame = true;
    Loop::Step(0.02);
    g_inFrame = false;
}

// Steps frames until the condition holds; the real-time bound only keeps a broken build from
// hanging.
bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    // The clock is steady, so a change of the system time can neither cut the wait short nor
    // stretch it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The return value is ignored on purpose: a frame follows whether or not anything arrived,
        // so conditions that depend on frames alone, such as a routine being started, still
        // advance. The wait keeps the loop from spinning.
        WebRequest::WaitForEvents(0.05);
        Frame();
    }
    return true;
}

// Done covers failure and abort as well as success, so callers still have to check result()
// afterwards.
bool RunUntilDone(const std::shared_ptr<WebRequestAsyncOperation>& op) {
    return RunUntil([&] { return op->isDone(); });
}

// A streaming receiver that records what it was handed, and where.
class Recorder : public DownloadHandlerScript {
public:
    void ReceiveContentLength(std::uint64_t length) override {
        Check();
        // Kept as a list so that a length reported twice shows up as two entries instead of
        // overwriting the first.
        lengths.push_back(length);
        // The length has to come before the first byte; a body that already holds data means the
        // order was broken.
        if (!body.empty()) lengthAfterData = true;
    }
    bool ReceiveData(const char* data, std::size_t length) override {
        Check();
        ++fragments;
        body.append(data, length);
        // Returning false refuses the transfer. The fragment has been counted and stored by then,
        // so a refusing Recorder still shows one fragment.
        return accept;
    }
    void CompleteContent() override {
        Check();
        // Counted, not flagged, so that a second completion is caught too.
        ++completions;
    }

    std::string body;
    std::vector<std::uint64_t> lengths;
    int fragments = 0;
    int completions = 0;
    bool lengthAfterData = false;
    // This flag and the next are set on a violation and never cleared, so one check after the
    // transfer covers each callback that came before it.
    bool offMainThread = false;
    bool outsideFrame = false;
    bool accept = true;

private:
    void Check() {
        if (!MainThread::IsCurrent()) offMainThread = true;
        if (!g_inFrame) outsideFrame = true;
    }
};

// The fixed seed makes equal sizes give equal bytes, so a test can compare a download with what it
// wrote. The bytes are arbitrary and may include zeros, so code that treats the body as a C string
// would cut it short.
std::string Pattern(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

class WebRequestTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        server.Route("/hello", [](const HttpRequest&) {
            return HttpResponse::Text("fish").Header("X-Kind", "reef");
        });
        // Captures the fixture because the target URL is built when the request arrives, from the
        // server's own address.
        server.Route("/old", [this](const HttpRequest&) {
            HttpResponse r = HttpResponse::Text("moved", 302);
            return r.Header("Location", server.url("/hello"));
        });
    }
    // The order matters: stopping the I/O thread ends transfers still in flight, and the pump
    // after it delivers those endings here, not in the next test's first frame. The server is a
    // member, so it outlives both steps.
    void TearDown() override {
        EngineTest::TearDown();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
    }

    HttpServer server;
};

TEST_F(WebRequestTest, GetKeepsTheBodyInMemoryAndFollowsRedirects) {
    for (const char* path : {"/hello", "/old"}) {
        SCOPED_TRACE(path);
        auto req = WebRequest::Get(server.url(path));
        // Before sending, progress is -1, which keeps "not started" apart from 0, "nothing
        // received yet".
        EXPECT_EQ(req->downloadProgress(), -1.0f);
        auto op = req->SendWebRequest();
        ASSERT_TRUE(RunUntilDone(op));
        EXPECT_EQ(op->result(), WebRequestResult::Success) << op->error();
        EXPECT_EQ(op->responseCode(), 200);
        EXPECT_EQ(req->text(), "fish");
        // The server sent X-Kind; the different case here shows that header lookup ignores case.
        EXPECT_EQ(op->GetResponseHeader("x-KIND"), "reef");
        EXPECT_EQ(op->GetResponseHeader("Location"), "");  // headers of the final response only
        EXPECT_EQ(op->downloadedBytes(), 4u);
        EXPECT_EQ(op->downloadProgress(), 1.0f);
        EXPECT_TRUE(op->error().empty());
    }
    auto twice = WebRequest::Get(server.url("/hello"));
    auto first = twice->SendWebRequest();
    // A request can be sent once. The first transfer is left in flight, and TearDown ends it.
    EXPECT_THROW(twice->SendWebRequest(), Error);
}

TEST_F(WebRequestTest, StreamingReceiverGetsEveryFragmentInOrderOnTheMainThreadDuringFrames) {
    // Larger than the I/O thread may hold back for the main thread, so it must pause and resume.
    const std::string body = Pattern(12u << 20);
    server.Route("/big", [&](const HttpRequest&) {
        HttpResponse r;
        r.body = body;
        r.chunks = 4;
        return r;
    });
    auto recorder = std::make_shared<Recorder>();
    auto req = WebRequest::Get(server.url("/big"));
    req->SetDownloadHandler(recorder);
    auto op = req->SendWebRequest();

    // Results wait for the frame pump, however long the main thread takes.
    ASSERT_TRUE(WebRequest::WaitForEvents(20));
    // Gives the I/O thread time to run ahead. Even with data waiting, no callback may fire and the
    // operation may not finish until a frame runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->fragments, 0);
    EXPECT_FALSE(op->isDone());

    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->result(), WebRequestResult::Success) << op->error();
    // Compared inside EXPECT_TRUE so that a mismatch prints a size and not 12 MiB of binary data.
    EXPECT_TRUE(recorder->body == body) << "got " << recorder->body.size() << " bytes";
    EXPECT_EQ(recorder->lengths, std::vector<std::uint64_t>{body.size()});
    EXPECT_FALSE(recorder->lengthAfterData);
    EXPECT_EQ(recorder->completions, 1);
    EXPECT_FALSE(recorder->offMainThread);
    EXPECT_FALSE(recorder->outsideFrame);
    EXPECT_TRUE(recorder->data().empty());  // streaming keeps nothing
    EXPECT_EQ(op->downloadedBytes(), body.size());
}

TEST_F(WebRequestTest, PostSendsTheFormUrlEncodedWithCustomHeaders) {
    server.Route("/post", [](const HttpRequest&) { return HttpResponse::Text("ok"); });
    auto req = WebRequest::Post(
        server.url("/post"), {{"cmd", "login before"}, {"param", "{\"a\":1}&x=y"}, {"名", "鱼"}});
    req->SetRequestHeader("X-Token", "abc");
    // A line break in a value would end this header and start another one on the wire, so it is
    // rejected when set. The check of the received request below confirms that nothing of it was
    // sent.
    EXPECT_THROW(req->SetRequestHeader("X-Bad", "a\r\nInjected: yes"), Error);
    EXPECT_THROW(req->SetRequestHeader("Bad Name", "a"), Error);
    auto op = req->SendWebRequest();
    // Headers are fixed once the request is sent, even though no frame has run yet.
    EXPECT_THROW(req->SetRequestHeader("X-Late", "1"), Error);
    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->result(), WebRequestResult::Success) << op->error();

    HttpRequest seen = server.lastRequest("/post");
    EXPECT_EQ(seen.method, "POST");
    // A space becomes %20 and not a plus sign. The & and = inside a value become %26 and %3D, so
    // they cannot be read as separators, and non-ASCII text is escaped byte by byte in UTF-8: 名 is
    // E5 90 8D. Pairs keep the order in which they were given.
    EXPECT_EQ(seen.body, "cmd=login%20before&param=%7B%22a%22%3A1%7D%26x%3Dy&%E5%90%8D=%E9%B1%BC");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.header("X-Token"), "abc");
    EXPECT_FALSE(seen.hasHeader("Injected"));
}

TEST_F(WebRequestTest, RangeHeaderReachesTheServer) {
    server.Route("/file", [](const HttpRequest& r) {
        const std::string all = "0123456789";
        unsigned from = 0, to = 0;
        // Without a range that parses, the whole body goes out with the default status, so a lost
        // header fails the 206 check below.
        if (std::sscanf(r.header("Range").c_str(), "bytes=%u-%u", &from, &to) != 2)
            return HttpResponse::Text(all);
        // Both ends of a byte range are inclusive, hence the + 1: 2-5 gives substr(2, 4), which is
        // "2345".
        HttpResponse res = HttpResponse::Text(all.substr(from, to - from + 1), 206);
        return res.Header("Content-Range",
                          "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/10");
    });
    auto req = WebRequest::Get(server.url("/file"));
    req->SetRequestHeader("Range", "bytes=2-5");
    auto op = req->SendWebRequest();
    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->responseCode(), 206);
    EXPECT_EQ(req->downloadHandler()->text(), "2345");
}

TEST_F(WebRequestTest, FailuresAreReportedWithTheirKind) {
    server.Route("/broken", [](const HttpRequest&) { return HttpResponse::Text("oops", 500); });
    server.Route("/slow", [](const HttpRequest&) {
        HttpResponse r = HttpResponse::Text("late");
        // Longer than both the case's timeout of 1 and RunUntil's bound of 20, so this case can
        // pass only if the timeout ends the request.
        r.delay = 30;
        return r;
    });
    test::ClosedPort closed;
    struct Case {
        std::string name, url;
        int timeout;
        WebRequestResult result;
        long code;  // -1: any
        // Empty means that any message will do, as long as there is one.
        std::string error;
    } cases[] = {
        {"not found", server.url("/missing"), 0, WebRequestResult::ProtocolError, 404,
         "HTTP/1.1 404 Not Found"},
        {"server error", server.url("/broken"), 0, WebRequestResult::ProtocolError, 500,
         "HTTP/1.1 500 Internal Server Error"},
        {"refused", closed.url("/x"), 0, WebRequestResult::ConnectionError, 0, ""},
        {"timeout", server.url("/slow"), 1, WebRequestResult::ConnectionError, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<Recorder>();
        auto req = WebRequest::Get(c.url);
        req->timeout = c.timeout;
        req->SetDownloadHandler(recorder);
        auto op = req->SendWebRequest();
        ASSERT_TRUE(RunUntilDone(op));
        EXPECT_EQ(op->result(), c.result) << WebRequestResultName(op->result());
        if (c.code >= 0) {
            EXPECT_EQ(op->responseCode(), c.code);
        }
        if (c.error.empty()) {
            EXPECT_FALSE(op->error().empty());
        } else {
            EXPECT_EQ(op->error(), c.error);
        }
        EXPECT_EQ(recorder->completions, 0);  // a failed body is never reported complete
    }
}

// The default handler keeps the body of a failed response. Data is delivered for a 404 even
// though, as the failure cases show, CompleteContent is not called for it.
TEST_F(WebRequestTest, ErrorBodyIsStillReadable) {
    auto req = WebRequest::Get(server.url("/missing"));
    auto op = req->SendWebRequest();
    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(req->downloadHandler()->text(), "not found");
}

TEST_F(WebRequestTest, AbortAndAbandonStopEveryCallback) {
    // 2000 bytes in 20 chunks with a pause of 0.05 between them take about a second, which leaves
    // both transfers unfinished when they are stopped.
    server.Route("/drip", [](const HttpRequest&) {
        HttpResponse r;
        r.body = std::string(2000, 'x');
        r.chunks = 20;
        r.chunkDelay = 0.05;
        return r;
    });
    auto aborted = std::make_shared<Recorder>();
    auto abandoned = std::make_shared<Recorder>();
    auto req = WebRequest::Get(server.url("/drip"));
    req->SetDownloadHandler(aborted);
    auto op = req->SendWebRequest();
    auto other = WebRequest::Get(server.url("/drip"));
    other->SetDownloadHandler(abandoned);
    auto otherOp = other->SendWebRequest();
    // Both must have received something first, so that the stop falls in the middle of a body and
    // not before it.
    ASSERT_TRUE(RunUntil([&] { return aborted->fragments > 0 && abandoned->fragments > 0; }));

    op->Abort();
    // The second transfer is stopped without Abort, by dropping both the operation and the
    // request. The test still holds the recorder, so a late callback would be seen.
    otherOp.reset();
    other.reset();
    // Abort takes effect at once; no frame runs between the call and this check.
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(op->error(), "Request aborted");
    const std::string abortedSoFar = aborted->body, abandonedSoFar = abandoned->body;

    // Let the server go on dripping; a later request still completes normally.
    auto last = WebRequest::Get(server.url("/drip"));
    auto lastOp = last->SendWebRequest();
    // This request starts later and runs through the same slow route, so by its end the remaining
    // chunks of the two stopped transfers would have arrived as well.
    ASSERT_TRUE(RunUntilDone(lastOp));
    EXPECT_EQ(last->downloadHandler()->text().size(), 2000u);
    EXPECT_EQ(aborted->body, abortedSoFar);
    EXPECT_EQ(abandoned->body, abandonedSoFar);
    EXPECT_EQ(aborted->completions + abandoned->completions, 0);
    // Later frames must not overwrite the result that Abort set.
    EXPECT_EQ(op->result(), WebRequestResult::ConnectionError);
}

TEST_F(WebRequestTest, StoppingTheIoThreadEndsTransfersInFlight) {
    server.Route("/slow", [](const HttpRequest&) {
        HttpResponse r = HttpResponse::Text("late");
        r.delay = 30;
        return r;
    });
    // The request object is a temporary, so only the operation is held here. That is enough to
    // keep the transfer going; it is abandoned when both are gone.
    auto op = WebRequest::Get(server.url("/slow"))->SendWebRequest();
    WebRequest::ShutdownIoThread();
    // The thread is already stopped, yet the ending still arrives through a frame. The server's
    // delay of 30 exceeds the bound of 20, so waiting for the answer could not pass.
    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->result(), WebRequestResult::ConnectionError);

    // The next request starts the thread again.
    auto again = WebRequest::Get(server.url("/hello"))->SendWebRequest();
    ASSERT_TRUE(RunUntilDone(again));
    EXPECT_EQ(again->result(), WebRequestResult::Success) << again->error();
}

TEST_F(WebRequestTest, RefusingReceiverEndsWithDataProcessingError) {
    auto recorder = std::make_shared<Recorder>();
    recorder->accept = false;
    auto req = WebRequest::Get(server.url("/hello"));
    req->SetDownloadHandler(recorder);
    auto op = req->SendWebRequest();
    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->result(), WebRequestResult::DataProcessingError);
    // The first refusal is final: no further fragment is offered.
    EXPECT_EQ(recorder->fragments, 1);
    EXPECT_EQ(recorder->completions, 0);
}

TEST_F(WebRequestTest, ABufferWithALimitRefusesALongerBody) {
    test::TempDir dir;
    const auto file = dir.Write("big.bin", Pattern(100000));
    // The limit is inclusive. A body of 100000 bytes fits a limit of 100000 and fails with 99999,
    // one byte short.
    for (const std::size_t limit : {std::size_t(100000), std::size_t(99999)}) {
        SCOPED_TRACE(limit);
        auto req = WebRequest::Get(file.string());
        req->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>(limit));
        auto op = req->SendWebRequest();
        ASSERT_TRUE(RunUntilDone(op));
        EXPECT_EQ(op->result(), limit == 100000 ? WebRequestResult::Success
                                                : WebRequestResult::DataProcessingError);
        // Holds for the refused body too: the handler never keeps more than its limit, even on
        // failure.
        EXPECT_LE(req->downloadHandler()->data().size(), limit);
    }
}

TEST_F(WebRequestTest, LocalFilesReadThroughTheSameApi) {
    test::TempDir dir;
    const std::string content = "UpdateMode=1\n" + Pattern(100000);
    // The space, # and % all have a meaning or need escaping in a URL, so this name breaks if a
    // plain path is parsed as a URL or an escaped one is not decoded.
    auto odd = dir.Write("StreamingAssets/my conf #1 100%.txt", content);
    auto plain = dir.Write("Streaming Assets/config.txt", content);
    std::string relative = std::filesystem::relative(odd, std::filesystem::current_path()).string();
    // Guards the test itself: with an absolute path here, the relative case would merely repeat
    // another one.
    ASSERT_FALSE(relative.starts_with("/"));

    // Four spellings: an escaped URL, an absolute path, a relative path, and a URL glued together
    // by hand with a raw space in it. The last uses the plainer name, since an unescaped # or %
    // would be ambiguous in a URL.
    for (const std::string& url : {WebRequest::FilePathToUrl(odd.string()), odd.string(), relative,
                                   "file://" + plain.string()}) {
        SCOPED_TRACE(url);
        auto req = WebRequest::Get(url);
        auto op = req->SendWebRequest();
        ASSERT_TRUE(RunUntilDone(op));
        EXPECT_EQ(op->result(), WebRequestResult::Success) << op->error();
        // No HTTP exchange takes place, so the code stays 0 even on success.
        EXPECT_EQ(op->responseCode(), 0);
        EXPECT_TRUE(req->downloadHandler()->text() == content);
        EXPECT_EQ(op->downloadProgress(), 1.0f);
    }

    const std::string missing = (dir / "StreamingAssets/absent.txt").string();
    const std::string fifo = (dir / "StreamingAssets/pipe").string();
    // Nothing ever writes to this FIFO, so a reader that simply opened it could block for good.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string url, fault;
    } failures[] = {
        {missing, "does not exist"},
        {WebRequest::FilePathToUrl(missing), "does not exist"},
        {(dir / "StreamingAssets").string(), "is a directory"},
        {fifo, "not a regular file (a FIFO)"},  // refused, not waited on
        {"file://elsewhere/config.txt", "not a local file URL"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.url);
        auto recorder = std::make_shared<Recorder>();
        auto req = WebRequest::Get(c.url);
        req->SetDownloadHandler(recorder);
        auto op = req->SendWebRequest();
        ASSERT_TRUE(RunUntilDone(op));
        EXPECT_EQ(op->result(), WebRequestResult::ConnectionError);
        // The message must name the location exactly as the caller passed it, along with the
        // cause.
        EXPECT_NE(op->error().find(c.url), std::string::npos) << op->error();
        EXPECT_NE(op->error().find(c.fault), std::string::npos) << op->error();
        EXPECT_EQ(recorder->completions, 0);
    }
}

TEST_F(WebRequestTest, LargeLocalFilesReadWholeAndAreHeldBackForTheMainThread) {
    test::TempDir dir;
    // 10 MiB is well above what may wait for the main thread, so the reader has to pause and
    // resume to finish.
    const std::string content = Pattern(10u << 20);
    auto path = dir.Write("StreamingAssets/big.bytes", content);

    for (const std::string& url : {path.string(), WebRequest::FilePathToUrl(path.string())}) {
        SCOPED_TRACE(url);
        auto req = WebRequest::Get(url);
        auto op = req->SendWebRequest();
        ASSERT_TRUE(RunUntilDone(op));
        EXPECT_EQ(op->result(), WebRequestResult::Success) << op->error();
        EXPECT_TRUE(req->text() == content) << "got " << req->text().size() << " bytes";
        EXPECT_EQ(op->downloadedBytes(), content.size());
    }

    auto recorder = std::make_shared<Recorder>();
    auto req = WebRequest::Get(path.string());
    req->SetDownloadHandler(recorder);
    auto op = req->SendWebRequest();
    // With the main thread away, the reader stops once about 4 MiB wait to be delivered.
    ASSERT_TRUE(WebRequest::WaitForEvents(20));
    // Lets the reader run as far ahead as it is allowed to; pumping at once might find little data
    // and prove nothing about the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Pumps once by hand to deliver just what is waiting, without a whole frame. The flag is set
    // so that Recorder does not count this as delivery outside a frame.
    g_inFrame = true;
    WebRequest::PumpMainThread();
    g_inFrame = false;
    EXPECT_GT(recorder->body.size(), 0u);
    // 5 MiB leaves some slack above the hold-back of about 4 MiB and is still half the file, so
    // passing shows that the reader really stopped.
    EXPECT_LT(recorder->body.size(), 5u << 20);

    ASSERT_TRUE(RunUntilDone(op));
    EXPECT_EQ(op->result(), WebRequestResult::Success) << op->error();
    EXPECT_TRUE(recorder->body == content) << "got " << recorder->body.size() << " bytes";
    EXPECT_EQ(recorder->lengths, std::vector<std::uint64_t>{content.size()});
    EXPECT_FALSE(recorder->lengthAfterData);
    EXPECT_EQ(recorder->completions, 1);
    EXPECT_FALSE(recorder->offMainThread);
    EXPECT_FALSE(recorder->outsideFrame);
    EXPECT_EQ(op->downloadProgress(), 1.0f);
}

// A runner on the manual clock waits for local reads before each frame: a small file is done
// in the next frame, a large one (held back for the main thread) in as many frames as its
// size asks, never more; a missing file has failed by then.
TEST_F(WebRequestTest, WaitingForLocalFilesMakesTheirFramesFixed) {
    test::TempDir dir;
    struct Case {
        std::string name;
        std::size_t size;  // 0: the file does not exist
        int frames;        // at most, with a wait before each
    };
    // 8 is a loose bound for the large file: with about 4 MiB held per frame, 10 MiB should take
    // about three.
    for (const Case& c :
         {Case{"small", 3000, 1}, Case{"large", 10u << 20, 8}, Case{"missing", 0, 1}}) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / ("StreamingAssets/" + c.name + ".bytes");
        // Size 0 skips the write, so the path names a file that was never created.
        if (c.size) dir.Write("StreamingAssets/" + c.name + ".bytes", Pattern(c.size));
        auto req = WebRequest::Get(path.string());
        auto op = req->SendWebRequest();
        int frames = 0;
        // Also ends when the frames are used up, without failing by itself; the assertion after
        // the loop catches an operation that is still not done.
        while (!op->isDone() && frames < c.frames) {
            ASSERT_TRUE(WebRequest::WaitForLocalFiles(20));
            Frame();
            ++frames;
        }
        ASSERT_TRUE(op->isDone()) << "not done after " << frames << " frames";
        EXPECT_EQ(op->result(),
                  c.size ? WebRequestResult::Success : WebRequestResult::ConnectionError);
        // The size doubles as the expected length: a missing file has size 0 and must leave the
        // text empty.
        EXPECT_EQ(req->text().size(), c.size);
    }
    EXPECT_TRUE(WebRequest::WaitForLocalFiles(5));  // nothing under way: settles at once
}

// Runs a request from a coroutine and copies the outcome into public fields, so the test can read
// it after the routine's own locals are gone.
class Fetcher : public Component {
public:
    std::string TypeName() const override { return "Fetcher"; }
    void Start() override { StartCoroutine(Fetch()); }

    std::string url;
    std::string text;
    bool doneWhenResumed = false;
    bool finished = false;

private:
    Routine Fetch() {
        // The request and operation are locals of the coroutine, so they stay alive across the
        // co_await; dropping both would abandon the transfer.
        auto req = WebRequest::Get(url);
        auto op = req->SendWebRequest();
        co_await op;
        doneWhenResumed = op->isDone();
        text = req->downloadHandler()->text();
        // Set last, because the test polls this flag and then reads the other fields.
        finished = true;
    }
};

TEST_F(WebRequestTest, RoutineResumesAfterTheRequestCompletes) {
    auto* fetcher = GameObject::Create("fetch")->AddComponent<Fetcher>();
    // Set after AddComponent, which relies on Start running in a later frame and not inside that
    // call; otherwise Fetch would begin with an empty URL.
    fetcher->url = server.url("/hello");
    ASSERT_TRUE(RunUntil([&] { return fetcher->finished; }));
    EXPECT_TRUE(fetcher->doneWhenResumed);
    EXPECT_EQ(fetcher->text, "fish");
}

}  // namespace
}  // namespace reef
