// A development server for published hot-resource trees (`reef serve-update`).
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reef {

struct DevUpdateRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // percent-decoded, without the query
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const;  // case-insensitive; empty when absent
};

struct DevUpdateResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Length
    std::string body;
};

// A dynamic endpoint, answered on the server's thread.
using DevUpdateHandler = std::function<DevUpdateResponse(const DevUpdateRequest&)>;

struct DevUpdateServerOptions {
    std::filesystem::path root;  // the published tree
    int port = 0;                // 0: a free port
    // Endpoints by exact path, answered before files for every method. This is where the
    // version-check endpoint (the update server's form POST) plugs in.
    std::map<std::string, DevUpdateHandler> routes;
    // Files outside the root served at exact paths (an application package), like the root's.
    std::map<std::string, std::filesystem::path> files;
    // A connection waiting this long for its next request, or stalled this long while its
    // answer is sent, is closed.
    std::chrono::milliseconds idleTimeout{30000};
    // A request whose head and body have not arrived this long after its first byte is closed.
    std::chrono::milliseconds headerTimeout{10000};
    // Out of descriptors (EMFILE and the like), accepting pauses this long, then this again
    // doubled up to 16 times, instead of retrying at once.
    std::chrono::milliseconds acceptBackoff{50};
    // One line per request and faults; called on the server's thread. Empty: silent.
    std::function<void(const std::string&)> log;
};

// The byte range a Range header asks of a file of `size` bytes (first and last byte,
// inclusive): nullopt when the header is absent, not a single "bytes=" range or malformed (the
// whole file is sent), {0, 0, false} when the range cannot be satisfied (416).
struct ByteRange {
    std::uint64_t first = 0, last = 0;
    bool satisfiable = true;
};
std::optional<ByteRange> ParseRange(std::string_view header, std::uint64_t size);

// Serves the files below the root on 127.0.0.1 only: GET and HEAD, single byte ranges (206
// with Content-Range; 416 with "bytes */size" when the range starts past the end), HTTP/1.1
// keep-alive. Paths are confined to the root: ".." segments are refused, and so is any file
// whose real path (symbolic links resolved) lies outside it; names starting with '.' (staging
// folders, temporary files) are not served. Files are streamed from disk in 256 KiB blocks, so
// a connection holds at most one block. One I/O thread serves every connection; destroying the
// server (or Stop) closes them and joins it.
class DevUpdateServer {
public:
    // Listens at once. Throws reef::Error when the root is not a folder or the port cannot be
    // used.
    explicit DevUpdateServer(DevUpdateServerOptions options);
    ~DevUpdateServer();
    DevUpdateServer(const DevUpdateServer&) = delete;
    DevUpdateServer& operator=(const DevUpdateServer&) = delete;

    static constexpr const char* kHost = "127.0.0.1";
    int port() const;
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace reef
