#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reef::test {

// A socket bound to a free loopback port (not listening yet); throws when none can be had.
int BindLoopback(int& port);

// The accepting side of the test servers: a listening loopback socket, a thread that accepts,
// a thread per connection. `mu` and `stopping` are the owner's: its connection code reads
// `stopping` under `mu` as well, and keeps its other state under the same lock.
class ConnectionThreads {
public:
    ConnectionThreads(std::mutex& mu, bool& stopping);
    ~ConnectionThreads() { Stop({}); }
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    int port() const { return port_; }
    // Starts accepting: serve(fd, connection) runs for each connection (numbered from 1) on a
    // thread of its own; it ends with Close(fd).
    void Start(std::function<void(int fd, int connection)> serve);
    // Sets `stopping`, shuts every open connection, runs `wake` (the owner's notifications)
    // and joins every thread. Call without holding `mu`; safe to call again.
    void Stop(const std::function<void()>& wake);
    // Forgets and closes a served connection (call without holding `mu`).
    void Close(int fd);
    // Appends what `fd` has to `buf` once it has something, polling briefly so that a stop is
    // seen; false when the peer closes, on an error, on a stop, or after `idleMs` of silence
    // (negative: no limit). Call without holding `mu`.
    bool Receive(int fd, std::string& buf, int idleMs) const;

private:
    void AcceptLoop();

    std::mutex& mu_;
    bool& stopping_;
    int listenFd_ = -1;
    int port_ = 0;
    std::function<void(int, int)> serve_;
    std::thread acceptThread_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
    int connections_ = 0;
};

}  // namespace reef::test
