// The web requests' I/O thread, and what it shares with the requests: the state of a
// transfer and the events that carry its results to the main thread.
#pragma once
#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/io/web_request.h"

namespace reef::web_detail {

// The state of one transfer, shared by the request (main thread) and the I/O thread, so that
// either side may let go first.
struct Transfer : std::enable_shared_from_this<Transfer> {
    // Fixed before the transfer is handed to the I/O thread.
    std::string url;        // a file:// URL for local files
    std::string localName;  // the file as the caller named it; empty for network requests
    bool post = false;
    std::string body;
    std::vector<std::string> headers;
    long timeoutMs = 0;
    long connectTimeoutMs = 0;
    long stallSeconds = 0;
    std::shared_ptr<IoReceiver> receiver;  // takes the body on the I/O thread; may be null

    // Shared.
    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> queuedBytes{0};  // delivered to the main thread, not yet pumped

    // I/O thread only.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    bool responseSent = false;
    bool paused = false;
    bool refused = false;  // the receiver refused a fragment
    int fd = -1;           // local files: the open file
    std::chrono::steady_clock::time_point deadline;

    bool local() const { return !localName.empty(); }

    // Main thread only.
    std::weak_ptr<WebRequest> owner;
};

// Past this many undelivered bytes a transfer stops reading until the main thread catches up.
constexpr std::size_t kPauseAbove = 4u << 20;
constexpr std::size_t kResumeBelow = 1u << 20;
// Consecutive fragments of one transfer are joined up to this size while queued.
constexpr std::size_t kFragmentJoin = 64u << 10;
// A local file reads at most this much per turn of the I/O loop, so that other transfers go on.
constexpr std::size_t kFileSlice = 1u << 20;

struct Event {
    enum Kind { Response, Data, Done };
    Event(Kind k, std::shared_ptr<Transfer> t, std::string data = {})
        : kind(k), transfer(std::move(t)), bytes(std::move(data)) {}

    Kind kind;
    std::shared_ptr<Transfer> transfer;
    std::string bytes;      // Data
    std::size_t taken = 0;  // Data: bytes the transfer's receiver took on the I/O thread
    long code = 0;          // Response, Done
    std::int64_t contentLength = -1;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string statusLine;
    bool failed = false;   // Done: the transfer did not complete
    bool refused = false;  // Done: failed because the receiver refused a fragment
    std::string error;     // Done
};

inline std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// curl_global_init, once per process; throws reef::Error when it fails.
void InitCurlOnce();

// The I/O thread: owns the multi handle and every easy handle. It talks to the rest of the
// process only through the two locked queues below and curl_multi_wakeup.
class IoThread {
public:
    static IoThread& Get();
    ~IoThread() { Shutdown(); }

    void Submit(std::shared_ptr<Transfer> t);
    void Cancel(std::shared_ptr<Transfer> t);
    // Lets paused transfers check whether the main thread has caught up.
    void NudgePaused();
    void Shutdown();
    std::deque<Event> TakeEvents();
    bool WaitForEvents(double seconds);
    // Blocks until the I/O thread has read every local file submitted so far to its end, failed
    // it, or paused it for the main thread with what the main thread has taken so far, or the
    // seconds have passed; true when settled.
    bool WaitForLocalFiles(double seconds);

private:
    IoThread() = default;

    void Start();  // lifeMu_ held
    void Push(Event e);
    void PushResponse(Transfer& t);
    void PushFailure(const std::shared_ptr<Transfer>& t, std::string error);
    static size_t OnHeader(char* buf, size_t size, size_t n, void* user);
    static size_t OnWrite(char* ptr, size_t size, size_t n, void* user);
    // Sets up and adds one transfer; false (with a failure event) when it cannot start.
    bool Begin(const std::shared_ptr<Transfer>& t);
    void Release(Transfer& t, bool inMulti);
    void End(const std::shared_ptr<Transfer>& t);
    void Finished(CURL* e, CURLcode rc);
    void ResumeCaughtUp();
    void Run();

    // Local files (web_local_file.cpp).
    bool BeginFile(const std::shared_ptr<Transfer>& t);
    void PauseFile(Transfer& t);
    // Reads on in every local file whose main thread has caught up; true when some file can
    // read on at once.
    bool ReadFiles();

    std::mutex lifeMu_;  // start, stop and wakeups of the thread
    std::thread thread_;
    CURLM* multi_ = nullptr;

    std::mutex cmdMu_;
    std::vector<std::shared_ptr<Transfer>> toStart_, toCancel_;
    bool stop_ = false;

    std::mutex evMu_;
    std::condition_variable evCv_;
    std::deque<Event> events_;

    // I/O thread only.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
    std::vector<std::shared_ptr<Transfer>> paused_;  // network transfers only
    std::vector<std::shared_ptr<Transfer>> files_;   // local files being read
    std::atomic<int> pausedCount_{0};                // paused transfers of both kinds
    // WaitForLocalFiles asks with a new number; the I/O thread answers with the number it saw at
    // the start of a turn that ended with no local file able to read on.
    std::atomic<std::uint64_t> localAsked_{0};
    std::uint64_t localSettled_ = 0;  // evMu_
};

}  // namespace reef::web_detail
