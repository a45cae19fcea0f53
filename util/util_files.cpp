// Util: file and folder helpers, the file digest and the locked writer.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>

#include "crypto/digest.h"
#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "log/log.h"
#include "util/util.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) {
    return std::generic_category().message(err);
}

// Takes the error number as an argument, so a caller can save errno before a clean-up call changes
// it.
[[noreturn]] void Fail(std::string_view op, const std::string& path, int err) {
    throw Error(std::string(op) + ": " + path + ": " + ErrnoText(err));
}

// ENOTDIR counts as missing too: it is what "a/b" gives when "a" is a plain file.
bool IsMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Two copies would close the same descriptor twice, and the second close could hit a file
    // opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Opens a regular file for reading. Returns -1 with errno set on failure (EISDIR for folders).
int OpenForReading(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    // A signal can interrupt open; that is not a failure, so the call is repeated.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // Opening a folder read-only succeeds, so the type has to be checked here. fstat asks about
    // the opened file itself, even if the path has since been given to another.
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err == 0) return fd;
    ::close(fd);
    // close may change errno, so the saved reason is put back last for the caller to read.
    errno = err;
    return -1;
}

// Reads the whole file into `out`. Returns false when the file does not exist; other failures
// throw.
template <class Buffer>
bool ReadWhole(std::string_view op, const std::string& path, Buffer& out) {
    Fd f(OpenForReading(path));
    if (f.fd < 0) {
        if (IsMissing(errno)) return false;
        Fail(op, path, errno);
    }
    struct stat st {};
    // The size is only a hint for the reservation. The loop reads to the end, so a file that
    // grows, or one that reports size 0, is still read in full.
    if (::fstat(f.fd, &st) == 0 && st.st_size > 0) out.reserve(std::size_t(st.st_size));
    out.clear();
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(f.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(op, path, errno);
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return true;
}

void DropUtf8Bom(std::string& text) {
    // The three bytes are the UTF-8 byte order mark; left in, it would be an invisible character
    // at the start of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
}

}  // namespace

bool Util::IsFileExist(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const auto st = fs::status(path, ec);
    // Anything that exists and is not a folder counts as a file. A failed query, such as one
    // without permission, gives false instead of throwing.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::string Util::GetFileText(const std::string& path) {
    std::string text;
    if (!ReadWhole("GetFileText", path, text)) throw Error("GetFileText: file not found: " + path);
    DropUtf8Bom(text);
    return text;
}

// Differs from GetFileText only for a missing file, which gives nullopt here and throws there.
// Other read failures throw in both.
std::optional<std::string> Util::ReadAllText(const std::string& path) {
    std::string text;
    if (!ReadWhole("ReadAllText", path, text)) return std::nullopt;
    DropUtf8Bom(text);
    return text;
}

std::vector<std::uint8_t> Util::ReadAllBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole("ReadAllBytes", path, bytes))
        throw Error("ReadAllBytes: file not found: " + path);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> Util::LoadData(const std::string& loadPath) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole("LoadData", DataPath() + "/" + loadPath, bytes)) return std::nullopt;
    return bytes;
}

std::int64_t Util::GetFileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // With an empty path stat is never called and errno is stale, so the reason is supplied by
        // hand.
        const int err = path.empty() ? ENOENT : errno;
        if (IsMissing(err)) throw Error("GetFileSize: file not found: " + path);
        Fail("GetFileSize", path, err);
    }
    if (!S_ISREG(st.st_mode)) Fail("GetFileSize", path, EISDIR);
    return std::int64_t(st.st_size);
}

// Tries to take the lock without waiting, and gives it back if that works. flock is advisory, so
// this sees only holders that use flock too, as FileWriteLock does, and the answer may be out of
// date as soon as it returns.
bool Util::IsFileLocked(const std::string& file) {
    Fd f(OpenForReading(file));
    if (f.fd < 0) {
        if (IsMissing(errno)) throw Error("IsFileLocked: file not found: " + file);
        Fail("IsFileLocked", file, errno);
    }
    int rc;
    do {
        rc = ::flock(f.fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) return true;
        Fail("IsFileLocked", file, errno);
    }
    ::flock(f.fd, LOCK_UN);
    return false;
}

bool Util::IsFileLocked(const fs::directory_entry& file) {
    return IsFileLocked(file.path().string());
}

// Waits for as long as another holder keeps the lock. The file is created if missing, and opened
// without O_TRUNC so that waiting does not touch its content.
FileWriteLock::FileWriteLock(const std::string& path) : path_(path) {
    do {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail("write", path, errno);
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    // Truncate only once the lock is held, so a writer never cuts a file another one is writing.
    if (rc != 0 || ::ftruncate(fd_, 0) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed by
        // hand, after saving errno from being overwritten.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        Fail("write", path, err);
    }
}

FileWriteLock::~FileWriteLock() {
    // Closing also releases the lock. An error here is dropped, so a caller who needs to know of
    // it must call Close first.
    if (fd_ >= 0) ::close(fd_);
}

void FileWriteLock::Write(std::string_view bytes) {
    if (fd_ < 0) throw Error("write: " + path_ + ": file already closed");
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("write", path_, errno);
        }
        // write may take only part of the data: if 4 of 10 bytes went out, the loop goes on with
        // the other 6.
        bytes.remove_prefix(std::size_t(n));
    }
}

void FileWriteLock::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the number again even when Fail
    // throws. EINTR is not reported as a failure.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail("write", path_, errno);
}

void Util::WriteFileLocked(const std::string& path, std::string_view bytes) {
    FileWriteLock w(path);
    w.Write(bytes);
    // The explicit Close turns a late write error into an exception. The old content is gone once
    // the lock is held, so a failure after that leaves a partial file.
    w.Close();
}

void Util::CreateDir(const std::string& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return;
    fs::create_directories(dir, ec);
    if (ec) throw Error("CreateDir: " + dir + ": " + ec.message());
}

void Util::DeleteDir(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    // fs::remove takes only an empty folder; one with content makes this throw and stays as it is.
    fs::remove(dir, ec);
    if (ec) throw Error("DeleteDir: " + dir + ": " + ec.message());
}

bool Util::CopyDirectory(const std::string& from, const std::string& to) {
    std::string_view trimmed = from;
    // The root is cut from each path below, so trailing separators must go first. A lone "/" is
    // kept.
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.remove_suffix(1);
    const std::string root(trimmed);

    // Take the whole list first: copying into a folder below `from` must not feed the walk.
    std::vector<fs::path> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const bool regular = it->is_regular_file(ec);
        if (ec) break;
        if (!regular) continue;
        if (it->path().filename().string().ends_with(".meta")) continue;
        // Only regular files are listed, so empty folders do not appear in the copy.
        files.push_back(it->path());
    }
    if (ec) throw Error("CopyDirectory: " + from + ": " + ec.message());

    for (const fs::path& file : files) {
        const std::string source = file.string();
        std::string relative = source.substr(root.size());
        // For root "a/b", the file "a/b/c/d.txt" leaves "/c/d.txt". With root "/" the cut takes
        // the slash as well, so it is put back.
        if (!relative.starts_with('/')) relative.insert(0, 1, '/');
        const std::string destination = to + relative;
        LOG::Log("开始复制: from=" + source + ",to=" + destination);
        fs::create_directories(fs::path(destination).parent_path(), ec);
        if (!ec) fs::copy_file(file, destination, fs::copy_options::overwrite_existing, ec);
        // The first failure ends the run; files copied before it stay in place.
        if (ec)
            throw Error("CopyDirectory: " + source + " -> " + destination + ": " + ec.message());
    }
    return true;
}

void Util::SaveTexture(const Texture2D& texture, const std::string& savePath) {
    const std::string path = DataPath() + "/" + savePath;
    const std::vector<std::uint8_t> png = texture.EncodeToPNG();
    // An empty or released texture has no PNG form; keep whatever file is there.
    if (png.empty()) throw Error("SaveTexture: " + path + ": the texture has no pixels");
    WriteFileLocked(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::string Util::md5file(const std::string& file) {
    try {
        return Md5FileHex(file);
    } catch (const std::exception& e) {
        throw Error(std::string("md5file() fail, error:") + e.what());
    }
}

}  // namespace reef
