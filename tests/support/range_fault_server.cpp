/*
 * Answers HTTP requests for one in-memory file over raw sockets and breaks the answers on demand.
 * Each connection runs Serve, which cuts requests out of the byte stream, asks the plan for a
 * fault, records the request, holds it if told to and passes it to Answer. Answer's result tells
 * Serve whether the connection can carry another request. The records, counters, plan and hold
 * settings are shared between connections and the test's own thread under mu_, while the plan
 * itself and the socket writes run without that lock.
 */
#include "tests/support/range_fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace reef::test {

namespace {

constexpr int kIdleMs = 10000;

// Loops because send may take only part of the data. MSG_NOSIGNAL makes a connection closed by the
// client show up as a false result, where a SIGPIPE would end the whole test process.
bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "bytes=a-b" (b may be missing).
bool ParseRange(const std::string& value, std::uint64_t size, std::uint64_t& first,
                std::uint64_t& last) {
    if (value.rfind("bytes=", 0) != 0) return false;
    const std::size_t dash = value.find('-', 6);
    // A dash right after "bytes=" is the suffix form, such as "bytes=-500". It is refused before
    // first and last are touched, so without a fault the client gets the whole file with 200.
    if (dash == std::string::npos || dash == 6) return false;
    first = std::strtoull(value.c_str() + 6, nullptr, 10);
    last =
        dash + 1 < value.size() ? std::strtoull(value.c_str() + dash + 1, nullptr, 10) : size - 1;
    if (size == 0 || first >= size || last < first) return false;
    // An end past the file is clamped: with 100 bytes, "bytes=90-199" becomes 90 to 99, ten bytes.
    last = std::min(last, size - 1);
    return true;
}

}  // namespace

// The threads start in the body, when every member is already constructed, because Serve may run
// at once and uses them.
RangeFaultServer::RangeFaultServer(std::string file, std::string path)
    : file_(std::move(file)), path_(std::move(path)), threads_(mu_, stopping_) {
    threads_.Start([this](int fd, int connection) { Serve(fd, connection); });
}

// The callback wakes requests held in Serve, whose wait also checks stopping_. Without it they
// could sleep on for the rest of holdSeconds_ and delay the shutdown.
RangeFaultServer::~RangeFaultServer() {
    threads_.Stop([this] { cv_.notify_all(); });
}

std::string RangeFaultServer::base() const {
    return "http://127.0.0.1:" + std::to_string(threads_.port()) + "/";
}

// Serve copies the plan under the same lock before calling it, so a request already past that
// point still uses the old one.
void RangeFaultServer::SetFaults(std::function<Fault(const Served&)> plan) {
    std::lock_guard lock(mu_);
    plan_ = std::move(plan);
}

void RangeFaultServer::HoldUntilInFlight(int count, double seconds) {
    std::lock_guard lock(mu_);
    holdUntil_ = count;
    holdSeconds_ = seconds;
}

std::vector<RangeFaultServer::Served> RangeFaultServer::served() const {
    std::lock_guard lock(mu_);
    return served_;
}

// Counts distinct connection numbers among the recorded requests, so two requests over one
// keep-alive connection count once. A connection that sent nothing, or only got 404, is not in
// served_ and does not count.
int RangeFaultServer::connections() const {
    std::lock_guard lock(mu_);
    std::vector<int> seen;
    for (const auto& s : served_)
        if (std::find(seen.begin(), seen.end(), s.connection) == seen.end())
            seen.push_back(s.connection);
    return int(seen.size());
}

int RangeFaultServer::maxInFlight() const {
    std::lock_guard lock(mu_);
    return maxInFlight_;
}

std::uint64_t RangeFaultServer::endlessBytes() const {
    std::lock_guard lock(mu_);
    return endlessBytes_;
}

// Waits until the client closes the connection or the server stops; false then.
bool RangeFaultServer::WaitClientGone(int fd) {
    for (std::string ignored;; ignored.clear())
        if (!threads_.Receive(fd, ignored, -1)) return false;
}

bool RangeFaultServer::Answer(int fd, const Served& s, std::uint64_t first, std::uint64_t last,
                              bool ranged) {
    const std::string_view whole = file_;
    // last is inclusive, hence the + 1: bytes 90 to 99 are ten. For an empty file both ends are 0
    // and substr(0, 1) simply gives an empty body.
    std::string body(whole.substr(first, last - first + 1));
    std::string head;
    auto status = [&](int code, std::string_view text) {
        head = "HTTP/1.1 " + std::to_string(code) + " " + std::string(text) + "\r\n";
    };
    const std::string contentRange = "Content-Range: bytes " + std::to_string(first) + "-" +
                                     std::to_string(last) + "/" + std::to_string(whole.size()) +
                                     "\r\n";
    // The cases that return SendAll's result all announce the exact length they send, so the
    // client can find the next response. The others leave the length out or break it, and return
    // false so that Serve ends the connection.
    switch (s.fault) {
        case Fault::IgnoreRange:
            status(200, "OK");
            body = file_;
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            return SendAll(fd, head) && SendAll(fd, body);
        case Fault::EndlessOk: {
            status(200, "OK");
            head += "Connection: close\r\n\r\n";
            if (!SendAll(fd, head)) return false;
            const std::string chunk(64 * 1024, 'e');
            for (;;) {
                {
                    // The lock covers only the check and is released before the send, so a slow
                    // client cannot block the other connections. Checking before each chunk lets
                    // the server stop while the client is still reading.
                    std::lock_guard lock(mu_);
                    if (stopping_) return false;
                }
                if (!SendAll(fd, chunk)) return false;
                std::lock_guard lock(mu_);
                endlessBytes_ += chunk.size();
            }
        }
        case Fault::ServerError:
            status(500, "Internal Server Error");
            head += "Content-Length: 5\r\n\r\n";
            return SendAll(fd, head) && SendAll(fd, "oops!");
        case Fault::None:
        case Fault::WrongBytes:
            // XOR with a nonzero value always changes the byte, and the length stays right, so
            // only a check of the content can notice. In a ten-byte body it is byte 5.
            if (s.fault == Fault::WrongBytes && !body.empty()) body[body.size() / 2] ^= 0x5a;
            if (ranged) {
                status(206, "Partial Content");
                head += contentRange;
            } else {
                status(200, "OK");
            }
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            return SendAll(fd, head) && SendAll(fd, body);
        case Fault::Truncate:
        case Fault::Reset:
        case Fault::Stall:
            status(206, "Partial Content");
            head += contentRange + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            // The body is sent only if the head went out. For a range of 1000 bytes the head
            // promises 1000 and 500 follow.
            SendAll(fd, head) && SendAll(fd, std::string_view(body).substr(0, body.size() / 2));
            if (s.fault == Fault::Reset) {
                // Lingering switched on with a time of zero makes the later close drop the
                // connection with a reset in place of the normal end of stream.
                linger hard{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            } else if (s.fault == Fault::Stall) {
                WaitClientGone(fd);
            }
            return false;
        case Fault::ShortBody:
            status(206, "Partial Content");
            // With no Content-Length the end of the connection looks like a proper end of the
            // body. Only Content-Range still tells the client how many bytes were due.
            head += contentRange + "Connection: close\r\n\r\n";
            SendAll(fd, head) && SendAll(fd, std::string_view(body).substr(0, body.size() / 2));
            return false;
    }
    return false;
}

// Handles the requests of one connection in turn. Bytes that arrive beyond the current head stay
// in buf, so a request sent early is found on the next round.
void RangeFaultServer::Serve(int fd, int connection) {
    std::string buf;
    auto fill = [&] { return threads_.Receive(fd, buf, kIdleMs); };

    for (bool open = true; open;) {
        std::size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) goto done;
        {
            const std::string head = buf.substr(0, headEnd);
            buf.erase(0, headEnd + 4);
            const std::size_t sp1 = head.find(' ');
            const std::size_t sp2 = head.find(' ', sp1 + 1);
            if (sp1 == std::string::npos || sp2 == std::string::npos) break;
            Served s;
            s.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
            s.connection = connection;
            bool closeAfter = false;
            for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
                const std::size_t next = head.find("\r\n", at + 2);
                const std::string line = head.substr(
                    at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
                // Moves on before the line is examined, as the continue for a line without a colon
                // would otherwise repeat the same line forever.
                at = next;
                const std::size_t colon = line.find(':');
                if (colon == std::string::npos) continue;
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                const std::string name = Lower(line.substr(0, colon));
                if (name == "range") s.range = value;
                if (name == "connection" && Lower(value) == "close") closeAfter = true;
            }
            // Only the path is compared, so a query string does not stop a match; s.target keeps
            // the query for the test to inspect.
            const std::string path = s.target.substr(0, s.target.find('?'));
            if (path != path_) {
                const std::string notFound =
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
                if (!SendAll(fd, notFound)) break;
                // A 404 skips the rest of the loop: it is not recorded, does not count as an
                // attempt and never reaches the plan.
                continue;
            }
            std::uint64_t first = 0, last = file_.empty() ? 0 : file_.size() - 1;
            const bool ranged = !s.range.empty() && ParseRange(s.range, file_.size(), first, last);

            std::function<Fault(const Served&)> plan;
            {
                std::unique_lock lock(mu_);
                // Attempts are counted by the literal Range text across all connections, so a
                // retry on a new connection still gets 2. Requests without the header share one
                // count.
                s.attempt = ++attempts_[s.range];
                plan = plan_;
            }
            // Called without mu_, which is not recursive, so a plan may itself call served() or
            // SetFaults(). It sees the attempt number, but s.fault is still None.
            s.fault = plan ? plan(s) : Fault::None;
            {
                std::unique_lock lock(mu_);
                served_.push_back(s);
                maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
                // Zero means no hold. With a count of 3, two requests sleep here, and the third
                // sets the count to zero and wakes both. The wait releases mu_ meanwhile, which is
                // what lets the third one in.
                if (holdUntil_ > 0) {
                    if (inFlight_ >= holdUntil_) {
                        holdUntil_ = 0;
                        cv_.notify_all();
                    } else {
                        cv_.wait_for(lock, std::chrono::duration<double>(holdSeconds_),
                                     [this] { return stopping_ || holdUntil_ == 0; });
                        holdUntil_ = 0;
                    }
                }
            }
            open = Answer(fd, s, first, last, ranged) && !closeAfter;
            std::lock_guard lock(mu_);
            // Lowered only after Answer returns, so a stalled answer counts as in flight until its
            // client leaves.
            --inFlight_;
        }
    }
done:
    threads_.Close(fd);
}

}  // namespace reef::test
