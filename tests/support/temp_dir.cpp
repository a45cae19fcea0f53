/*
 * Gives tests uniquely named directories, writes files into them, deletes them afterwards and
 * reads files back whole.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace reef::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    fs::path base = fs::temp_directory_path();
    if (const char* t = std::getenv("REEF_TEST_TMP"); t && *t) base = t;
    fs::create_directories(base);
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process id separates parallel runs, the counter objects within one process, and the
    // random number leftovers of an earlier process with the same id.
    path_ = base / ("reef-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                    std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const std::string& rel, const std::string& content) const {
    fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace reef::test
