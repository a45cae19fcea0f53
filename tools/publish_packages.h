#pragma once
// The packages a hot-resource tree is published from: the packages folder scanned, each zip
// file read with the client's unpacker, and the paths two packages would both write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "install/zip_helper.h"

namespace reef::publish {

// The path in single quotes, as the messages show it.
std::string Quote(const std::filesystem::path& p);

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
std::size_t ReadSome(int fd, char* buf, std::size_t size, const std::filesystem::path& path);

struct Package {
    std::string name;
    std::filesystem::path source;
    std::uint64_t size = 0;
};

// The packages of the folder, by name; a name that cannot be a package, something that is not a
// file, or an empty folder is refused.
std::vector<Package> ScanPackages(const std::filesystem::path& dir);

// Reads the package with the client's unpacker, writing nothing, and returns what it holds.
ZipHelper::Contents CheckZip(const std::filesystem::path& path, const std::string& name);

// Refuses a file in one package where another has a folder; two packages holding the same file
// are refused too unless allowed, then listed.
std::vector<std::string> CheckOverlaps(const std::vector<std::string>& names,
                                       const std::vector<ZipHelper::Contents>& contents,
                                       bool allowOverlap);

}  // namespace reef::publish
