/*
 * A small HTTP/1.1 server for tests, answering from handlers registered by path. Each connection
 * carries one request: Serve reads the head and body, records the request, looks up a handler,
 * sends the response and closes. Routes, recorded requests and the stop flag share one mutex,
 * which is released before a handler runs, so handlers may call back into the server. ClosedPort
 * is the counterpart, an address where nothing answers.
 */
#include "tests/support/http_server.h"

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

// 1 MiB for the head and, below, 256 MiB for the body; a request beyond either limit is dropped
// without a response.
constexpr std::size_t kMaxHead = 1 << 20;
constexpr std::size_t kMaxBody = 256u << 20;
constexpr int kServerIdleMs = 10000;  // a client silent this long is dropped

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for negative values, which a plain char
               // above 127 can have.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

bool SendAllTo(int fd, std::string_view data) {
    while (!data.empty()) {
        // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

// The first header of that name wins, in any letter case. A missing header and an empty one both
// give an empty string; hasHeader tells them apart.
std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (IEquals(n, name)) return v;
    return {};
}

bool HttpRequest::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return IEquals(h.first, name); });
}

HttpResponse HttpResponse::Text(std::string body, int status) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", "text/plain");
    return r;
}

HttpServer::HttpServer() : threads_(mu_, stopping_) {
    // Serving begins inside the constructor, so a request that arrives before its Route call gets
    // a 404.
    threads_.Start([this](int fd, int) { Serve(fd); });
}

HttpServer::~HttpServer() {
    // Stop sets the flag under the mutex before it runs this wake-up, so a handler waiting in
    // Sleep sees it and returns early instead of holding up the join.
    threads_.Stop([this] { stopCv_.notify_all(); });
}

std::string HttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

void HttpServer::Route(std::string path, HttpHandler handler) {
    std::lock_guard lock(mu_);
    // A second call for the same path replaces the handler; requests that already fetched the old
    // one finish with it.
    routes_[std::move(path)] = std::move(handler);
}

std::vector<HttpRequest> HttpServer::requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

std::size_t HttpServer::requestCount() const {
    std::lock_guard lock(mu_);
    return requests_.size();
}

HttpRequest HttpServer::lastRequest(std::string_view path) const {
    std::lock_guard lock(mu_);
    // Searches from the newest request back. The path is compared without its query, and an empty
    // request is returned when none matches.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (it->path == path) return *it;
    return {};
}

bool HttpServer::Sleep(double seconds) {
    std::unique_lock lock(mu_);
    // The wait releases the mutex, so other connections go on meanwhile. False means the server is
    // stopping and the caller should give up.
    stopCv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
    return !stopping_;
}

HttpHandler HttpServer::Find(const std::string& path) const {
    std::lock_guard lock(mu_);
    // An exact path beats any wildcard.
    if (auto it = routes_.find(path); it != routes_.end()) return it->second;
    std::size_t best = 0;
    HttpHandler found;
    for (const auto& [route, handler] : routes_) {
        if (route.empty() || route.back() != '*') continue;
        std::string_view prefix(route.data(), route.size() - 1);
        if (path.starts_with(prefix) && prefix.size() >= best) {
            best = prefix.size();
            found = handler;
        }
    }
    return found;
}

void HttpServer::Serve(int fd) {
    // Reads into buf until it holds at least `want` bytes; false on close, error, stop or idle.
    std::string buf;
    auto fill = [&](std::size_t want) {
        while (buf.size() < want)
            if (!threads_.Receive(fd, buf, kServerIdleMs)) return false;
        return true;
    };

    // A lambda, so that each early return still reaches the shutdown and close at the end of
    // Serve.
    auto respond = [&]() {
        std::size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            // Asks for one byte more than is held, which means "read whatever comes next", since
            // the length of the head is not known yet.
            if (buf.size() > kMaxHead || !fill(buf.size() + 1)) return;
        }
        HttpRequest req;
        std::string_view head(buf.data(), headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        std::size_t sp1 = requestLine.find(' ');
        // When the first space is missing, sp1 + 1 wraps to 0 and this search fails as well; the
        // check below catches both cases.
        std::size_t sp2 = requestLine.find(' ', sp1 + 1);
        if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return;
        req.method = std::string(requestLine.substr(0, sp1));
        // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, giving the 6 characters "/a?x=1",
        // split below into path "/a" and query "x=1".
        req.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
        std::size_t q = req.target.find('?');
        req.path = req.target.substr(0, q);
        if (q != std::string::npos) req.query = req.target.substr(q + 1);
        // `lineEnd` is the end of the line before; it becomes npos at the last header, or is npos
        // from the start when there are none.
        while (lineEnd != std::string_view::npos) {
            std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            std::string_view line =
                head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                     : lineEnd - start);
            std::size_t colon = line.find(':');
            // A line without a colon is skipped rather than failing the request.
            if (colon == std::string_view::npos) continue;
            req.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                     std::string(Trim(line.substr(colon + 1))));
        }
        std::size_t length = 0;
        if (std::string cl = req.header("Content-Length"); !cl.empty()) {
            length = std::strtoull(cl.c_str(), nullptr, 10);
            if (length > kMaxBody) return;
        }
        // Such a client holds its body back until it gets this interim reply, so it must go out
        // before the body is read.
        if (length > 0 && IEquals(req.header("Expect"), "100-continue") &&
            !SendAllTo(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
            return;
        // The 4 is the blank line "\r\n\r\n" that ends the head. Part of the body may already be
        // in the buffer from the reads above.
        if (!fill(headEnd + 4 + length)) return;
        req.body = buf.substr(headEnd + 4, length);
        {
            std::lock_guard lock(mu_);
            // Recorded before the handler runs, so a test finds the request even when the handler
            // throws or is slow.
            requests_.push_back(req);
        }

        HttpResponse res;
        // Find returns a copy, so the handler can run without the mutex while Route changes the
        // table.
        if (HttpHandler handler = Find(req.path)) {
            try {
                res = handler(req);
            } catch (const std::exception& ex) {
                res = HttpResponse::Text(std::string("handler failed: ") + ex.what(), 500);
            }
        } else {
            res = HttpResponse::Text("not found", 404);
        }

        std::string out =
            "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
        bool hasLength = false;
        for (const auto& [name, value] : res.headers) {
            // A length set by the handler is sent as it stands, even if it differs from the body's
            // size, and no second one is added.
            hasLength = hasLength || IEquals(name, "Content-Length");
            out += name + ": " + value + "\r\n";
        }
        // With `contentLength` off and no such header, the client learns the end of the body from
        // the connection closing.
        if (res.contentLength && !hasLength)
            out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (!SendAllTo(fd, out)) return;
        // A HEAD reply still announces the length of the body it leaves out.
        if (req.method == "HEAD" || res.body.empty()) return;
        // The head has already gone out, so the client sees the status first and then waits for
        // the body.
        if (res.delay > 0 && !Sleep(res.delay)) return;
        const std::size_t pieces = std::size_t(std::max(1, res.chunks));
        std::string_view body = res.body;
        for (std::size_t i = 0; i < pieces && !body.empty(); ++i) {
            // The last piece takes the remainder: 10 bytes in 3 pieces go out as 3, 3 and 4.
            std::size_t n = i + 1 == pieces ? body.size() : res.body.size() / pieces;
            if (i > 0 && res.chunkDelay > 0 && !Sleep(res.chunkDelay)) return;
            if (!SendAllTo(fd, body.substr(0, n))) return;
            body.remove_prefix(n);
        }
    };
    respond();

    ::shutdown(fd, SHUT_WR);
    threads_.Close(fd);
}

ClosedPort::ClosedPort() {
    // The port is bound but never listened on, so connections are refused; holding the socket
    // keeps the system from giving the port to another program.
    fd_ = BindLoopback(port_);
}

ClosedPort::~ClosedPort() {
    ::close(fd_);
}

std::string ClosedPort::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace reef::test
