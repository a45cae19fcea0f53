#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace reef {

struct DevGameServerOptions {
    std::string host = "127.0.0.1";  // the address to listen on
    int port = 0;                    // 0: a free port
    // Empty: payloads travel as they are. Otherwise the 8-byte DES key of the session: every
    // payload is DES-ECB with it, both ways. Never logged.
    std::string desKey;
    // Connections opened and closed, and faults; called on the server's thread. Empty: silent.
    std::function<void(const std::string&)> log;
};

// A small game server for development and tests: it accepts framed connections and answers
// the test commands described by ProtocolText(). One I/O thread serves every connection;
// destroying the server (or Stop) closes them all and joins it.
class DevGameServer {
public:
    // Command codes, the first Short of every request.
    enum Command : std::uint16_t { kError = 0, kEcho = 1, kBurst = 2, kCloseAfter = 3, kLogin = 4 };

    // Listens at once. Throws reef::Error when the address cannot be used or the key is not 8
    // bytes.
    explicit DevGameServer(DevGameServerOptions options);
    ~DevGameServer();
    DevGameServer(const DevGameServer&) = delete;
    DevGameServer& operator=(const DevGameServer&) = delete;

    const std::string& host() const;
    int port() const;
    void Stop();

    // The protocol, as `reef serve-game --help` prints it.
    static const char* ProtocolText();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace reef
