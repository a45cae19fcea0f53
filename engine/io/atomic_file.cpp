/*
 * Replaces files in one step and makes written data durable. An AtomicFile opens its temporary
 * file in the constructor, takes bytes through Write and ends with Commit; errors on that path go
 * through Fail, which discards the temporary file before it throws. The free functions sync files,
 * folders or a whole file system, and serve batches committed with Sync::Later.
 */
#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/base/error.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
// Keeps temporary names apart within one process, while the pid in the name keeps processes apart.
std::atomic<unsigned> g_tempCounter{0};

// A bare name such as "a.txt" has no parent path, so "." stands in and the folder can still be
// opened for syncing.
fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}
}  // namespace

AtomicFile::AtomicFile(fs::path target, Sync sync) : target_(std::move(target)), sync_(sync) {
    if (target_.filename().empty()) Fail("not a file name");
    temp_ =
        FolderOf(target_) / ("." + target_.filename().string() + ".tmp-" +
                             std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++));
    // O_EXCL makes the open fail if the name exists, so another writer's temporary file is never
    // reused.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        const int err = errno;
        // Cleared so that Discard, called by Fail, does not unlink a file this object did not
        // create. errno is saved first because later calls may change it.
        temp_.clear();
        Fail(std::strerror(err));
    }
}

AtomicFile::~AtomicFile() {
    if (!committed_) Discard();
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0) Fail("the file is already closed");
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(std::strerror(errno));
        }
        // write() may take fewer bytes than asked; the loop goes on with the rest.
        p += n;
        size -= std::size_t(n);
        written_ += std::size_t(n);
    }
}

void AtomicFile::Commit() {
    if (fd_ < 0) Fail("the file is already closed");
    if (sync_ == Sync::Now && ::fsync(fd_) != 0) Fail(std::strerror(errno));
    const int fd = fd_;
    // Given up before close(), so that a failing close does not lead Discard to close the same
    // descriptor again.
    fd_ = -1;
    if (::close(fd) != 0) Fail(std::strerror(errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(std::strerror(errno));
    // Set before the folder sync, since the temporary name no longer exists once the rename has
    // succeeded.
    committed_ = true;
    // The rename is durable once the folder is synced.
    if (sync_ == Sync::Now) SyncFolder(FolderOf(target_));
}

void SyncFiles(const std::vector<fs::path>& files) {
    // A set, so files that share a folder cost one folder sync: a/x and a/y sync "a" once.
    std::set<fs::path> folders;
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw Error("cannot sync '" + file.string() + "': " + std::strerror(errno));
        const int rc = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (rc != 0) throw Error("cannot sync '" + file.string() + "': " + std::strerror(err));
        folders.insert(FolderOf(file));
    }
    for (const fs::path& folder : folders) SyncFolder(folder);
}

void SyncFileSystem(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw Error("cannot sync '" + folder.string() + "': " + std::strerror(errno));
    const int rc = ::syncfs(dir);
    const int err = errno;
    ::close(dir);
    if (rc != 0) throw Error("cannot sync '" + folder.string() + "': " + std::strerror(err));
}

void SyncFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AtomicFile::Fail(const std::string& cause) {
    Discard();
    throw Error("cannot write '" + target_.string() + "': " + cause);
}

// Can run twice without harm: Fail calls it and the destructor may call it again, when fd_ is -1
// and temp_ is empty.
void AtomicFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw Error("cannot write '" + target.string() + "': " + ec.message());
    }
    AtomicFile file(target);
    file.Write(bytes);
    file.Commit();
}

}  // namespace reef
