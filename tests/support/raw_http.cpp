/*
 * A small blocking HTTP client on a plain socket. Send writes the given bytes unchanged, Fill
 * appends whatever arrives to buffered_, and Read cuts one response off its front, leaving the
 * rest for the next call. Responses therefore have to be read in the order of their requests.
 * Socket errors are thrown as std::runtime_error, while an end of the connection is an ordinary
 * result that tests can check.
 */
#include "tests/support/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace reef::test {

namespace {

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

// When a header is repeated, the first one wins; the headers vector keeps them all in the order
// received.
std::string RawHttpResponse::header(std::string_view name) const {
    for (auto& [k, v] : headers)
        if (LowerCase(k) == LowerCase(name)) return v;
    return {};
}

bool RawHttpResponse::hasHeader(std::string_view name) const {
    for (auto& [k, v] : headers)
        if (LowerCase(k) == LowerCase(name)) return true;
    return false;
}

RawHttpConnection::RawHttpConnection(int port) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // After 20 silent seconds recv fails with EAGAIN, which Fill throws as an error and does not
    // report as an end of the connection.
    timeval timeout{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved first because close may overwrite errno. The socket must be closed here, as the
        // destructor does not run for an object whose constructor throws.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port) + ": " +
                                 std::strerror(err));
    }
}

RawHttpConnection::~RawHttpConnection() {
    if (fd_ >= 0) ::close(fd_);
}

void RawHttpConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("send: ") + std::strerror(errno));
        }
        bytes.remove_prefix(std::size_t(n));
    }
}

bool RawHttpConnection::Fill() {
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            buffered_.append(buf, std::size_t(n));
            return true;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // A reset counts as an end just like an orderly close, so Read and Closed treat both
        // alike.
        if (errno == ECONNRESET) return false;
        throw std::runtime_error(std::string("recv: ") + std::strerror(errno));
    }
}

RawHttpResponse RawHttpConnection::Read(bool head) {
    RawHttpResponse r;
    std::size_t end;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos)
        if (!Fill()) return r;
    const std::string headText = buffered_.substr(0, end);
    buffered_.erase(0, end + 4);
    std::size_t lineEnd = headText.find("\r\n");
    const std::string statusLine = headText.substr(0, lineEnd);
    // In "HTTP/1.1 200" the code starts at index 9 and ends at 12, which is why shorter lines
    // leave the status 0.
    if (statusLine.size() >= 12) r.status = std::stoi(statusLine.substr(9, 3));
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = headText.find("\r\n", start);
        // On the last line lineEnd is npos; the count is then still larger than what remains, and
        // substr stops at the end of the text.
        const std::string line = headText.substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        r.headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
    if (head) return r;
    if (r.hasHeader("Content-Length")) {
        const std::size_t length = std::stoull(r.header("Content-Length"));
        // If the connection ends early, the body is just shorter than announced; a test notices by
        // comparing its size with the header.
        while (buffered_.size() < length)
            if (!Fill()) break;
        r.body = buffered_.substr(0, length);
        buffered_.erase(0, r.body.size());
    } else {
        while (Fill()) {
        }
        r.body = std::move(buffered_);
        // A moved-from string has an unspecified value, so it is cleared before the buffer is used
        // again.
        buffered_.clear();
    }
    return r;
}

RawHttpResponse RawHttpConnection::Request(const std::string& method, const std::string& target,
                                           const RawHeaders& headers) {
    std::string req =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    for (auto& [k, v] : headers) req += k + ": " + v + "\r\n";
    req += "\r\n";
    Send(req);
    return Read(method == "HEAD");
}

bool RawHttpConnection::Closed() {
    // Unread bytes give false at once. Otherwise this blocks in Fill, and a server that stays open
    // and silent leads to the timeout exception, not to false.
    return buffered_.empty() && !Fill();
}

RawHttpResponse RawHttpGet(int port, const std::string& target, const RawHeaders& headers) {
    RawHttpConnection c(port);
    return c.Request("GET", target, headers);
}

}  // namespace reef::test
