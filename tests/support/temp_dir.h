#pragma once
#include <filesystem>
#include <string>

namespace reef::test {

// A fresh directory removed with its contents when the object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }
    // Writes a file (creating folders) and returns its path.
    std::filesystem::path Write(const std::string& rel, const std::string& content) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p);

}  // namespace reef::test
