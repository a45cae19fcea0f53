#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/connection_threads.h"

namespace reef::test {

struct HttpRequest {
    std::string method;
    std::string target;                                        // as sent: path and query
    std::string path;                                          // without the query
    std::string query;                                         // after '?', empty when none
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;

    // Case-insensitive lookup; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Seconds to wait after the headers, before the body.
    double delay = 0;
    // Send the body in this many pieces with chunkDelay seconds between them.
    int chunks = 1;
    double chunkDelay = 0;
    // Off: no Content-Length; the end of the body is the closed connection.
    bool contentLength = true;

    static HttpResponse Text(std::string body, int status = 200);
    HttpResponse& Header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// Handlers run on the server's connection threads, several at once.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// A small threaded HTTP/1.1 server on 127.0.0.1 for tests: one connection per request
// (Connection: close), routes by exact path, or by prefix when the route ends with '*';
// other paths get 404. Every request is recorded. Stops and joins when destroyed, cutting
// pending delays short.
class HttpServer {
public:
    HttpServer();  // listens on a free port
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return threads_.port(); }
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path = "/") const;

    void Route(std::string path, HttpHandler handler);

    // Requests received so far, in arrival order.
    std::vector<HttpRequest> requests() const;
    std::size_t requestCount() const;
    // The last request to the path (empty method when there was none).
    HttpRequest lastRequest(std::string_view path) const;

    // Waits (stopping early when the server stops); false when stopped.
    bool Sleep(double seconds);

private:
    void Serve(int fd);
    HttpHandler Find(const std::string& path) const;

    mutable std::mutex mu_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    std::map<std::string, HttpHandler> routes_;
    std::vector<HttpRequest> requests_;
    ConnectionThreads threads_;  // last: stopped before the state its connections use
};

// A loopback port that refuses connections: bound (so nothing else takes it) but not listening.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }
    std::string url(std::string_view path = "/") const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace reef::test
