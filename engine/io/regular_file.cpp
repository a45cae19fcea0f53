/*
 * Opens and reads files after checking the type of the opened descriptor, so the file checked is
 * the file read. ReadRegularFile takes its descriptor from OpenRegularFile, then collects chunks
 * until end of file. Failures leave as Error after the descriptor is closed.
 */
#include "engine/io/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/error.h"

namespace reef {

namespace {
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a plain file";
}
}  // namespace

int OpenRegularFile(const std::filesystem::path& path) {
    const std::string name = "'" + path.string() + "'";
    // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved first, because building the message below may change errno.
        const int err = errno;
        if (err == ENOENT) throw Error(name + " does not exist");
        throw Error("cannot read " + name + ": " + std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw Error("cannot read " + name + ": " + std::strerror(err));
    }
    // Checked on the descriptor rather than the path, so a rename in between cannot swap the file.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) throw Error(name + " is a directory, not a file");
        throw Error(name + " is not a regular file (" + KindOf(st.st_mode) + ")");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    const int fd = OpenRegularFile(path);
    // Closes the descriptor and throws, so neither call site continues past it.
    auto tooLarge = [&] {
        ::close(fd);
        throw Error("'" + path.string() + "' is larger than " + std::to_string(maxBytes) +
                    " bytes");
    };
    struct stat st {};
    // Refuses early, before any read. A failed fstat is ignored here because the loop enforces the
    // limit too.
    if (::fstat(fd, &st) == 0 && std::uintmax_t(st.st_size) > maxBytes) tooLarge();
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        // With a limit of 100, 90 bytes held and 20 read, 110 is refused; exactly 100 passes.
        if (n > 0 && bytes.size() + std::size_t(n) > maxBytes) tooLarge();  // it grew meanwhile
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw Error("cannot read '" + path.string() + "': " + std::strerror(err));
        }
        bytes.append(chunk, std::size_t(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace reef
