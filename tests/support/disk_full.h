#pragma once
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace reef::test {

// While alive, files of this process cannot grow beyond `bytes`: a write past the limit fails
// with EFBIG as it would on a full disk (SIGXFSZ is ignored meanwhile).
class DiskFull {
public:
    explicit DiskFull(std::size_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace reef::test
