#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reef::test {

struct RawHttpResponse {
    int status = 0;  // 0: the connection closed before a status line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const;  // case-insensitive; empty when absent
    bool hasHeader(std::string_view name) const;
};

using RawHeaders = std::vector<std::pair<std::string, std::string>>;

// One HTTP/1.1 connection to 127.0.0.1:port, written and read byte for byte, so that tests see
// exactly what a server answers (keep-alive, HEAD, targets that other clients would clean up).
// Reads give up after 20 seconds of silence rather than hang a broken test.
class RawHttpConnection {
public:
    explicit RawHttpConnection(int port);  // throws std::runtime_error when it cannot connect
    ~RawHttpConnection();
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    void Send(std::string_view bytes);
    // The next response; a HEAD response has no body whatever its Content-Length says. Without
    // Content-Length the body runs to the end of the connection.
    RawHttpResponse Read(bool head = false);
    // Sends "METHOD target HTTP/1.1" with Host and the headers, and reads the answer.
    RawHttpResponse Request(const std::string& method, const std::string& target,
                            const RawHeaders& headers = {});
    // Waits for the end of the connection: true when the server closed it without sending
    // anything more.
    bool Closed();

private:
    bool Fill();  // false at the end of the connection

    int fd_ = -1;
    int port_ = 0;
    std::string buffered_;
};

// One GET on a connection of its own.
RawHttpResponse RawHttpGet(int port, const std::string& target, const RawHeaders& headers = {});

}  // namespace reef::test
