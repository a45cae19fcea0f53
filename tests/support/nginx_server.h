#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace reef::test {

struct NginxOptions {
    // nginx's limit_rate for every response (e.g. "64k", "1m"); empty: unlimited.
    std::string limitRate;
    // Where the config, pid file, logs and temp folders go; empty: a fresh folder of its own
    // below the test folder, removed with the server.
    std::filesystem::path workDir;
};

// nginx (/usr/sbin/nginx) run as an ordinary child process serving `root` as static files on a
// free loopback port, with everything it writes inside its work folder. Byte ranges, HEAD and
// keep-alive are nginx's own. The destructor stops it and waits for it. Tests skip without it:
//     if (!NginxServer::Available()) GTEST_SKIP() << NginxServer::MissingReason();
class NginxServer {
public:
    static constexpr const char* kBinary = "/usr/sbin/nginx";
    static bool Available();
    static std::string MissingReason();

    // Starts nginx and waits until it accepts connections. Throws std::runtime_error with the
    // reason (nginx missing, a bad root, or nginx's own error log when it does not start).
    explicit NginxServer(std::filesystem::path root, NginxOptions options = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path = "/") const;
    const std::filesystem::path& workDir() const { return workDir_; }
    std::string errorLog() const;
    // One line per request: "<method> <uri> <status> <body bytes> <Range header or ->".
    // The access log once it has stopped growing (nginx writes a line after the answer).
    std::string accessLog() const;

private:
    bool Start(int port, std::string& failure);
    std::filesystem::path AccessLogPath() const;
    void Stop();

    std::filesystem::path root_;
    NginxOptions options_;
    std::filesystem::path workDir_;
    bool ownWorkDir_ = false;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace reef::test
