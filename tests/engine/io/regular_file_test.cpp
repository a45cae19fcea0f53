/*
 * Checks that ReadRegularFile returns a file's bytes unchanged and gives a distinct error for a
 * FIFO, a folder and a missing path.
 */
#include "engine/io/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/base/error.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

// Returns a fixed marker on success, so a path that is read by mistake fails the comparison of
// messages.
std::string ErrorOf(const std::filesystem::path& p) {
    try {
        ReadRegularFile(p);
    } catch (const Error& e) {
        return e.what();
    }
    return "(read)";
}

TEST(RegularFileTest, ReadsPlainFilesAndRefusesEverythingElseAtOnce) {
    test::TempDir dir;
    const auto file = dir.Write("plain.bin", std::string("a\0b", 3));
    EXPECT_EQ(ReadRegularFile(file), std::string("a\0b", 3));

    const auto fifo = dir / "pipe";
    // Opening a FIFO for reading normally blocks until a writer appears, so it has to be refused
    // before that.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string p = dir.str();
    EXPECT_EQ(ErrorOf(fifo), "'" + p + "/pipe' is not a regular file (a FIFO)");
    EXPECT_EQ(ErrorOf(dir.path()), "'" + p + "' is a directory, not a file");
    EXPECT_EQ(ErrorOf(dir / "missing"), "'" + p + "/missing' does not exist");
}

}  // namespace
}  // namespace reef
