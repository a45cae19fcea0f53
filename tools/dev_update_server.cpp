#include "tools/dev_update_server.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <asio.hpp>
#include <charconv>
#include <cstring>
#include <set>
#include <thread>

#include "engine/base/error.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

using asio::ip::tcp;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 1 << 20;
constexpr std::size_t kFileBlock = 256 * 1024;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> Digits(std::string_view s) {
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return n;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Percent-decoding of a path; nullopt for a broken escape or a NUL byte.
std::optional<std::string> DecodePath(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        unsigned v = 0;
        auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
        if (ec != std::errc() || p != s.data() + i + 3) return std::nullopt;
        if (v == 0) return std::nullopt;
        out += char(v);
        i += 2;
    }
    return out;
}

struct Outgoing {
    std::string head;  // status line and headers, with the blank line
    std::string body;  // sent after the head (not for HEAD)
    int fd = -1;       // or this file's bytes [offset, offset + length)
    std::uint64_t offset = 0, length = 0;
    bool close = false;
};

}  // namespace

std::string DevUpdateRequest::header(std::string_view name) const {
    const std::string want = Lower(name);
    for (auto& [k, v] : headers)
        if (Lower(k) == want) return v;
    return {};
}

std::optional<ByteRange> ParseRange(std::string_view header, std::uint64_t size) {
    header = Trim(header);
    const std::size_t eq = header.find('=');
    if (eq == std::string_view::npos || Lower(Trim(header.substr(0, eq))) != "bytes")
        return std::nullopt;
    const std::string_view spec = Trim(header.substr(eq + 1));
    const std::size_t dash = spec.find('-');
    if (spec.find(',') != std::string_view::npos || dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view a = Trim(spec.substr(0, dash)), b = Trim(spec.substr(dash + 1));
    const ByteRange unsatisfiable{0, 0, false};
    if (a.empty()) {
        const auto n = Digits(b);
        if (!n) return std::nullopt;
        if (*n == 0 || size == 0) return unsatisfiable;
        return ByteRange{*n >= size ? 0 : size - *n, size - 1, true};
    }
    const auto first = Digits(a);
    if (!first) return std::nullopt;
    std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    if (!b.empty()) {
        const auto n = Digits(b);
        if (!n || *n < *first) return std::nullopt;
        last = *n;
    }
    if (*first >= size) return unsatisfiable;
    return ByteRange{*first, std::min(last, size - 1), true};
}

struct DevUpdateServer::Impl {
    struct Session;
    using SessionPtr = std::shared_ptr<Session>;

    DevUpdateServerOptions options;
    std::string rootReal;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptTimer{io};
    unsigned acceptFailures = 0;    // in a row; I/O thread only
    std::set<SessionPtr> sessions;  // I/O thread only
    bool stopped = false;           // caller's thread
    int boundPort = 0;
    std::thread thread;

    explicit Impl(DevUpdateServerOptions o) : options(std::move(o)) {}

    void Log(const std::string& text) const {
        if (options.log) options.log(text);
    }

    void Accept();

    // The answer for a request to the files below the root (or a route).
    Outgoing Answer(const DevUpdateRequest& req, bool parsed, int parseStatus);
    int Resolve(const std::string& path, std::string& real) const;
    // A short plain-text answer, logged.
    void Text(Outgoing& o, const DevUpdateRequest& req, int code, std::string body,
              const std::string& extra) const {
        o.head = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) + "\r\n" + extra +
                 "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n";
        if (req.method != "HEAD") o.body = std::move(body);
        Log(req.method + " " + req.path + " " + std::to_string(code));
    }
    // The file's bytes (or the range asked for), streamed by the session.
    Outgoing ServeFile(const DevUpdateRequest& req, const std::string& real);
};

struct DevUpdateServer::Impl::Session : std::enable_shared_from_this<Session> {
    Impl* server;
    tcp::socket socket;
    std::string in;  // bytes received and not yet used
    std::array<char, 16 * 1024> chunk{};
    Outgoing out;
    std::vector<char> fileBuf;
    asio::steady_timer timer;
    unsigned armed = 0;      // the deadline that counts
    bool inRequest = false;  // a request has begun arriving
    bool closed = false;

    Session(Impl* s, tcp::socket sock)
        : server(s), socket(std::move(sock)), timer(socket.get_executor()) {}
    ~Session() { CloseFile(); }

    // Closes the connection unless it moves on within `limit` (the next Arm replaces this).
    void Arm(std::chrono::milliseconds limit, const char* what) {
        const unsigned id = ++armed;
        timer.expires_after(limit);
        timer.async_wait([self = shared_from_this(), id, what](std::error_code ec) {
            if (ec || id != self->armed || self->closed) return;
            self->server->Log(std::string("closing a connection: ") + what);
            self->Close();
        });
    }

    void CloseFile() {
        if (out.fd >= 0) ::close(out.fd);
        out.fd = -1;
    }

    void Close() {
        closed = true;
        timer.cancel();
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        CloseFile();
        server->sessions.erase(shared_from_this());
    }

    void ReadHead() {
        if (!inRequest) {
            if (in.empty()) {
                Arm(server->options.idleTimeout, "idle");
            } else {
                inRequest = true;
                Arm(server->options.headerTimeout, "the request did not arrive in time");
            }
        }
        const std::size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos) return OnHead(end);
        if (in.size() > kMaxHead) return Reply(431);
        ReadMore([self = shared_from_this()] { self->ReadHead(); });
    }

    template <class Next>
    void ReadMore(Next next) {
        socket.async_read_some(asio::buffer(chunk), [self = shared_from_this(), next](
                                                        std::error_code ec, std::size_t n) {
            if (ec || self->closed) return self->Close();  // peer gone, timed out or stopping
            self->in.append(self->chunk.data(), n);
            if (!self->inRequest) {
                self->inRequest = true;
                self->Arm(self->server->options.headerTimeout,
                          "the request did not arrive in time");
            }
            next();
        });
    }

    void Reply(int status) {
        DevUpdateRequest none;
        Send(server->Answer(none, false, status));
    }

    void OnHead(std::size_t end) {
        DevUpdateRequest req;
        const std::string head = in.substr(0, end);
        in.erase(0, end + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        // Method, target, version; a target with raw spaces is taken whole.
        const std::size_t sp1 = requestLine.find(' ');
        const std::size_t sp2 = requestLine.rfind(' ');
        if (sp1 == std::string::npos || sp2 == sp1) return Reply(400);
        req.method = requestLine.substr(0, sp1);
        req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string version = requestLine.substr(sp2 + 1);
        if (version.rfind("HTTP/", 0) != 0) return Reply(400);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) return Reply(400);
            req.headers.emplace_back(line.substr(0, colon),
                                     std::string(Trim(std::string_view(line).substr(colon + 1))));
        }
        const std::size_t q = req.target.find('?');
        auto path = DecodePath(std::string_view(req.target).substr(0, q));
        if (!path || path->empty() || (*path)[0] != '/') return Reply(400);
        req.path = *path;
        if (q != std::string::npos) req.query = req.target.substr(q + 1);

        const std::string connection = Lower(req.header("Connection"));
        bool keepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                               : connection.find("keep-alive") != std::string::npos;
        if (!req.header("Transfer-Encoding").empty()) return Reply(411);
        std::uint64_t length = 0;
        if (const std::string cl = req.header("Content-Length"); !cl.empty()) {
            const auto n = Digits(cl);
            if (!n) return Reply(400);
            if (*n > kMaxBody) return Reply(413);
            length = *n;
        }
        ReadBody(std::move(req), std::size_t(length), keepAlive);
    }

    void ReadBody(DevUpdateRequest req, std::size_t length, bool keepAlive) {
        if (in.size() < length) {
            auto shared = std::make_shared<DevUpdateRequest>(std::move(req));
            return ReadMore([self = shared_from_this(), shared, length, keepAlive] {
                self->ReadBody(std::move(*shared), length, keepAlive);
            });
        }
        req.body = in.substr(0, length);
        in.erase(0, length);
        Outgoing o = server->Answer(req, true, 0);
        if (!keepAlive) o.close = true;
        if (o.close)
            o.head.insert(o.head.size() - 2, "Connection: close\r\n");
        else
            o.head.insert(o.head.size() - 2, "Connection: keep-alive\r\n");
        Send(std::move(o));
    }

    void Send(Outgoing o) {
        if (o.head.find("\r\nConnection:") == std::string::npos)
            o.head.insert(o.head.size() - 2, "Connection: close\r\n");
        CloseFile();
        out = std::move(o);
        inRequest = false;
        Arm(server->options.idleTimeout, "the answer stalled");
        std::array<asio::const_buffer, 2> buffers{asio::buffer(out.head), asio::buffer(out.body)};
        asio::async_write(socket, buffers,
                          [self = shared_from_this()](std::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              self->SendFile();
                          });
    }

    void SendFile() {
        if (out.fd < 0 || out.length == 0) return Done();
        const std::size_t want = std::size_t(std::min<std::uint64_t>(out.length, kFileBlock));
        fileBuf.resize(want);
        ssize_t n;
        do {
            n = ::pread(out.fd, fileBuf.data(), want, off_t(out.offset));
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            server->Log(std::string("read failed: ") +
                        (n < 0 ? std::strerror(errno) : "file shrank"));
            return Close();  // the length is promised: only closing tells the client
        }
        out.offset += std::uint64_t(n);
        out.length -= std::uint64_t(n);
        Arm(server->options.idleTimeout, "the answer stalled");
        asio::async_write(socket, asio::buffer(fileBuf.data(), std::size_t(n)),
                          [self = shared_from_this()](std::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              self->SendFile();
                          });
    }

    void Done() {
        CloseFile();
        if (out.close) return Close();
        ReadHead();
    }
};

void DevUpdateServer::Impl::Accept() {
    acceptor.async_accept([this](std::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            // The pending connection stays queued, so retrying at once would spin: pause,
            // longer while descriptors stay short, and log once per run of failures.
            const bool scarce = ec == asio::error::no_descriptors || ec.value() == ENFILE ||
                                ec.value() == ENOBUFS || ec.value() == ENOMEM;
            const unsigned doublings = scarce ? std::min(acceptFailures, 4u) : 0;
            if (acceptFailures++ == 0) Log("accept failed: " + ec.message() + "; pausing");
            acceptTimer.expires_after(options.acceptBackoff * (1 << doublings));
            acceptTimer.async_wait([this](std::error_code waited) {
                if (!waited) Accept();
            });
            return;
        }
        if (acceptFailures > 0) {
            Log("accepting again after " + std::to_string(acceptFailures) + " failed attempts");
            acceptFailures = 0;
        }
        auto s = std::make_shared<Session>(this, std::move(socket));
        sessions.insert(s);
        s->ReadHead();
        Accept();
    });
}

int DevUpdateServer::Impl::Resolve(const std::string& path, std::string& real) const {
    fs::path candidate = rootReal;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return 403;
        if (segment[0] == '.') return 404;
        candidate /= segment;
    }
    char buf[PATH_MAX];
    if (!::realpath(candidate.c_str(), buf)) return errno == EACCES ? 403 : 404;
    real = buf;
    if (real != rootReal && real.rfind(rootReal + "/", 0) != 0) return 403;
    struct stat st {};
    if (::stat(buf, &st) != 0 || !S_ISREG(st.st_mode)) return 404;
    return 0;
}

Outgoing DevUpdateServer::Impl::Answer(const DevUpdateRequest& req, bool parsed, int status) {
    Outgoing o;
    const auto text = [&](int code, std::string body, std::string extra = {}) {
        Text(o, req, code, std::move(body), extra);
    };
    if (!parsed) {
        o.close = true;
        text(status, std::string(Reason(status)) + "\n");
        return o;
    }

    if (auto route = options.routes.find(req.path); route != options.routes.end()) {
        DevUpdateResponse r;
        try {
            r = route->second(req);
        } catch (const std::exception& e) {
            Log("route " + req.path + " failed: " + e.what());
            text(500, "internal error\n");
            return o;
        }
        o.head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
        for (auto& [k, v] : r.headers) o.head += k + ": " + v + "\r\n";
        o.head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n";
        if (req.method != "HEAD") o.body = std::move(r.body);
        Log(req.method + " " + req.path + " " + std::to_string(r.status));
        return o;
    }

    if (req.method != "GET" && req.method != "HEAD") {
        text(405, "only GET and HEAD\n", "Allow: GET, HEAD\r\n");
        return o;
    }
    if (auto file = options.files.find(req.path); file != options.files.end())
        return ServeFile(req, file->second.string());
    std::string real;
    if (int code = Resolve(req.path, real); code != 0) {
        text(code, code == 403 ? "outside the served folder\n" : "not found\n");
        return o;
    }
    return ServeFile(req, real);
}

Outgoing DevUpdateServer::Impl::ServeFile(const DevUpdateRequest& req, const std::string& real) {
    Outgoing o;
    const auto text = [&](int code, std::string body, std::string extra = {}) {
        Text(o, req, code, std::move(body), extra);
    };
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        text(404, "not found\n");
        return o;
    }
    const std::uint64_t size = std::uint64_t(st.st_size);
    const auto range = ParseRange(req.header("Range"), size);
    if (range && !range->satisfiable) {
        ::close(fd);
        text(416, "range not satisfiable\n",
             "Content-Range: bytes */" + std::to_string(size) + "\r\n");
        return o;
    }
    const std::uint64_t first = range ? range->first : 0;
    const std::uint64_t length = range ? range->last - range->first + 1 : size;
    const int code = range ? 206 : 200;
    o.head = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) +
             "\r\nContent-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\n"
             "Cache-Control: no-cache\r\nContent-Length: " +
             std::to_string(length) + "\r\n";
    if (range)
        o.head += "Content-Range: bytes " + std::to_string(range->first) + "-" +
                  std::to_string(range->last) + "/" + std::to_string(size) + "\r\n";
    o.head += "\r\n";
    if (req.method == "HEAD") {
        ::close(fd);
    } else {
        o.fd = fd;
        o.offset = first;
        o.length = length;
    }
    Log(req.method + " " + req.path + " " + std::to_string(code) +
        (range ? " bytes " + std::to_string(range->first) + "-" + std::to_string(range->last)
               : std::string()));
    return o;
}

DevUpdateServer::DevUpdateServer(DevUpdateServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
    char buf[PATH_MAX];
    std::error_code ec;
    if (!fs::is_directory(impl_->options.root, ec) || !::realpath(impl_->options.root.c_str(), buf))
        throw Error("serve-update: '" + impl_->options.root.string() + "' is not a folder");
    impl_->rootReal = buf;
    try {
        const tcp::endpoint ep(asio::ip::make_address(kHost),
                               static_cast<unsigned short>(impl_->options.port));
        impl_->acceptor.open(ep.protocol());
        impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
        impl_->acceptor.bind(ep);
        impl_->acceptor.listen();
        impl_->boundPort = impl_->acceptor.local_endpoint().port();
    } catch (const std::system_error& e) {
        throw Error("serve-update: cannot listen on " + std::string(kHost) + ":" +
                    std::to_string(impl_->options.port) + ": " + e.code().message());
    }
    impl_->Accept();
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

DevUpdateServer::~DevUpdateServer() {
    Stop();
}

int DevUpdateServer::port() const {
    return impl_->boundPort;
}

void DevUpdateServer::Stop() {
    if (impl_->stopped) return;
    impl_->stopped = true;
    asio::post(impl_->io, [impl = impl_.get()] {
        std::error_code ignored;
        impl->acceptor.close(ignored);
        impl->acceptTimer.cancel();
        for (auto s : std::set<Impl::SessionPtr>(impl->sessions)) s->Close();
        impl->work.reset();
    });
    impl_->thread.join();
}

}  // namespace reef
