/*
 * Starts the development update server on a small folder tree and talks raw HTTP to it, so that
 * status codes, headers and the end of a connection can be checked exactly. The fixture builds the
 * tree and a server with default time-outs; tests about time-outs, logging or an extra file put a
 * TimedServer on the same tree. The server shares the test's process, so its log is guarded by a
 * mutex and the descriptor test can starve it by filling its own table. The version endpoint test
 * opens no socket: it calls the handlers directly and manages the static DES key around them.
 */
#include "tools/dev_update_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/des_encrypt.h"
#include "engine/base/error.h"
#include "tests/support/raw_http.h"
#include "tests/support/temp_dir.h"
#include "tools/dev_version_endpoint.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::RawHttpConnection;
using test::RawHttpGet;

// The byte at offset i is i % 251. Because 251 is not a power of two, a body shifted by a whole
// 256 or 4096 byte block still differs: offset 0 holds 0, offset 256 holds 5.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(i % 251);
    return s;
}

class DevUpdateServerTest : public ::testing::Test {
protected:
    // secret.txt lies beside the root, not in it, so a response that contains its text proves an
    // escape. link_in points back into the root, while link_out and dir_out lead outside through a
    // file link and a folder link.
    void SetUp() override {
        tmp.Write("secret.txt", "s3cr3t");
        tmp.Write("root/data.bin", Pattern(100));
        tmp.Write("root/big.bin", Pattern(600000));
        tmp.Write("root/empty.bin", "");
        tmp.Write("root/sub/inner.txt", "inner");
        tmp.Write("root/.hidden", "staging");
        fs::create_symlink(tmp / "root" / "data.bin", tmp / "root" / "link_in");
        fs::create_symlink(tmp / "secret.txt", tmp / "root" / "link_out");
        fs::create_symlink(tmp.path(), tmp / "root" / "dir_out");
        DevUpdateServerOptions options;
        options.root = tmp / "root";
        // Echoes method and body, so one comparison shows that both reached the handler intact.
        options.routes["/version"] = [](const DevUpdateRequest& req) {
            return DevUpdateResponse{
                200, {{"Content-Type", "text/plain"}}, req.method + " " + req.body};
        };
        server.emplace(std::move(options));
    }

    // Declared before the server: members are destroyed in reverse order, so the server is gone
    // before its folder.
    test::TempDir tmp;
    std::optional<DevUpdateServer> server;
};

// Each case is asked twice, by HEAD and by GET, and must give the same status and range headers.
// The 416 answers must keep the connection open too.
TEST_F(DevUpdateServerTest, RangesOnOneKeptAliveConnection) {
    struct Case {
        const char* file;
        const char* range;  // nullptr: no Range header
        int status;
        const char* contentRange;  // "" when absent
        std::size_t first, count;  // the body: bytes of the file
    } cases[] = {
        {"data.bin", nullptr, 200, "", 0, 100},
        {"data.bin", "bytes=0-9", 206, "bytes 0-9/100", 0, 10},
        {"data.bin", "bytes=90-", 206, "bytes 90-99/100", 90, 10},
        {"data.bin", "bytes=-10", 206, "bytes 90-99/100", 90, 10},
        {"data.bin", "bytes=99-99", 206, "bytes 99-99/100", 99, 1},
        {"data.bin", "bytes=95-200", 206, "bytes 95-99/100", 95, 5},
        {"data.bin", "bytes=-200", 206, "bytes 0-99/100", 0, 100},
        {"data.bin", "bytes=100-", 416, "bytes */100", 0, 0},
        {"data.bin", "bytes=100-150", 416, "bytes */100", 0, 0},
        {"data.bin", "bytes=-0", 416, "bytes */100", 0, 0},
        {"empty.bin", "bytes=0-", 416, "bytes */0", 0, 0},
        {"empty.bin", "bytes=-5", 416, "bytes */0", 0, 0},
        // Not a single satisfiable-or-not byte range: ignored, the whole file.
        {"data.bin", "bytes=5-2", 200, "", 0, 100},
        {"data.bin", "bytes=0-1,5-6", 200, "", 0, 100},
        {"data.bin", "items=0-9", 200, "", 0, 100},
        {"data.bin", "bytes=x-9", 200, "", 0, 100},
        {"big.bin", "bytes=1000-599999", 206, "bytes 1000-599999/600000", 1000, 599000},
    };
    // One connection carries all the cases. A HEAD answer with a body, or a wrong Content-Length,
    // would shift the stream and break the parsing of the next answer.
    RawHttpConnection c(server->port());
    for (auto& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + (k.range ? k.range : "(no range)"));
        test::RawHeaders headers;
        if (k.range) headers.emplace_back("Range", k.range);
        const auto head = c.Request("HEAD", std::string("/") + k.file, headers);
        const auto r = c.Request("GET", std::string("/") + k.file, headers);
        for (auto* got : {&head, &r}) {
            EXPECT_EQ(got->status, k.status);
            EXPECT_EQ(got->header("Content-Range"), k.contentRange);
            EXPECT_EQ(got->header("Connection"), "keep-alive");
        }
        EXPECT_TRUE(head.body.empty());
        // The file slice does not apply to a 416, whose first and count are only placeholders.
        if (k.status == 416) continue;
        const std::string content = test::ReadFile(tmp / "root" / k.file);
        // HEAD announces the length GET would send: bytes=95-200 of 100 bytes is cut to 95-99, so
        // 5.
        EXPECT_EQ(head.header("Content-Length"), std::to_string(k.count));
        EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
        // Compared inside EXPECT_TRUE so that a mismatch prints a size and not up to 600000 raw
        // bytes.
        EXPECT_TRUE(r.body == content.substr(k.first, k.count)) << "body of " << r.body.size();
    }
}

// The statuses separate three refusals. A ".." segment or a link that leaves the root gives 403,
// even for /sub/../data.bin, which would end up inside. Hidden, missing and folder paths give 404,
// and a target that cannot be decoded or lacks the leading slash gives 400.
TEST_F(DevUpdateServerTest, PathsStayInsideTheRoot) {
    struct Case {
        const char* target;
        int status;
    } cases[] = {
        {"/data.bin?t=638400000000000000", 200},
        {"/sub/inner.txt", 200},
        {"//sub/./inner.txt", 200},
        {"/link_in", 200},
        {"/sub/../data.bin", 403},
        {"/../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/sub/%2E%2E/%2E%2E/secret.txt", 403},
        {"/link_out", 403},
        {"/dir_out/secret.txt", 403},
        {"/.hidden", 404},
        {"/", 404},
        {"/sub", 404},
        {"/missing", 404},
        {"/%zz", 400},
        {"/a%00b", 400},
        {"data.bin", 400},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.target);
        const auto r = RawHttpGet(server->port(), k.target);
        EXPECT_EQ(r.status, k.status);
        // An error text may not quote the protected file either.
        if (k.status != 200) {
            EXPECT_EQ(r.body.find("s3cr3t"), std::string::npos) << r.body;
        }
    }
    // A file takes no POST, unlike the /version route, which accepts one.
    RawHttpConnection c(server->port());
    EXPECT_EQ(c.Request("POST", "/data.bin").status, 405);
}

TEST_F(DevUpdateServerTest, RoutesPipeliningAndConnectionEnds) {
    RawHttpConnection c(server->port());
    // Two requests in one write are answered in order.
    c.Send(
        "POST /version HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\ncmd=check"
        "GET /sub/inner.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    // Content-Length 9 covers exactly "cmd=check", so the next byte, the G of GET, has to be kept
    // as the start of the second request.
    const auto routed = c.Read();
    EXPECT_EQ(routed.status, 200);
    EXPECT_EQ(routed.body, "POST cmd=check");
    EXPECT_EQ(c.Read().body, "inner");
    // "Connection: close" ends the connection after the answer, and so does HTTP/1.0.
    const auto last = c.Request("GET", "/sub/inner.txt", {{"Connection", "close"}});
    EXPECT_EQ(last.header("Connection"), "close");
    EXPECT_TRUE(c.Closed());
    RawHttpConnection old(server->port());
    old.Send("GET /sub/inner.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.Read().body, "inner");
    EXPECT_TRUE(old.Closed());
}

// A server of its own with short time-outs and a log kept for the test.
struct TimedServer {
    // The log callback captures this, so the object has to stay where it was built; the mutex
    // member already rules out copying and moving.
    explicit TimedServer(const fs::path& root, const fs::path& extra = {}) {
        DevUpdateServerOptions options;
        options.root = root;
        options.idleTimeout = std::chrono::milliseconds(300);
        options.headerTimeout = std::chrono::milliseconds(400);
        if (!extra.empty()) options.files["/app.apk"] = extra;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mu);
            lines.push_back(line);
        };
        server.emplace(std::move(options));
    }
    // Takes mu itself. The mutex is not recursive, so a caller that already holds it would
    // deadlock.
    std::size_t Count(const std::string& part) {
        std::lock_guard lock(mu);
        return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    // mu and lines come before the server, so they still exist while its destructor runs and may
    // log.
    std::mutex mu;
    std::vector<std::string> lines;
    std::optional<DevUpdateServer> server;
};

// The idle limit is 300 ms and the head limit 400 ms. Each silent or slow client has to see its
// connection closed by the server.
TEST_F(DevUpdateServerTest, IdleAndSlowConnectionsAreClosedAfterTheirTimeOuts) {
    TimedServer timed(tmp / "root");
    const int port = timed.server->port();
    struct Case {
        const char* what;
        std::string sent;  // then silence
        bool answered;     // a whole request first
    } cases[] = {
        {"never sends", "", false},
        {"half a head", "GET /data.bin HTTP/1.1\r\nHost: x\r\n", false},
        {"a trickled head", "G", false},
        {"half a body", "POST /version HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", false},
        {"idle after an answer", "GET /data.bin HTTP/1.1\r\nHost: x\r\n\r\n", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpConnection conn(port);
        const auto start = std::chrono::steady_clock::now();
        if (!c.sent.empty()) conn.Send(c.sent);
        // The answer is read first, so that Closed() afterwards looks only at what follows it.
        if (c.answered) {
            EXPECT_EQ(conn.Read().status, 200);
        }
        // Six bytes at 100 ms steps last 600 ms. No gap reaches the 300 ms idle limit, so it takes
        // the 400 ms head limit to end this connection. A send after the close may throw, which is
        // the expected outcome here.
        if (std::string(c.what) == "a trickled head") try {
                for (int i = 0; i < 6; ++i) {  // a byte within each idle time, never a whole head
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    conn.Send("E");
                }
            } catch (const std::runtime_error&) {  // closed meanwhile
            }
        EXPECT_TRUE(conn.Closed());
        // A loose upper bound that tolerates a slow machine; it only rules out a much longer
        // time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // A connection that keeps asking within the idle time stays open.
    RawHttpConnection busy(port);
    // The fourth request comes about 450 ms after the first, beyond both limits, while each gap is
    // only 150 ms. It succeeds only if the limits start anew with each request.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(busy.Request("GET", "/data.bin").status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

TEST_F(DevUpdateServerTest, OutOfDescriptorsAcceptingPausesAndThenResumes) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime opens files of its own (reports, symbols) at any moment: a process
    // whose descriptors are all taken cannot host it.
    GTEST_SKIP() << "fills the process's descriptor table, which the sanitizer runtime needs";
#endif
    // Started before the table is filled, because the server needs descriptors of its own.
    TimedServer timed(tmp / "root");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Every descriptor taken but the one the client needs: the server cannot accept it.
    std::vector<int> held;
    rlimit low = saved;
    // A soft limit of 256 keeps the filling loop short. The hard limit is left alone, so the saved
    // soft limit can be restored without privileges.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    held.push_back(null);
    for (int fd; (fd = ::dup(null)) >= 0;) held.push_back(fd);
    ::close(held.back());
    // The closed number must leave the list: the client's socket is about to reuse it, and the
    // clean-up loop would otherwise close that socket.
    held.pop_back();
    std::optional<RawHttpConnection> conn;
    // The kernel completes the handshake from the listen queue, so connecting and sending work
    // although the server cannot accept yet.
    conn.emplace(timed.server->port());
    conn->Send("GET /data.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::size_t failures = timed.Count("accept failed");
    // Descriptors are released before the answer is read, since the server can accept only once
    // some are free.
    for (int fd : held) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(failures, 1u) << "one line per run of failures";
    EXPECT_EQ(conn->Read().body, Pattern(100)) << "the queued connection is served afterwards";
    const auto resumed = [&] { return timed.Count("accepting again after "); };
    EXPECT_EQ(resumed(), 1u);
    // 600 ms of a 50 ms pause doubling: a handful of attempts, not a busy loop.
    std::lock_guard lock(timed.mu);
    // The number after the prefix is the count of failed attempts. Pauses of 50, 100, 200 and 400
    // ms put attempts near 0, 50, 150, 350 and 750 ms, so about five are expected.
    for (auto& l : timed.lines) {
        if (l.find("accepting again after ") != std::string::npos) {
            EXPECT_LT(std::stoi(l.substr(std::strlen("accepting again after "))), 10) << l;
        }
    }
}

// The package is reachable only through its entry in options.files. Its neighbour secret.txt gives
// 404, because that path is looked up below the root, where no such file exists.
TEST_F(DevUpdateServerTest, AFileOutsideTheRootIsStreamedWithRanges) {
    const fs::path apk = tmp.Write("app.apk", Pattern(700000));
    TimedServer timed(tmp / "root", apk);
    RawHttpConnection c(timed.server->port());
    auto whole = c.Request("GET", "/app.apk");
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == Pattern(700000));
    auto part = c.Request("GET", "/app.apk", {{"Range", "bytes=600000-600009"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, Pattern(700000).substr(600000, 10));
    EXPECT_EQ(RawHttpGet(timed.server->port(), "/secret.txt").status, 404);
}

// The constructor itself has to throw, both for a plain file and for a path that does not exist.
TEST(DevUpdateServerStartTest, ARootThatIsNotAFolderIsRefused) {
    test::TempDir tmp;
    DevUpdateServerOptions options;
    options.root = tmp.Write("file", "x");
    EXPECT_THROW(DevUpdateServer{options}, Error);
    options.root = tmp / "missing";
    EXPECT_THROW(DevUpdateServer{options}, Error);
}

}  // namespace
}  // namespace reef

namespace reef {
namespace {

// Two handlers are made from one options object, changed in between. The first keeps answering
// from the earlier values, so a handler does not follow later edits.
TEST(VersionEndpointTest, AnswersTheVersionFormWithEncryptedAddresses) {
    DESEncrypt::KEY = "k3yTest8";
    VersionEndpointOptions o;
    o.hotUrl = "http://127.0.0.1:9/hot";
    const DevUpdateHandler resources = MakeVersionEndpoint(o);
    o.appVersion = "9.9";
    o.force = true;
    o.apkUrl = "http://127.0.0.1:9/app.apk";
    o.size = 1234;
    const DevUpdateHandler package = MakeVersionEndpoint(o);
    DESEncrypt::KEY.clear();  // encrypted once, when the endpoint was made

    DevUpdateRequest form;
    form.method = "POST";
    // %2B stands for a plus sign; a bare plus in a form would decode to a space.
    form.body = "cmd=version&param=Default&type=Android&version=1.0_Default%2Bx";
    auto entry = nlohmann::json::parse(resources(form).body)["version"][0];
    EXPECT_EQ(entry["version"], "1.0_Default+x") << "the client's own version";
    EXPECT_EQ(entry["force_update"], 0);
    EXPECT_FALSE(entry.contains("apkurl"));
    // The key returns only so that the test can decrypt the addresses.
    DESEncrypt::KEY = "k3yTest8";
    EXPECT_EQ(DESEncrypt::decrypt(entry["url"].get<std::string>()), o.hotUrl);

    entry = nlohmann::json::parse(package(form).body)["version"][0];
    EXPECT_EQ(entry["version"], "9.9");
    EXPECT_EQ(entry["force_update"], 1);
    // The size is sent as a JSON string, while force_update is a number.
    EXPECT_EQ(entry["size"], "1234");
    EXPECT_EQ(DESEncrypt::decrypt(entry["apkurl"].get<std::string>()), o.apkUrl);
    // The key is static and would otherwise leak into later tests.
    DESEncrypt::KEY.clear();

    // A wrong command, a missing version and a broken escape each still get a JSON body, with
    // error_code 1.
    for (const char* body : {"cmd=login&version=1", "cmd=version", "cmd=version&version=%zz"}) {
        form.body = body;
        EXPECT_EQ(nlohmann::json::parse(resources(form).body)["error_code"], 1) << body;
    }
    EXPECT_EQ(FormValue("a=1&b=x%20y+z&c", "b"), "x y z");
    // An absent name gives nullopt, which a caller can tell from an empty value.
    EXPECT_EQ(FormValue("a=1", "b"), std::nullopt);
}

}  // namespace
}  // namespace reef
