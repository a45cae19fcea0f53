/*
 * Finds and checks the packages that a publish is made of. ScanPackages lists the folder, passes
 * each name through PackageNameFault and returns the packages sorted by name. CheckZip then looks
 * into one package at a time, and CheckOverlaps compares the contents gathered from all of them,
 * so it has to run last. Problems are thrown as errors that name the package or folder; ReadSome
 * is the shared read loop, also used for copying.
 */
#include "tools/publish_packages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "engine/base/error.h"
#include "engine/base/utf8.h"
#include "engine/io/regular_file.h"
#include "tools/publish.h"

namespace reef::publish {

namespace fs = std::filesystem;

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Keeps reading until the buffer is full or the file ends, since one read may return less than
// asked. A result below `size` therefore means the end was reached, and 0 that nothing was left.
// `path` serves the error message alone.
std::size_t ReadSome(int fd, char* buf, std::size_t size, const fs::path& path) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buf + got, size - got);
        if (n < 0) {
            // A signal interrupted the call before any byte arrived; nothing is lost by trying
            // again.
            if (errno == EINTR) continue;
            throw Error("cannot read " + Quote(path) + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return got;
}

// An unsuitable entry stops the scan instead of being skipped, so a stray file cannot go
// unnoticed.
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
        // The size noted here is what Publish later holds the copied byte count against.
        packages.push_back({name, it->path(), std::uint64_t(it->file_size())});
    }
    // A listing error also ends the loop, so it must be told apart from a normal end before the
    // result is used.
    if (ec) throw Error("cannot list " + Quote(dir) + ": " + ec.message());
    if (packages.empty()) throw Error("packages folder " + Quote(dir) + " holds no packages");
    // Directory order is unspecified. Sorting by name makes the merged file's layout and the
    // record order repeatable.
    std::sort(packages.begin(), packages.end(),
              [](const Package& a, const Package& b) { return a.name < b.name; });
    return packages;
}

ZipHelper::Contents CheckZip(const fs::path& path, const std::string& name) {
    const auto fault = [&](const std::string& why) {
        return Error("package '" + name + "' is not a usable zip file: " + why);
    };
    {
        Fd fd(OpenRegularFile(path));
        char magic[4] = {};
        // An archive with entries starts with a local file header (PK 3 4), an empty one directly
        // with its end record (PK 5 6).
        if (ReadSome(fd.get(), magic, 4, path) < 4 ||
            (std::memcmp(magic, "PK\3\4", 4) != 0 && std::memcmp(magic, "PK\5\6", 4) != 0))
            throw fault("it does not start with a zip header");
    }
    try {
        return ZipHelper::Check(path.string());
    } catch (const Error& e) {
        throw fault(e.what());
    }
}

// `names` and `contents` are matched by index. Two packages may share a folder, but a path that is
// a file in one and a folder in another is an error even with `allowOverlap`.
std::vector<std::string> CheckOverlaps(const std::vector<std::string>& names,
                                       const std::vector<ZipHelper::Contents>& contents,
                                       bool allowOverlap) {
    std::map<std::string, std::string> files, folders;  // path -> the first package holding it
    std::vector<std::string> overlaps;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        for (auto& f : contents[i].folders) {
            if (auto it = files.find(f); it != files.end())
                throw Error("package '" + name + "' needs the folder '" + f +
                            "', which is a file in '" + it->second + "'");
            folders.emplace(f, name);
        }
        for (auto& f : contents[i].files) {
            if (auto it = folders.find(f); it != folders.end())
                throw Error("package '" + name + "' holds the file '" + f +
                            "', which is a folder in '" + it->second + "'");
            auto [it, fresh] = files.emplace(f, name);
            // A path listed twice within one package is no overlap. Otherwise the first holder is
            // reported: if a.zip, b.zip and c.zip hold x, the entries are "x (a.zip, b.zip)" and
            // "x (a.zip, c.zip)".
            if (fresh || it->second == name) continue;
            if (!allowOverlap)
                throw Error("packages '" + it->second + "' and '" + name + "' both hold '" + f +
                            "' (--allow-overlap publishes them with a warning)");
            overlaps.push_back(f + " (" + it->second + ", " + name + ")");
        }
    }
    return overlaps;
}

}  // namespace reef::publish

namespace reef {

std::string PackageNameFault(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name[0] == '.') return "the name starts with '.'";
    // The length is tested first because size() - 4 would wrap around for a shorter name.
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
        // strchr would also match a zero byte, as the string's terminator, but control bytes have
        // returned above.
        if (c >= 0x80 || alnum || std::strchr("._-+~", c)) continue;
        return std::string("the name holds '") + char(c) +
               "' (package names travel unescaped in URLs and paths)";
    }
    // Bytes from 0x80 up passed the loop singly; here the name as a whole must come through
    // decoding unchanged.
    if (DecodeUtf8(name) != name) return "the name is not UTF-8";
    return {};
}

}  // namespace reef
