/*
 * Accepts loopback connections for the test servers and gives each one its own thread. The accept
 * loop and Receive poll in steps of 50 ms and look at the owner's stop flag in between, so neither
 * blocks for good. The open descriptors and the worker list are guarded by the owner's mutex,
 * which is never held while a thread is joined.
 */
#include "tests/support/connection_threads.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace reef::test {

int BindLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("loopback socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error(std::string("loopback bind failed: ") + std::strerror(errno));
    }
    port = ntohs(addr.sin_port);
    return fd;
}

ConnectionThreads::ConnectionThreads(std::mutex& mu, bool& stopping)
    : mu_(mu), stopping_(stopping) {
    listenFd_ = BindLoopback(port_);
    // From here on the system queues incoming connections, even before Start is called. On failure
    // the socket is closed by hand, because a constructor that throws gets no destructor call.
    if (::listen(listenFd_, 128) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("loopback listen failed");
    }
}

void ConnectionThreads::Start(std::function<void(int, int)> serve) {
    serve_ = std::move(serve);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void ConnectionThreads::Stop(const std::function<void()>& wake) {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        // Shutting down ends pending reads and writes but keeps the descriptor open; closing it is
        // left to the serving thread's Close.
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    if (wake) wake();
    // The accept thread is joined before its socket is closed, and before the workers are
    // collected, so no worker can be added afterwards.
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mu_);
        // Workers take the mutex in Receive and Close, so joining them while holding it would
        // deadlock.
        workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
}

void ConnectionThreads::Close(int fd) {
    {
        std::lock_guard lock(mu_);
        // Forgotten before it is closed: the system may reuse the number at once, and Stop must
        // not shut down someone else's descriptor.
        std::erase(openFds_, fd);
    }
    ::close(fd);
}

bool ConnectionThreads::Receive(int fd, std::string& buf, int idleMs) const {
    constexpr int kStepMs = 50;
    for (int idle = 0;;) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, kStepMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) {
            // Only silent polls add to the idle time: with `idleMs` at 10000, the 200th timeout
            // gives up.
            if (idleMs >= 0 && (idle += kStepMs) >= idleMs) return false;
            continue;
        }
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf.append(chunk, std::size_t(n));
        return true;
    }
}

void ConnectionThreads::AcceptLoop() {
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return;
        }
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mu_);
        // Stop may have run since the check at the top; a connection added after its sweep over
        // the open descriptors would not be shut down.
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.push_back(fd);
        const int connection = ++connections_;
        workers_.emplace_back([this, fd, connection] { serve_(fd, connection); });
    }
}

}  // namespace reef::test
