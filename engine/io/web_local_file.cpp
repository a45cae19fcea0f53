// Local files are read on the I/O thread, not by libcurl (whose file reader cannot pause): a
// slice per turn of the loop, with the same hold-back as network transfers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "engine/io/regular_file.h"
#include "engine/io/web_io_thread.h"

namespace reef::web_detail {

namespace {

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
    // Without the decode flag the path comes back still escaped; the loop below decodes it.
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
        // "%20" becomes 2 * 16 + 0 = 32, a space. An incomplete or non-hex escape, such as "%2" at
        // the end or "%zz", is kept as written.
        if (path[i] == '%' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 0 &&
            HexDigit(path[i + 2]) >= 0) {
            out += char(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2]));
            i += 2;
        } else {
            out += path[i];
        }
    }
    // Freed just now because `path` is a view into it.
    curl_free(raw);
    // An escaped "%00" would otherwise cut the name short when it is passed to open as a C string.
    if (out.find('\0') != std::string::npos) {
        *why = "the path holds a NUL byte";
        return std::nullopt;
    }
    return out;
}

std::string FileError(const Transfer& t, const std::string& why) {
    return "Cannot read file " + t.localName + ": " + why;
}

}  // namespace

// Opens the file and queues its Response event; ReadFiles does the reading on later turns.
// Failures to resolve or open it become a Done event, so the caller needs no report of its own.
bool IoThread::BeginFile(const std::shared_ptr<Transfer>& t) {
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
    // A length of -1 means unknown; the file is still read to its end.
    if (::fstat(fd, &st) != 0) st.st_size = -1;
    t->fd = fd;
    if (t->timeoutMs > 0)
        t->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(t->timeoutMs);
    t->responseSent = true;
    Event e{Event::Response, t};
    e.contentLength = st.st_size;
    files_.push_back(t);
    Push(std::move(e));
    return true;
}

void IoThread::PauseFile(Transfer& t) {
    if (t.paused) return;
    t.paused = true;
    // Counted so that NudgePaused wakes the loop and Run shortens its wait. paused_ is left out
    // because ResumeCaughtUp would call libcurl for its entries.
    pausedCount_.fetch_add(1, std::memory_order_relaxed);
}
// Gives each open file one slice per turn. The result tells Run whether to poll without waiting,
// and false lets it answer WaitForLocalFiles.
bool IoThread::ReadFiles() {
    if (files_.empty()) return false;
    bool more = false;
    const auto now = std::chrono::steady_clock::now();
    auto list = files_;  // finishing a file removes it
    for (auto& t : list) {
        if (t->cancelled) continue;  // ended by the next command pass
        if (t->paused) {
            // Still held back: the main thread must bring the queue down to 1 MiB first. The
            // deadline below is not looked at meanwhile.
            if (t->queuedBytes.load() > kResumeBelow) continue;
            t->paused = false;
            pausedCount_.fetch_sub(1, std::memory_order_relaxed);
        }
        if (t->timeoutMs > 0 && now > t->deadline) {
            PushFailure(t,
                        FileError(*t, "timed out after " + std::to_string(t->timeoutMs) + " ms"));
            Release(*t, false);
            continue;
        }
        // At up to 64 KiB per read, a full slice is 16 reads before the next file gets its turn.
        std::size_t budget = kFileSlice;
        // Release sets fd to -1, so an error or the end of the file also ends this loop.
        while (t->fd >= 0 && budget > 0) {
            if (t->queuedBytes.load() >= kPauseAbove) {
                PauseFile(*t);
                break;
            }
            std::string chunk(kFragmentJoin, '\0');
            const ssize_t n = ::read(t->fd, chunk.data(), chunk.size());
            // Interrupted by a signal before reading anything; the same read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                PushFailure(t, FileError(*t, std::strerror(errno)));
                Release(*t, false);
            } else if (n == 0) {
                // Follows the file's last Data event in the queue, so the main thread has been
                // given the whole body before it sees the end.
                Push(Event{Event::Done, t});
                Release(*t, false);
            } else {
                chunk.resize(std::size_t(n));
                // Added before the push, so the main thread cannot take bytes that are not yet
                // counted.
                t->queuedBytes += chunk.size();
                Push(Event{Event::Data, t, std::move(chunk)});
                budget -= std::min(budget, std::size_t(n));
            }
        }
        // The slice ran out with the file still open, so there may be more to read at once. A
        // paused file does not count, as it waits for the main thread.
        if (t->fd >= 0 && !t->paused) more = true;
    }
    return more;
}

}  // namespace reef::web_detail
