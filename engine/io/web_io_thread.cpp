// The I/O thread's loop and its network transfers on the libcurl multi handle; the queues
// between it and the main thread.
#include "engine/io/web_io_thread.h"

#include <exception>

#include "engine/base/error.h"
#include "engine/core/loop.h"

namespace reef::web_detail {

namespace {

// The error buffer holds the more specific text when libcurl filled it in; otherwise the generic
// text for the code is used.
std::string CurlError(const Transfer& t, CURLcode rc) {
    return t.errbuf[0] ? std::string(t.errbuf) : curl_easy_strerror(rc);
}

}  // namespace

// A throw inside call_once leaves the flag unset, so a later call tries the initialisation again.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error("WebRequest: libcurl failed to initialise");
    });
}

IoThread& IoThread::Get() {
    static IoThread io;
    return io;
}

// Holds lifeMu_ from Start to the wakeup, so Shutdown cannot free multi_ in between. Start runs
// before the transfer is queued: if it throws, nothing is left in toStart_.
void IoThread::Submit(std::shared_ptr<Transfer> t) {
    std::lock_guard life(lifeMu_);
    Start();
    {
        std::lock_guard lock(cmdMu_);
        toStart_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
}

void IoThread::Cancel(std::shared_ptr<Transfer> t) {
    // Set before queueing, so OnWrite can stop the transfer and Run can skip starting it even
    // before the cancel command is read.
    t->cancelled = true;
    std::lock_guard life(lifeMu_);
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(cmdMu_);
        toCancel_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
}

void IoThread::NudgePaused() {
    // Avoids the lock and the wakeup when nothing is paused. A stale count costs little, since Run
    // polls for at most 10 ms once it sees a paused transfer.
    if (pausedCount_.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard life(lifeMu_);
    if (thread_.joinable()) curl_multi_wakeup(multi_);
}

// Joins the thread before freeing the multi handle it uses. Run turns unfinished, uncancelled
// transfers into failure events, which stay in events_ for TakeEvents. Clearing stop_ lets a later
// Submit start a new thread.
void IoThread::Shutdown() {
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

std::deque<Event> IoThread::TakeEvents() {
    std::lock_guard lock(evMu_);
    return std::exchange(events_, {});
}

// Returns false when the time passes with the queue still empty; events already queued make it
// return at once.
bool IoThread::WaitForEvents(double seconds) {
    std::unique_lock lock(evMu_);
    return evCv_.wait_for(lock, std::chrono::duration<double>(seconds),
                          [this] { return !events_.empty(); });
}

bool IoThread::WaitForLocalFiles(double seconds) {
    std::uint64_t asked = 0;
    {
        std::lock_guard life(lifeMu_);
        if (!thread_.joinable()) return true;
        // Taken after earlier Submit calls have queued their files. Run reads this number before
        // it takes the commands, so a turn that answers it has also seen those files.
        asked = localAsked_.fetch_add(1) + 1;
        curl_multi_wakeup(multi_);
    }
    std::unique_lock lock(evMu_);
    // Uses >= because a later waiter may have raised the number: an answer of 5 also settles a
    // request for 4.
    return evCv_.wait_for(lock, std::chrono::duration<double>(seconds),
                          [&] { return localSettled_ >= asked; });
}

void IoThread::Start() {  // lifeMu_ held
    if (thread_.joinable()) return;
    InitCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw Error("WebRequest: cannot create the transfer pool");
    // Keep idle connections for reuse: by default the pool shrinks with the number of
    // transfers running, closing connections that the next burst of requests would reuse.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);
    thread_ = std::thread([this] { Run(); });
}

// Appends an event in order, or merges it into the last one when both are Data of the same
// transfer. With 40 KiB queued, another 20 KiB joins to make 60 KiB, but a further 10 KiB would
// exceed 64 KiB and starts a new event.
void IoThread::Push(Event e) {
    const bool done = e.kind == Event::Done;
    {
        std::lock_guard lock(evMu_);
        if (e.kind == Event::Data && !events_.empty()) {
            Event& last = events_.back();
            if (last.kind == Event::Data && last.transfer == e.transfer &&
                last.bytes.size() + e.bytes.size() <= kFragmentJoin) {
                last.bytes += e.bytes;
                last.taken += e.taken;
                // No notify is needed: the queue was already non-empty, so the condition of
                // WaitForEvents already held.
                return;
            }
        }
        events_.push_back(std::move(e));
    }
    evCv_.notify_all();
    if (done) Loop::Wake();  // a waiting frame delivers it now
}

// Sends the status and headers ahead of the first Data event. Moves the collected headers out of
// the transfer, so it runs once per transfer, guarded by responseSent at its callers.
void IoThread::PushResponse(Transfer& t) {
    t.responseSent = true;
    Event e{Event::Response, t.shared_from_this()};
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &e.code);
    // Stays -1 when libcurl does not know the length, for example with a chunked response.
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        e.contentLength = length;
    e.headers = std::move(t.responseHeaders);
    e.statusLine = std::move(t.statusLine);
    Push(std::move(e));
}

void IoThread::PushFailure(const std::shared_ptr<Transfer>& t, std::string error) {
    Event e{Event::Done, t};
    e.failed = true;
    e.error = std::move(error);
    Push(std::move(e));
}

// libcurl calls this once per header line. Splitting at the first colon turns "Date: 10:20" into
// "Date" and "10:20"; lines without a colon, such as the blank one ending the headers, are
// ignored.
size_t IoThread::OnHeader(char* buf, size_t size, size_t n, void* user) {
    const size_t len = size * n;
    auto* t = static_cast<Transfer*>(user);
    try {
        std::string_view line = Trim(std::string_view(buf, len));
        if (line.starts_with("HTTP/")) {  // a new response (redirect, 100 Continue)
            t->statusLine = std::string(line);
            // Drops the headers of the earlier response, so that after a redirect just those of
            // the last one reach the main thread.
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

// Returning anything but len or the pause code makes libcurl fail the transfer. Exceptions are
// caught here because they must not cross libcurl's C frames.
size_t IoThread::OnWrite(char* ptr, size_t size, size_t n, void* user) {
    const size_t len = size * n;
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled) return 0;
    IoThread& io = Get();
    // Checked before taking the fragment, so the total can pass 4 MiB by one fragment. Nothing is
    // lost by pausing: libcurl delivers the same bytes again after the resume. Transfers with a
    // receiver add nothing to queuedBytes and so never pause here.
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
        if (t->receiver) {
            // Nothing waits for the main thread: only the length goes there.
            if (!t->receiver->TakeOnIoThread(ptr, len)) {
                t->refused = true;
                return 0;
            }
            Event e{Event::Data, t->shared_from_this()};
            e.taken = len;
            io.Push(std::move(e));
            return len;
        }
        // Counted before the event is published, since the main thread may take it at once.
        t->queuedBytes += len;
        io.Push(Event{Event::Data, t->shared_from_this(), std::string(ptr, len)});
    } catch (...) {
        return 0;
    }
    return len;
}
// Builds the easy handle from the transfer's fixed fields and adds it to the multi handle. After
// the first failing option, set skips the rest and rc keeps the cause. The raw pointers given to
// libcurl stay valid because active_ holds the transfer while it runs.
bool IoThread::Begin(const std::shared_ptr<Transfer>& t) {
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
    if (t->stallSeconds > 0) {
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, t->stallSeconds);
    }
    // libcurl does not copy the POSTFIELDS data, so the body must stay unchanged in the transfer
    // until the handle is released.
    if (t->post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
        set(CURLOPT_POSTFIELDS, t->body.c_str());
    }
    for (const auto& h : t->headers) {
        curl_slist* next = curl_slist_append(t->headerList, h.c_str());
        // On failure the old list is still intact in headerList, and Release frees it.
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
        // The handle never joined the multi handle, so it must not be removed from it.
        Release(*t, false);
        PushFailure(t, msg);
        return false;
    }
    active_.emplace(e, t);
    return true;
}
// Frees what the transfer holds on the I/O thread and undoes its pause count. The fields are reset
// as it goes, so a second call does nothing. It leaves active_ alone; End or Run clears that
// entry. The easy handle leaves the multi handle before cleanup, as libcurl requires.
void IoThread::Release(Transfer& t, bool inMulti) {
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
        // Finds nothing for a local file, which is paused without being listed here.
        std::erase_if(paused_, [&](const auto& p) { return p.get() == &t; });
        pausedCount_.fetch_sub(1, std::memory_order_relaxed);
    }
}

// Also serves cancelled local files: their easy is null, so the erase matches no entry and Release
// closes the descriptor.
void IoThread::End(const std::shared_ptr<Transfer>& t) {
    active_.erase(t->easy);
    Release(*t, true);
}

void IoThread::Finished(CURL* e, CURLcode rc) {
    auto it = active_.find(e);
    if (it == active_.end()) return;
    // A copy, because End erases the map entry that `it` points to.
    std::shared_ptr<Transfer> t = it->second;
    if (!t->cancelled) {
        if (!t->responseSent) {
            long code = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
            // OnWrite sends the response with the first body bytes, so an empty body, such as a
            // 204, gets it here. A transfer that failed after a status arrived still reports that
            // response before its Done.
            if (rc == CURLE_OK || code > 0) PushResponse(*t);
        }
        Event done{Event::Done, t};
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &done.code);
        // Tested before rc, which after a refusal would hold just libcurl's generic write error.
        if (t->refused) {
            const std::string why = t->receiver->refusal();
            done.failed = done.refused = true;
            done.error = why.empty() ? "The download handler refused the data"
                                     : "The download handler refused the data: " + why;
        } else if (rc != CURLE_OK) {
            done.failed = true;
            done.error = CurlError(*t, rc);
        }
        Push(std::move(done));
    }
    End(t);
}

void IoThread::ResumeCaughtUp() {
    if (paused_.empty()) return;
    auto list = paused_;  // resuming may deliver at once and pause again
    for (auto& t : list) {
        // Resuming at 1 MiB, well under the 4 MiB pause mark, keeps a transfer from switching at
        // every fragment.
        if (!t->easy || !t->paused || t->queuedBytes.load() > kResumeBelow) continue;
        // Cleared before the resume: curl_easy_pause may call OnWrite, which must be able to mark
        // the transfer paused again.
        t->paused = false;
        std::erase(paused_, t);
        pausedCount_.fetch_sub(1, std::memory_order_relaxed);
        curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
}

// Each turn takes commands, resumes paused transfers, runs libcurl, collects finished transfers,
// reads a slice of the local files and then waits. After a stop it reports the remaining transfers
// as failed and releases pending waiters.
void IoThread::Run() {
    bool stopping = false;
    while (!stopping) {
        try {
            std::vector<std::shared_ptr<Transfer>> starts, cancels;
            const std::uint64_t asked = localAsked_.load();  // before the commands it covers
            {
                std::lock_guard lock(cmdMu_);
                // Swapped out so the lock is not held while transfers start or end.
                starts.swap(toStart_);
                cancels.swap(toCancel_);
                stopping = stop_;
            }
            for (auto& t : starts)
                if (!t->cancelled) Begin(t);
            // A transfer that has already finished or never started holds neither handle, so a
            // late cancel is skipped.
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
            if (!filesReady) {
                // Every open file waits for the main thread or is done.
                std::lock_guard lock(evMu_);
                if (localSettled_ != asked) {
                    localSettled_ = asked;
                    evCv_.notify_all();
                }
            }

            // No wait while a file can read on, 10 ms while something is paused so its resume is
            // noticed soon, otherwise up to a second; curl_multi_wakeup ends the wait early.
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
    // Collected first, because Release removes entries from files_ and must not do so during a
    // walk over it.
    for (auto& [easy, t] : active_) rest.push_back(t);
    rest.insert(rest.end(), files_.begin(), files_.end());
    for (auto& t : rest) {
        if (t->easy || t->fd >= 0) Release(*t, true);
        if (!t->cancelled) PushFailure(t, "Request aborted: the network thread stopped");
    }
    active_.clear();
    paused_.clear();
    {
        std::lock_guard lock(evMu_);
        // Answers all numbers asked so far, so WaitForLocalFiles does not sit out its timeout
        // after the thread has stopped.
        localSettled_ = localAsked_.load();
    }
    evCv_.notify_all();
}

}  // namespace reef::web_detail
