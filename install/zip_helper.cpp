#include "install/zip_helper.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/base/error.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBuffer = 4096;
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kMaxSegment = 255;  // NAME_MAX
constexpr std::size_t kMaxName = 1024;    // leaves room for the data folder within PATH_MAX

// libarchive turns entry times into calendar times through the C library, whose first use reads
// the time zone; reading it here, while the process is still single-threaded, leaves the
// unpacking threads' later calls to read what is set.
const bool kTimeZoneRead = (::tzset(), true);

// libarchive converts entry names to the calling thread's character set; the names are UTF-8,
// so the unpacking thread runs under a UTF-8 locale meanwhile (the process locale is untouched).
class Utf8Names {
public:
    Utf8Names() {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (utf8) saved_ = ::uselocale(utf8);
    }
    ~Utf8Names() {
        if (saved_) ::uselocale(saved_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t saved_ = locale_t(0);
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A zip reader over an open file, from its first byte: in stream order, or through the central
// directory.
class Reader {
public:
    enum class Mode { Stream, Directory };
    Reader(int fd, Mode mode) : a_(archive_read_new()) {
        if (!a_) throw Error("out of memory");
        if (mode == Mode::Stream)
            archive_read_support_format_zip_streamable(a_);
        else
            archive_read_support_format_zip_seekable(a_);
        archive_read_set_options(a_, "zip:hdrcharset=UTF-8");
        opened_ =
            ::lseek(fd, 0, SEEK_SET) == 0 && archive_read_open_fd(a_, fd, kReadBlock) == ARCHIVE_OK;
    }
    ~Reader() { archive_read_free(a_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    archive* get() const { return a_; }
    bool opened() const { return opened_; }
    std::string error() const {
        const char* e = archive_error_string(a_);
        return e && *e ? e : "unknown archive error";
    }

private:
    archive* a_;
    bool opened_ = false;
};

const char* KindOf(mode_t type) {
    switch (type) {
        case AE_IFLNK: return "a symbolic link";
        case AE_IFSOCK: return "a socket";
        case AE_IFCHR: return "a character device";
        case AE_IFBLK: return "a block device";
        case AE_IFIFO: return "a FIFO";
        default: return "not a file";
    }
}

// What the entry is when it is neither a file nor a folder ("a symbolic link to 'x'").
std::optional<std::string> NotAFile(archive_entry* e) {
    const mode_t type = archive_entry_filetype(e);
    if (archive_entry_hardlink(e)) return std::string("a hard link");
    if (type == AE_IFREG || type == AE_IFDIR) return std::nullopt;
    std::string what = KindOf(type);
    if (const char* link = archive_entry_symlink_utf8(e)) what += std::string(" to '") + link + "'";
    return what;
}

// The central directory's view of the archive. Local headers carry no file type, so a stream
// reader sees a symbolic link as a file holding its target; the directory tells them apart.
struct Directory {
    bool readable = false;
    std::string error;
    std::map<std::string, std::string> notFiles;  // entry name -> what it is
};

Directory ReadDirectory(int fd) {
    Directory dir;
    Reader r(fd, Reader::Mode::Directory);
    if (!r.opened()) {
        dir.error = r.error();
        return dir;
    }
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(r.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc == ARCHIVE_FATAL) {
            dir.error = r.error();
            return dir;
        }
        // Lesser problems (a name that is not UTF-8) come up again in the stream.
        const char* name = archive_entry_pathname_utf8(e);
        if (auto what = NotAFile(e); what && name) dir.notFiles[name] = *what;
    }
    dir.readable = true;
    return dir;
}

std::uint16_t Le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// The name bytes of the local header libarchive read last, as stored: libarchive ends a name at
// a NUL byte and may turn backslashes into "/", which must not hide them. The header position it
// reports is where it began reading, which can be the data descriptor of the entry before (12
// to 24 bytes).
std::optional<std::string> StoredName(int fd, std::int64_t pos) {
    for (int skip : {0, 12, 16, 20, 24}) {
        unsigned char h[30];
        if (::pread(fd, h, sizeof h, off_t(pos + skip)) != ssize_t(sizeof h)) continue;
        if (h[0] != 'P' || h[1] != 'K' || h[2] != 3 || h[3] != 4) continue;
        std::string name(Le16(h + 26), '\0');
        if (::pread(fd, name.data(), name.size(), off_t(pos + skip + 30)) != ssize_t(name.size()))
            return std::nullopt;
        return name;
    }
    return std::nullopt;
}

// The entry's path below the output folder, or the reason it has none there.
struct EntryPath {
    fs::path relative;  // empty for the folder itself ("./")
    std::string refused;
};

EntryPath PathOf(const std::string& name) {
    if (name.empty()) return {{}, "has no name"};
    if (name.find('\0') != std::string::npos) return {{}, "has a NUL byte in its name"};
    if (name.find('\\') != std::string::npos) return {{}, "has a backslash in its name"};
    if (name.front() == '/') return {{}, "has an absolute path"};
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return {{}, "has an absolute path (a drive letter)"};
    if (name.size() > kMaxName)
        return {{},
                "has a name of " + std::to_string(name.size()) + " bytes (at most " +
                    std::to_string(kMaxName) + ")"};
    EntryPath out;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        const std::string_view seg(name.data() + begin, end - begin);
        if (seg == "..") return {{}, "leaves the output folder (a \"..\" segment)"};
        if (seg.size() > kMaxSegment)
            return {{},
                    "has a name segment of " + std::to_string(seg.size()) + " bytes (at most " +
                        std::to_string(kMaxSegment) + ")"};
        if (!seg.empty() && seg != ".") out.relative /= std::string(seg);
        begin = end + 1;
    }
    return out;
}

// The name for a message: control bytes as "\0" or "\xNN".
std::string Printable(const std::string& name) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : name) {
        if (c == 0) {
            out += "\\0";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

class Unpacker {
public:
    // An empty output folder: a dry run, which writes nothing and collects the contents. Files
    // whose path below the folder is in `skip` are checked and not written.
    Unpacker(const std::string& zip, const std::string& output,
             const std::unordered_set<std::string>& skip, bool sync = true)
        : zip_(zip), root_(output), dry_(output.empty()), sync_(sync), skip_(skip) {}

    const ZipHelper::Contents& contents() const { return contents_; }

    void Run() {
        int opened = -1;
        try {
            opened = OpenRegularFile(zip_);
        } catch (const Error& e) {
            Fail(e.what());
        }
        Fd fd(opened);
        if (!dry_) {
            std::error_code ec;
            fs::create_directories(root_, ec);
            if (ec)
                Fail("cannot create the output folder '" + root_.string() + "': " + ec.message());
        }

        const Directory dir = ReadDirectory(fd.get());
        Reader r(fd.get(), Reader::Mode::Stream);
        if (!r.opened()) Fail("not a readable zip archive: " + r.error());
        for (;;) {
            archive_entry* e = nullptr;
            const int rc = archive_read_next_header(r.get(), &e);
            if (rc == ARCHIVE_EOF) break;
            const char* utf8 = rc == ARCHIVE_FATAL ? nullptr : archive_entry_pathname_utf8(e);
            entry_ = utf8 ? utf8 : "";
            if (rc != ARCHIVE_OK) FailEntryWith(r.error());
            if (!dir.readable)
                FailEntryWith("the archive's central directory cannot be read: " + dir.error);
            Check(fd.get(), r, e, dir);
            if (archive_entry_filetype(e) == AE_IFDIR) {
                MakeFolders(path_);
                Drain(r);
            } else {
                if (path_.empty()) FailEntry("names no file");
                MakeFolders(path_.parent_path());
                const std::string key = path_.generic_string();
                if (madeFolders_.count(key))
                    FailEntry("is a file where an earlier entry made a folder");
                if (files_.insert(key).second) contents_.files.push_back(key);
                if (dry_ || skip_.count(key))
                    Drain(r);
                else
                    Copy(r, root_ / path_);
            }
        }
        // The files are synced together at the end, not one by one: nothing relies on them
        // before this returns.
        if (sync_) try {
                SyncFiles(written_);
            } catch (const Error& e) {
                Fail(e.what());
            }
    }

private:
    [[noreturn]] void Fail(const std::string& cause) const {
        throw Error("cannot unpack '" + zip_ + "': " + cause);
    }
    // "entry 'name' has ...": the cause as a phrase about the entry.
    [[noreturn]] void FailEntry(const std::string& cause) const {
        Fail("entry '" + entry_ + "' " + cause);
    }
    // "entry 'name': ...": an error met while unpacking it.
    [[noreturn]] void FailEntryWith(const std::string& error) const {
        Fail("entry '" + entry_ + "': " + error);
    }

    void Check(int fd, const Reader& r, archive_entry* e, const Directory& dir) {
        const auto stored = StoredName(fd, archive_read_header_position(r.get()));
        if (!stored) FailEntry("has no local header where the archive says");
        // The stored name is checked for what libarchive hides; its own name is the path used.
        if (EntryPath p = PathOf(*stored); !p.refused.empty()) {
            entry_ = Printable(*stored);
            FailEntry(p.refused + "; refused");
        }
        EntryPath p = PathOf(entry_);
        if (!p.refused.empty()) FailEntry(p.refused + "; refused");
        path_ = std::move(p.relative);
        auto what = NotAFile(e);
        if (!what)
            if (auto it = dir.notFiles.find(entry_); it != dir.notFiles.end()) what = it->second;
        if (what) FailEntry("is " + *what + "; a package holds files and folders only");
    }

    // Creates the folders of `rel` below the root, refusing to pass through a symbolic link (it
    // could lead out of the folder) or a file.
    void MakeFolders(const fs::path& rel) {
        fs::path partial;
        for (const fs::path& seg : rel) {
            partial /= seg;
            const std::string key = partial.generic_string();
            if (madeFolders_.count(key)) continue;
            if (files_.count(key))
                FailEntry("needs the folder '" + key + "', which an earlier entry made a file");
            if (dry_) {
                madeFolders_.insert(key);
                contents_.folders.push_back(key);
                continue;
            }
            const fs::path full = root_ / partial;
            struct stat st {};
            if (::lstat(full.c_str(), &st) != 0) {
                if (errno != ENOENT)
                    FailEntryWith("cannot use '" + full.string() + "': " + std::strerror(errno));
                if (::mkdir(full.c_str(), 0755) != 0 && errno != EEXIST)
                    FailEntryWith("cannot create the folder '" + full.string() +
                                  "': " + std::strerror(errno));
                if (::lstat(full.c_str(), &st) != 0)
                    FailEntryWith("cannot use '" + full.string() + "': " + std::strerror(errno));
            }
            if (S_ISLNK(st.st_mode))
                FailEntry("passes through the symbolic link '" + full.string() +
                          "', which could lead out of the output folder; refused");
            if (!S_ISDIR(st.st_mode))
                FailEntry("needs the folder '" + full.string() + "', which is a file");
            madeFolders_.insert(key);
            contents_.folders.push_back(key);
        }
    }

    void Copy(const Reader& r, const fs::path& target) {
        std::optional<AtomicFile> out;
        OrFail([&] { out.emplace(target, AtomicFile::Sync::Later); });
        char buf[kCopyBuffer];
        for (;;) {
            const la_ssize_t n = archive_read_data(r.get(), buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) FailEntryWith(r.error());  // the temporary file goes with `out`
            OrFail([&] { out->Write(buf, std::size_t(n)); });
        }
        OrFail([&] { out->Commit(); });
        written_.push_back(target);
    }

    template <class F>
    void OrFail(F&& write) {
        try {
            write();
        } catch (const Error& e) {
            FailEntryWith(e.what());
        }
    }

    void Drain(const Reader& r) {
        char buf[kCopyBuffer];
        la_ssize_t n;
        while ((n = archive_read_data(r.get(), buf, sizeof buf)) > 0) {
        }
        if (n < 0) FailEntryWith(r.error());
    }

    const std::string zip_;
    const fs::path root_;
    const bool dry_;
    const bool sync_;
    const std::unordered_set<std::string>& skip_;
    std::unordered_set<std::string> files_;
    ZipHelper::Contents contents_;
    std::string entry_;
    fs::path path_;
    std::unordered_set<std::string> madeFolders_;
    std::vector<fs::path> written_;
};

}  // namespace

void ZipHelper::Decompression(const std::string& zipFilePath, const std::string& outputPath) {
    Decompression(zipFilePath, outputPath, {});
}

void ZipHelper::Decompression(const std::string& zipFilePath, const std::string& outputPath,
                              const std::unordered_set<std::string>& skip, bool sync) {
    Utf8Names names;
    if (outputPath.empty())
        throw Error("cannot unpack '" + zipFilePath + "': no output folder given");
    Unpacker(zipFilePath, outputPath, skip, sync).Run();
}

std::vector<std::string> ZipHelper::FilePaths(const std::string& zipFilePath) {
    Utf8Names names;
    std::vector<std::string> out;
    int opened = -1;
    try {
        opened = OpenRegularFile(zipFilePath);
    } catch (const Error&) {
        return out;
    }
    Fd fd(opened);
    Reader r(fd.get(), Reader::Mode::Directory);
    if (!r.opened()) return out;
    for (;;) {
        archive_entry* e = nullptr;
        const int rc = archive_read_next_header(r.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc == ARCHIVE_FATAL) return {};
        const char* name = archive_entry_pathname_utf8(e);
        if (!name || archive_entry_filetype(e) == AE_IFDIR) continue;
        EntryPath p = PathOf(name);
        if (p.refused.empty() && !p.relative.empty()) out.push_back(p.relative.generic_string());
    }
    return out;
}

ZipHelper::Contents ZipHelper::Check(const std::string& zipFilePath) {
    Utf8Names names;
    static const std::unordered_set<std::string> none;
    Unpacker unpacker(zipFilePath, "", none);
    unpacker.Run();
    return unpacker.contents();
}

}  // namespace reef
