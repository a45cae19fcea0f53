#include "tools/publish.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include "engine/core/error.h"
#include "engine/core/utf8.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "update/version_list.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// An open descriptor, closed on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes; fewer only at the end of the file.
std::size_t ReadSome(int fd, char* buf, std::size_t size, const fs::path& path) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("cannot read " + Quote(path) + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return got;
}

class Md5Stream {
public:
    Md5Stream() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
            throw Error("MD5 is not available");
    }
    void Update(const char* data, std::size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx_.get(), digest, &length);
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned i = 0; i < length; ++i) {
            out += digits[digest[i] >> 4];
            out += digits[digest[i] & 15];
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

// Empty when an entry name stays inside the folder it is unpacked into.
std::string EntryNameFault(const std::string& name) {
    if (name.empty()) return "an entry without a name";
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return "the absolute entry name '" + name + "'";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return "the entry name '" + name + "', which leaves the data folder";
        start = end + 1;
    }
    return {};
}

// Reads the package the way clients unpack it (local headers in stream order, every entry's
// data, CRCs checked) and refuses anything they could not unpack safely.
void CheckZip(const fs::path& path, const std::string& name) {
    const auto fault = [&](const std::string& why) {
        return Error("package '" + name + "' is not a usable zip file: " + why);
    };
    {
        Fd fd(OpenRegularFile(path));
        char magic[4] = {};
        if (ReadSome(fd.get(), magic, 4, path) < 4 ||
            (std::memcmp(magic, "PK\3\4", 4) != 0 && std::memcmp(magic, "PK\5\6", 4) != 0))
            throw fault("it does not start with a zip header");
    }
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    if (!a) throw Error("libarchive cannot start a reader");
    archive_read_support_format_zip_streamable(a.get());
    const auto cause = [&] {
        const char* text = archive_error_string(a.get());
        return std::string(text ? text : "unreadable");
    };
    if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw fault(cause());
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) throw fault(cause());
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = archive_entry_pathname(entry);
        const std::string entryName = utf8 ? utf8 : raw ? raw : "";
        if (auto why = EntryNameFault(entryName); !why.empty()) throw fault("it holds " + why);
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        int d;
        while ((d = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        }
        if (d != ARCHIVE_EOF) throw fault("entry '" + entryName + "': " + cause());
    }
}

std::string Trim(std::string_view s) {
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::optional<std::int64_t> WholeNumber(std::string_view s, int base = 10) {
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n, base);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || n < 0) return std::nullopt;
    return n;
}

struct Package {
    std::string name;
    fs::path source;
    std::uint64_t size = 0;
};

struct Base {
    std::map<std::string, FileEntity> records;
    std::string numText;              // empty when the tree has no number file
    std::optional<std::int64_t> num;  // when that text is a whole number
};

Base ReadBase(const fs::path& dir) {
    if (!fs::is_directory(dir)) throw Error("base tree " + Quote(dir) + " is not a folder");
    Base base;
    const fs::path list = dir / kPublishVersionList;
    std::string bytes;
    try {
        bytes = ReadRegularFile(list);
    } catch (const Error& e) {
        throw Error(std::string("base tree: ") + e.what());
    }
    try {
        for (auto& r : ReadVersionList(bytes)) base.records[r.fileName] = r;
    } catch (const Error& e) {
        throw Error("base tree: " + Quote(list) + " is not a version list: " + e.what());
    }
    const fs::path num = dir / kPublishVersionNum;
    if (fs::exists(num)) {
        base.numText = Trim(ReadRegularFile(num));
        base.num = WholeNumber(base.numText);
    }
    return base;
}

std::int64_t ChooseVersionNum(const PublishOptions& options, const Base* base) {
    if (!base) return options.versionNum.value_or(1);
    if (options.versionNum) {
        const std::int64_t n = *options.versionNum;
        if (base->num && n <= *base->num)
            throw Error("--version-num " + std::to_string(n) +
                        " must be greater than the base tree's " + std::to_string(*base->num) +
                        ": clients that hold a number reuse the list they fetched for it");
        if (!base->num && std::to_string(n) == base->numText)
            throw Error("--version-num " + std::to_string(n) + " is the base tree's number");
        return n;
    }
    if (base->numText.empty())
        throw Error("base tree " + Quote(*options.baseDir) + " has no " + kPublishVersionNum +
                    "; give --version-num");
    if (!base->num)
        throw Error("base tree's " + std::string(kPublishVersionNum) + " holds '" + base->numText +
                    "', not a whole number; give --version-num");
    if (*base->num == std::numeric_limits<std::int64_t>::max())
        throw Error("base tree's version number cannot grow further; give --version-num");
    return *base->num + 1;
}

std::vector<Package> ScanPackages(const fs::path& dir) {
    std::error_code ec;
    const auto status = fs::status(dir, ec);
    if (!fs::exists(status)) throw Error("packages folder " + Quote(dir) + " does not exist");
    if (!fs::is_directory(status))
        throw Error("packages folder " + Quote(dir) + " is not a folder");
    std::vector<Package> packages;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (auto why = PackageNameFault(name); !why.empty())
            throw Error("'" + name + "' in " + Quote(dir) + " cannot be a package: " + why);
        if (!it->is_regular_file())
            throw Error("'" + name + "' in " + Quote(dir) + " is not a file");
        packages.push_back({name, it->path(), std::uint64_t(it->file_size())});
    }
    if (ec) throw Error("cannot list " + Quote(dir) + ": " + ec.message());
    if (packages.empty()) throw Error("packages folder " + Quote(dir) + " holds no packages");
    std::sort(packages.begin(), packages.end(),
              [](const Package& a, const Package& b) { return a.name < b.name; });
    return packages;
}

// The staging folder inside the tree, removed with what it holds unless everything moved out.
class Staging {
public:
    explicit Staging(const fs::path& outDir) {
        static std::atomic<unsigned> counter{0};
        path_ =
            outDir / (".publish-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (!fs::create_directory(path_, ec))
            throw Error("cannot create " + Quote(path_) + ": " + (ec ? ec.message() : "it exists"));
    }
    ~Staging() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::string PackageNameFault(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name[0] == '.') return "the name starts with '.'";
    if (name.size() <= 4 || name.substr(name.size() - 4) != ".zip")
        return "the name does not end in \".zip\"";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            return std::string("the name holds the control byte ") + hex;
        }
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c >= 0x80 || alnum || std::strchr("._-+~", c)) continue;
        return std::string("the name holds '") + char(c) +
               "' (package names travel unescaped in URLs and paths)";
    }
    if (DecodeUtf8(name) != name) return "the name is not UTF-8";
    return {};
}

std::map<std::string, std::int32_t> ParseModules(std::string_view text) {
    std::map<std::string, std::int32_t> modules;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t eol = text.find('\n');
        std::string line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "modules file line " + std::to_string(lineNo);
        const std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos)
            throw Error(where + ": wants \"<package name> <module bits>\", not '" + line + "'");
        const std::string name = line.substr(0, gap);
        const std::string value = Trim(line.substr(gap));
        std::optional<std::int64_t> bits;
        if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
            bits = WholeNumber(std::string_view(value).substr(2), 16);
        else
            bits = WholeNumber(value);
        if (!bits || *bits > std::numeric_limits<std::int32_t>::max())
            throw Error(where + ": the module bits of '" + name +
                        "' must be a whole number from 0 to 2147483647, not '" + value + "'");
        if (!modules.emplace(name, std::int32_t(*bits)).second)
            throw Error(where + ": '" + name + "' is listed twice");
    }
    return modules;
}

PublishResult Publish(const PublishOptions& options) {
    const auto say = [&](const std::string& line) {
        if (options.progress) options.progress(line);
    };

    // Everything is checked before the first byte is written.
    const std::vector<Package> packages = ScanPackages(options.packagesDir);
    std::set<std::string> names;
    for (auto& p : packages) names.insert(p.name);

    std::map<std::string, std::int32_t> modules;
    if (options.modulesFile) {
        try {
            modules = ParseModules(ReadRegularFile(*options.modulesFile));
        } catch (const Error& e) {
            throw Error(Quote(*options.modulesFile) + ": " + e.what());
        }
        for (auto& [name, bits] : modules)
            if (!names.count(name))
                throw Error(Quote(*options.modulesFile) + " names '" + name +
                            "', which is not a package in " + Quote(options.packagesDir));
    }

    std::optional<Base> base;
    if (options.baseDir) base = ReadBase(*options.baseDir);
    const std::int64_t versionNum = ChooseVersionNum(options, base ? &*base : nullptr);

    std::uint64_t total = 0;
    for (auto& p : packages) total += p.size;
    if (total > options.maxMergedBytes)
        throw Error("the packages hold " + std::to_string(total) + " bytes; the merged file " +
                    "can hold at most " + std::to_string(options.maxMergedBytes) +
                    " (startPos and endPos are 32-bit)");

    {
        std::error_code ec;
        const auto status = fs::status(options.outDir, ec);
        if (fs::exists(status) && !fs::is_directory(status))
            throw Error("output " + Quote(options.outDir) + " is not a folder");
    }
    std::vector<std::string> targets(names.begin(), names.end());
    targets.insert(targets.end(), {kPublishMergedFile, kPublishVersionList, kPublishVersionNum});
    for (auto& t : targets) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(options.outDir / t, ec)))
            throw Error("output " + Quote(options.outDir / t) + " is a folder");
    }

    say("checking " + std::to_string(packages.size()) + " packages in " +
        options.packagesDir.string());
    for (auto& p : packages) CheckZip(p.source, p.name);

    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    if (ec) throw Error("cannot create " + Quote(options.outDir) + ": " + ec.message());
    Staging staging(options.outDir);

    PublishResult result;
    result.versionNum = versionNum;
    {
        AtomicFile merged(staging.path() / kPublishMergedFile);
        std::vector<char> buf(kCopyBlock);
        std::size_t index = 0;
        for (auto& p : packages) {
            ++index;
            Fd in(OpenRegularFile(p.source));
            AtomicFile copy(staging.path() / p.name);
            Md5Stream md5;
            std::uint64_t copied = 0;
            for (;;) {
                const std::size_t n = ReadSome(in.get(), buf.data(), buf.size(), p.source);
                if (n == 0) break;
                md5.Update(buf.data(), n);
                copy.Write(buf.data(), n);
                merged.Write(buf.data(), n);
                copied += n;
            }
            if (copied != p.size)
                throw Error("package '" + p.name + "' changed while it was published");
            copy.Commit();

            FileEntity r;
            r.fileName = p.name;
            r.md5 = md5.Hex();
            r.size = std::int64_t(p.size);
            r.startPos = std::uint32_t(result.mergedBytes);
            r.endPos = std::uint32_t(result.mergedBytes + p.size - 1);
            result.mergedBytes += p.size;
            r.check = r.md5;
            const FileEntity* old = nullptr;
            if (base)
                if (auto it = base->records.find(p.name); it != base->records.end())
                    old = &it->second;
            if (auto m = modules.find(p.name); m != modules.end())
                r.module = m->second;
            else if (old)
                r.module = old->module;
            const char* state = "new";
            if (old && old->md5 == r.md5 && old->size == r.size) {
                r.check = old->check;
                state = "unchanged";
                ++result.unchanged;
            } else if (old) {
                state = "changed";
                ++result.changed;
            } else {
                ++result.added;
            }
            say("[" + std::to_string(index) + "/" + std::to_string(packages.size()) + "] " +
                p.name + "  " + std::to_string(p.size) + " bytes  bytes " +
                std::to_string(r.startPos) + "-" + std::to_string(r.endPos) + "  module " +
                std::to_string(r.module) + "  md5 " + r.md5 + "  " + state);
            result.records.push_back(std::move(r));
        }
        merged.Commit();
    }
    WriteFileAtomically(staging.path() / kPublishVersionList, WriteVersionList(result.records));
    WriteFileAtomically(staging.path() / kPublishVersionNum, std::to_string(versionNum));

    // The number last: a client that sees it finds the list and the bytes it names in place.
    for (auto& t : targets)
        if (::rename((staging.path() / t).c_str(), (options.outDir / t).c_str()) != 0)
            throw Error("cannot move '" + t + "' into " + Quote(options.outDir) + ": " +
                        std::strerror(errno) + "; the tree there is incomplete, publish again");
    SyncFolder(options.outDir);

    say("published " + std::to_string(packages.size()) + " packages (" +
        std::to_string(result.mergedBytes) + " bytes) as version " + std::to_string(versionNum) +
        " into " + options.outDir.string() +
        (base ? ": " + std::to_string(result.added) + " new, " + std::to_string(result.changed) +
                    " changed, " + std::to_string(result.unchanged) + " unchanged"
              : std::string()));
    return result;
}

const char* PublishTreeText() {
    return "The tree (serve OUT_DIR as a plain static folder):\n"
           "  version_num.txt      the version number as decimal text, no line end. Clients\n"
           "                       fetch it first (with a \"?t=...\" query to defeat caches) and\n"
           "                       fetch the list again only when it differs from theirs.\n"
           "  version.txt          the version list (binary, little-endian): a 32-bit record\n"
           "                       count, then per package fileName, md5, size (int64), check,\n"
           "                       module (int32), startPos, endPos (uint32); strings are a\n"
           "                       7-bit variable-length byte count and UTF-8 bytes.\n"
           "  res_bundle_data.dat  every package, concatenated in name order; a package is the\n"
           "                       bytes startPos to endPos of it, both inclusive. Clients read\n"
           "                       it only with Range requests (bytes=a-b), so the server must\n"
           "                       answer them with 206 and the requested bytes.\n"
           "  <name>.zip           each package on its own, for single-package downloads.\n"
           "\n"
           "Records, one per package, in name order:\n"
           "  md5     the package file's MD5, 32 lower-case hex digits.\n"
           "  check   the change marker clients compare: the package's MD5, or with --base the\n"
           "          base tree's check when the package's MD5 and size are unchanged there.\n"
           "          It changes exactly when the package's bytes change.\n"
           "  module  the module bits from --modules, else the base tree's, else 0 (base\n"
           "          content, updated at start-up).\n"
           "\n"
           "Serving: any static server, CDN or object store that honours single byte ranges\n"
           "works, e.g. nginx (ranges are on by default for static files):\n"
           "    location /hotres/ { alias /srv/reef/tree/; }\n"
           "Let version_num.txt and version.txt be revalidated (no long cache lifetimes); the\n"
           "packages and the merged file may be cached as long as a tree is published once.\n"
           "A publish moves its files into OUT_DIR one by one at the end, version_num.txt last.\n"
           "To switch a live server without any window, publish each version into a new folder\n"
           "and then point the served path at it (e.g. rename a symbolic link over the old one).\n";
}

}  // namespace reef
