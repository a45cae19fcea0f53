#include "engine/io/web_request.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/error.h"
#include "engine/core/loop.h"
#include "engine/io/regular_file.h"

namespace reef {

const std::string& DownloadHandler::data() const {
    static const std::string empty;
    return empty;
}

const char* WebRequestResultName(WebRequestResult r) {
    switch (r) {
        case WebRequestResult::InProgress: return "InProgress";
        case WebRequestResult::Success: return "Success";
        case WebRequestResult::ConnectionError: return "ConnectionError";
        case WebRequestResult::ProtocolError: return "ProtocolError";
        case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "?";
}

namespace web_detail {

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
    int fd = -1;  // local files: the open file
    std::chrono::steady_clock::time_point deadline;

    bool local() const { return !localName.empty(); }

    // Main thread only.
    std::weak_ptr<WebRequest> owner;
};

}  // namespace web_detail

namespace {

using web_detail::Transfer;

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
    std::string bytes;  // Data
    long code = 0;      // Response, Done
    std::int64_t contentLength = -1;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string statusLine;
    bool failed = false;  // Done: the transfer did not complete
    std::string error;    // Done
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The filesystem path of a file:// URL (host empty, "localhost" or 127.0.0.1; query and
// fragment dropped; percent escapes decoded); nothing, with `why` set, for a URL that names
// no local file.
std::optional<std::string> FileUrlPath(const std::string& url, std::string* why) {
    CURLU* u = curl_url();
    if (!u) {
        *why = "out of memory";
        return std::nullopt;
    }
    char* raw = nullptr;
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    if (rc == CURLUE_OK) rc = curl_url_get(u, CURLUPART_PATH, &raw, 0);
    curl_url_cleanup(u);
    if (rc != CURLUE_OK) {
        *why = std::string("not a local file URL (") + curl_url_strerror(rc) + ")";
        return std::nullopt;
    }
    const std::string_view path(raw);
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 0 &&
            HexDigit(path[i + 2]) >= 0) {
            out += char(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2]));
            i += 2;
        } else {
            out += path[i];
        }
    }
    curl_free(raw);
    if (out.find('\0') != std::string::npos) {
        *why = "the path holds a NUL byte";
        return std::nullopt;
    }
    return out;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error("WebRequest: libcurl failed to initialise");
    });
}

// The I/O thread: owns the multi handle and every easy handle. It talks to the rest of the
// process only through the two locked queues below and curl_multi_wakeup.
class IoThread {
public:
    static IoThread& Get() {
        static IoThread io;
        return io;
    }
    ~IoThread() { Shutdown(); }

    void Submit(std::shared_ptr<Transfer> t) {
        std::lock_guard life(lifeMu_);
        Start();
        {
            std::lock_guard lock(cmdMu_);
            toStart_.push_back(std::move(t));
        }
        curl_multi_wakeup(multi_);
    }

    void Cancel(std::shared_ptr<Transfer> t) {
        t->cancelled = true;
        std::lock_guard life(lifeMu_);
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(cmdMu_);
            toCancel_.push_back(std::move(t));
        }
        curl_multi_wakeup(multi_);
    }

    // Lets paused transfers check whether the main thread has caught up.
    void NudgePaused() {
        if (pausedCount_.load(std::memory_order_relaxed) == 0) return;
        std::lock_guard life(lifeMu_);
        if (thread_.joinable()) curl_multi_wakeup(multi_);
    }

    void Shutdown() {
        std::lock_guard life(lifeMu_);
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(cmdMu_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        stop_ = false;
    }

    std::deque<Event> TakeEvents() {
        std::lock_guard lock(evMu_);
        return std::exchange(events_, {});
    }

    bool WaitForEvents(double seconds) {
        std::unique_lock lock(evMu_);
        return evCv_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return !events_.empty(); });
    }

private:
    IoThread() = default;

    void Start() {  // lifeMu_ held
        if (thread_.joinable()) return;
        InitCurlOnce();
        multi_ = curl_multi_init();
        if (!multi_) throw Error("WebRequest: cannot create the transfer pool");
        // Keep idle connections for reuse: by default the pool shrinks with the number of
        // transfers running, closing connections that the next burst of requests would reuse.
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);
        thread_ = std::thread([this] { Run(); });
    }

    void Push(Event e) {
        {
            std::lock_guard lock(evMu_);
            if (e.kind == Event::Data && !events_.empty()) {
                Event& last = events_.back();
                if (last.kind == Event::Data && last.transfer == e.transfer &&
                    last.bytes.size() + e.bytes.size() <= kFragmentJoin) {
                    last.bytes += e.bytes;
                    return;
                }
            }
            events_.push_back(std::move(e));
        }
        evCv_.notify_all();
    }

    void PushResponse(Transfer& t) {
        t.responseSent = true;
        Event e{Event::Response, t.shared_from_this()};
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &e.code);
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            e.contentLength = length;
        e.headers = std::move(t.responseHeaders);
        e.statusLine = std::move(t.statusLine);
        Push(std::move(e));
    }

    void PushFailure(const std::shared_ptr<Transfer>& t, std::string error) {
        Event e{Event::Done, t};
        e.failed = true;
        e.error = std::move(error);
        Push(std::move(e));
    }

    static size_t OnHeader(char* buf, size_t size, size_t n, void* user) {
        const size_t len = size * n;
        auto* t = static_cast<Transfer*>(user);
        try {
            std::string_view line = Trim(std::string_view(buf, len));
            if (line.starts_with("HTTP/")) {  // a new response (redirect, 100 Continue)
                t->statusLine = std::string(line);
                t->responseHeaders.clear();
            } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
                t->responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                                std::string(Trim(line.substr(colon + 1))));
            }
        } catch (...) {
            return 0;  // out of memory: fail the transfer
        }
        return len;
    }

    static size_t OnWrite(char* ptr, size_t size, size_t n, void* user) {
        const size_t len = size * n;
        auto* t = static_cast<Transfer*>(user);
        if (t->cancelled) return 0;
        IoThread& io = Get();
        if (t->queuedBytes.load() >= kPauseAbove) {
            if (!t->paused) {
                t->paused = true;
                io.paused_.push_back(t->shared_from_this());
                io.pausedCount_.fetch_add(1, std::memory_order_relaxed);
            }
            return CURL_WRITEFUNC_PAUSE;
        }
        try {
            if (!t->responseSent) io.PushResponse(*t);
            t->queuedBytes += len;
            io.Push(Event{Event::Data, t->shared_from_this(), std::string(ptr, len)});
        } catch (...) {
            return 0;
        }
        return len;
    }

    static std::string CurlError(const Transfer& t, CURLcode rc) {
        return t.errbuf[0] ? std::string(t.errbuf) : curl_easy_strerror(rc);
    }

    static std::string FileError(const Transfer& t, const std::string& why) {
        return "Cannot read file " + t.localName + ": " + why;
    }

    // Sets up and adds one transfer; false (with a failure event) when it cannot start.
    bool Begin(const std::shared_ptr<Transfer>& t) {
        if (t->local()) return BeginFile(t);
        CURL* e = curl_easy_init();
        if (!e) {
            PushFailure(t, "Cannot create the transfer");
            return false;
        }
        t->easy = e;
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption opt, auto value) {
            if (rc == CURLE_OK) rc = curl_easy_setopt(e, opt, value);
        };
        set(CURLOPT_ERRORBUFFER, t->errbuf);
        set(CURLOPT_URL, t->url.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 10L);
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_USERAGENT, "Reef");
        set(CURLOPT_WRITEFUNCTION, &IoThread::OnWrite);
        set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
        set(CURLOPT_HEADERFUNCTION, &IoThread::OnHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
        if (t->timeoutMs > 0) set(CURLOPT_TIMEOUT_MS, t->timeoutMs);
        if (t->connectTimeoutMs > 0) set(CURLOPT_CONNECTTIMEOUT_MS, t->connectTimeoutMs);
        if (t->post) {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
            set(CURLOPT_POSTFIELDS, t->body.c_str());
        }
        for (const auto& h : t->headers) {
            curl_slist* next = curl_slist_append(t->headerList, h.c_str());
            if (!next) {
                rc = CURLE_OUT_OF_MEMORY;
                break;
            }
            t->headerList = next;
        }
        if (t->headerList) set(CURLOPT_HTTPHEADER, t->headerList);
        if (rc == CURLE_OK && curl_multi_add_handle(multi_, e) != CURLM_OK) rc = CURLE_FAILED_INIT;
        if (rc != CURLE_OK) {
            std::string msg = CurlError(*t, rc);
            Release(*t, false);
            PushFailure(t, msg);
            return false;
        }
        active_.emplace(e, t);
        return true;
    }

    // Local files are read here, not by libcurl (whose file reader cannot pause): a slice per
    // turn of the loop, with the same hold-back as network transfers.
    bool BeginFile(const std::shared_ptr<Transfer>& t) {
        std::string why;
        const std::optional<std::string> path = FileUrlPath(t->url, &why);
        if (!path) {
            PushFailure(t, FileError(*t, why));
            return false;
        }
        int fd = -1;
        struct stat st {};
        try {
            fd = OpenRegularFile(*path);
        } catch (const std::exception& ex) {
            PushFailure(t, FileError(*t, ex.what()));
            return false;
        }
        if (::fstat(fd, &st) != 0) st.st_size = -1;
        t->fd = fd;
        if (t->timeoutMs > 0)
            t->deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(t->timeoutMs);
        t->responseSent = true;
        Event e{Event::Response, t};
        e.contentLength = st.st_size;
        files_.push_back(t);
        Push(std::move(e));
        return true;
    }

    void PauseFile(Transfer& t) {
        if (t.paused) return;
        t.paused = true;
        pausedCount_.fetch_add(1, std::memory_order_relaxed);
    }

    // Reads on in every local file whose main thread has caught up; true when some file can
    // read on at once.
    bool ReadFiles() {
        if (files_.empty()) return false;
        bool more = false;
        const auto now = std::chrono::steady_clock::now();
        auto list = files_;  // finishing a file removes it
        for (auto& t : list) {
            if (t->cancelled) continue;  // ended by the next command pass
            if (t->paused) {
                if (t->queuedBytes.load() > kResumeBelow) continue;
                t->paused = false;
                pausedCount_.fetch_sub(1, std::memory_order_relaxed);
            }
            if (t->timeoutMs > 0 && now > t->deadline) {
                PushFailure(
                    t, FileError(*t, "timed out after " + std::to_string(t->timeoutMs) + " ms"));
                Release(*t, false);
                continue;
            }
            std::size_t budget = kFileSlice;
            while (t->fd >= 0 && budget > 0) {
                if (t->queuedBytes.load() >= kPauseAbove) {
                    PauseFile(*t);
                    break;
                }
                std::string chunk(kFragmentJoin, '\0');
                const ssize_t n = ::read(t->fd, chunk.data(), chunk.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    PushFailure(t, FileError(*t, std::strerror(errno)));
                    Release(*t, false);
                } else if (n == 0) {
                    Push(Event{Event::Done, t});
                    Release(*t, false);
                } else {
                    chunk.resize(std::size_t(n));
                    t->queuedBytes += chunk.size();
                    Push(Event{Event::Data, t, std::move(chunk)});
                    budget -= std::min(budget, std::size_t(n));
                }
            }
            if (t->fd >= 0 && !t->paused) more = true;
        }
        return more;
    }

    void Release(Transfer& t, bool inMulti) {
        if (t.easy) {
            if (inMulti) curl_multi_remove_handle(multi_, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.fd >= 0) {
            ::close(t.fd);
            t.fd = -1;
            std::erase_if(files_, [&](const auto& f) { return f.get() == &t; });
        }
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
        if (t.paused) {
            t.paused = false;
            std::erase_if(paused_, [&](const auto& p) { return p.get() == &t; });
            pausedCount_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    void End(const std::shared_ptr<Transfer>& t) {
        active_.erase(t->easy);
        Release(*t, true);
    }

    void Finished(CURL* e, CURLcode rc) {
        auto it = active_.find(e);
        if (it == active_.end()) return;
        std::shared_ptr<Transfer> t = it->second;
        if (!t->cancelled) {
            if (!t->responseSent) {
                long code = 0;
                curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
                if (rc == CURLE_OK || code > 0) PushResponse(*t);
            }
            Event done{Event::Done, t};
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &done.code);
            if (rc != CURLE_OK) {
                done.failed = true;
                done.error = CurlError(*t, rc);
            }
            Push(std::move(done));
        }
        End(t);
    }

    void ResumeCaughtUp() {
        if (paused_.empty()) return;
        auto list = paused_;  // resuming may deliver at once and pause again
        for (auto& t : list) {
            if (!t->easy || !t->paused || t->queuedBytes.load() > kResumeBelow) continue;
            t->paused = false;
            std::erase(paused_, t);
            pausedCount_.fetch_sub(1, std::memory_order_relaxed);
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
    }

    void Run() {
        bool stopping = false;
        while (!stopping) {
            try {
                std::vector<std::shared_ptr<Transfer>> starts, cancels;
                {
                    std::lock_guard lock(cmdMu_);
                    starts.swap(toStart_);
                    cancels.swap(toCancel_);
                    stopping = stop_;
                }
                for (auto& t : starts)
                    if (!t->cancelled) Begin(t);
                for (auto& t : cancels)
                    if (t->easy || t->fd >= 0) End(t);
                if (stopping) break;
                ResumeCaughtUp();

                int running = 0;
                curl_multi_perform(multi_, &running);
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                    if (msg->msg == CURLMSG_DONE) Finished(msg->easy_handle, msg->data.result);
                const bool filesReady = ReadFiles();

                const int waitMs = filesReady ? 0 : pausedCount_.load() > 0 ? 10 : 1000;
                curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
            } catch (...) {
                // Only allocation can throw here; keep the thread alive and try again.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // Whatever was still queued or running ends now.
        std::vector<std::shared_ptr<Transfer>> rest;
        {
            std::lock_guard lock(cmdMu_);
            rest.swap(toStart_);
            toCancel_.clear();
        }
        for (auto& [easy, t] : active_) rest.push_back(t);
        rest.insert(rest.end(), files_.begin(), files_.end());
        for (auto& t : rest) {
            if (t->easy || t->fd >= 0) Release(*t, true);
            if (!t->cancelled) PushFailure(t, "Request aborted: the network thread stopped");
        }
        active_.clear();
        paused_.clear();
    }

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
};

bool HasScheme(std::string_view url) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    return std::all_of(url.begin(), url.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool IsFileUrl(std::string_view url) {
    return Lower(url.substr(0, 7)) == "file://";
}

// Callers build file URLs by pasting a path after "file://"; encode what a URL cannot hold
// (spaces, control and non-ASCII bytes) and keep everything else as written.
std::string EscapeLooseFileUrl(std::string_view url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        if (c <= ' ' || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

bool ValidHeaderName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    });
}

bool ValidHeaderValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool g_pumpRegistered = false;
bool g_pumping = false;

}  // namespace

// Applies the I/O thread's events to their requests (main thread).
class WebRequestPump {
public:
    static void Apply(Event& e) {
        Transfer& t = *e.transfer;
        if (e.kind == Event::Data) t.queuedBytes -= e.bytes.size();
        std::shared_ptr<WebRequest> req = t.owner.lock();
        if (!req || req->transfer_ != e.transfer || req->isDone()) return;
        switch (e.kind) {
            case Event::Response: {
                req->responseCode_ = e.code;
                req->statusLine_ = std::move(e.statusLine);
                req->contentLength_ = e.contentLength;
                req->headers_.clear();
                for (auto& [name, value] : e.headers) {
                    std::string& slot = req->headers_[Lower(name)];
                    slot = slot.empty() ? value : slot + ", " + value;
                }
                if (req->handler_ && e.contentLength >= 0)
                    Call(*req, [&] { req->handler_->ReceiveContentLength(e.contentLength); });
                break;
            }
            case Event::Data:
                req->downloaded_ += e.bytes.size();
                if (req->handler_)
                    Call(*req, [&] {
                        if (!req->handler_->ReceiveData(e.bytes.data(), e.bytes.size())) {
                            const std::string why = req->handler_->refusal();
                            req->Fail(WebRequestResult::DataProcessingError,
                                      why.empty() ? "The download handler refused the data"
                                                  : "The download handler refused the data: " +
                                                        why);
                        }
                    });
                break;
            case Event::Done:
                if (e.failed) {
                    req->Finish(WebRequestResult::ConnectionError, std::move(e.error));
                } else if (e.code >= 400) {
                    std::string error = req->statusLine_.empty()
                                            ? "HTTP error " + std::to_string(e.code)
                                            : req->statusLine_;
                    req->Finish(WebRequestResult::ProtocolError, std::move(error));
                } else {
                    if (req->handler_) Call(*req, [&] { req->handler_->CompleteContent(); });
                    if (!req->isDone()) req->Finish(WebRequestResult::Success, {});
                }
                break;
        }
    }

    // A receiver that throws fails its request; the exception stops here.
    template <class F>
    static void Call(WebRequest& req, F&& f) {
        try {
            f();
        } catch (const std::exception& ex) {
            Debug::LogException(std::string("WebRequest download handler: ") + ex.what());
            req.Fail(WebRequestResult::DataProcessingError, ex.what());
        } catch (...) {
            Debug::LogException("WebRequest download handler: unknown exception");
            req.Fail(WebRequestResult::DataProcessingError, "unknown exception");
        }
    }
};

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)),
      method_(std::move(method)),
      handler_(std::make_shared<DownloadHandlerBuffer>()) {
    if (url_.empty()) throw Error("WebRequest: empty URL");
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const Form& form) {
    std::shared_ptr<WebRequest> req(new WebRequest(std::move(url), "POST"));
    InitCurlOnce();
    auto escape = [](const std::string& s) {
        char* e = curl_easy_escape(nullptr, s.data(), int(s.size()));
        if (!e) throw Error("WebRequest: cannot encode the form");
        std::string out(e);
        curl_free(e);
        return out;
    };
    for (const auto& [name, value] : form) {
        if (!req->body_.empty()) req->body_ += '&';
        req->body_ += escape(name) + "=" + escape(value);
    }
    return req;
}

WebRequest::~WebRequest() {
    if (transfer_ && !isDone()) IoThread::Get().Cancel(transfer_);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (sent_) throw Error("WebRequest: headers cannot change after sending");
    if (!ValidHeaderName(name))
        throw Error("WebRequest: invalid header name '" + std::string(name) + "'");
    if (!ValidHeaderValue(value))
        throw Error("WebRequest: invalid value for header '" + std::string(name) + "'");
    requestHeaders_.push_back(std::string(name) + ": " + std::string(Trim(value)));
}

const std::string& WebRequest::data() const {
    static const std::string empty;
    return handler_ ? handler_->data() : empty;
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
    if (sent_) throw Error("WebRequest: the download handler cannot change after sending");
    handler_ = std::move(handler);
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    if (sent_) throw Error("WebRequest: already sent");
    if (!MainThread::IsCurrent()) throw Error("WebRequest: send from the main thread");
    auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    sent_ = true;
    if (isDone()) return op;  // aborted before sending

    auto t = std::make_shared<Transfer>();
    if (IsFileUrl(url_)) {
        t->url = EscapeLooseFileUrl(url_);
        t->localName = url_;
    } else if (HasScheme(url_)) {
        t->url = url_;
        t->post = method_ == "POST";
        t->body = body_;
        t->headers = requestHeaders_;
        if (t->post) t->headers.push_back("Expect:");  // no 100-continue round trip
    } else {
        t->url = FilePathToUrl(url_);
        t->localName = url_;
    }
    t->timeoutMs = timeout > 0 ? long(timeout) * 1000 : 0;
    t->connectTimeoutMs = connectTimeoutMs > 0 ? connectTimeoutMs : 0;
    t->owner = weak_from_this();
    transfer_ = t;

    if (!g_pumpRegistered) {
        Loop::AddFramePump([] { PumpMainThread(); });
        g_pumpRegistered = true;
    }
    try {
        IoThread::Get().Submit(std::move(t));
    } catch (...) {
        transfer_.reset();
        throw;
    }
    return op;
}

void WebRequest::Abort() {
    if (isDone()) return;
    Fail(WebRequestResult::ConnectionError, "Request aborted");
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
    result_ = result;
    error_ = std::move(error);
}

void WebRequest::Fail(WebRequestResult result, std::string error) {
    if (isDone()) return;
    Finish(result, std::move(error));
    if (transfer_) IoThread::Get().Cancel(transfer_);
}

float WebRequest::downloadProgress() const {
    if (!sent_) return -1.0f;
    if (result_ == WebRequestResult::Success) return 1.0f;
    if (contentLength_ <= 0) return 0.0f;
    return std::min(1.0f, float(double(downloaded_) / double(contentLength_)));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    auto it = headers_.find(Lower(name));
    return it == headers_.end() ? std::string() : it->second;
}

void WebRequest::PumpMainThread() {
    if (g_pumping) return;  // a receiver that pumps while being called
    struct Guard {
        Guard() { g_pumping = true; }
        ~Guard() { g_pumping = false; }
    } guard;
    try {
        std::deque<Event> events = IoThread::Get().TakeEvents();
        for (Event& e : events) {
            try {
                WebRequestPump::Apply(e);
            } catch (const std::exception& ex) {
                Debug::LogException(std::string("WebRequest pump: ") + ex.what());
            }
        }
        if (!events.empty()) IoThread::Get().NudgePaused();
    } catch (const std::exception& ex) {
        Debug::LogException(std::string("WebRequest pump: ") + ex.what());
    }
}

bool WebRequest::WaitForEvents(double seconds) {
    return IoThread::Get().WaitForEvents(seconds);
}

void WebRequest::ShutdownIoThread() {
    IoThread::Get().Shutdown();
}

std::string WebRequest::FilePathToUrl(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string abs = std::filesystem::absolute(std::filesystem::path(path)).string();
    std::string out = "file://";
    for (unsigned char c : abs) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

float WebRequestAsyncOperation::progress() const {
    if (isDone()) return 1.0f;
    return std::max(0.0f, request_->downloadProgress());
}

}  // namespace reef
