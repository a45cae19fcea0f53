/*
 * Packs folders with PackageFolder and reads the result through ZipHelper, the unpacking side, so
 * that what one writes the other accepts. The first test makes a round trip and compares the
 * unpacked tree with the source. The second mostly feeds it folders it has to refuse, and checks
 * that the file already at the output path keeps its bytes.
 */
#include "tools/package_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/base/error.h"
#include "install/zip_helper.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using ::testing::HasSubstr;

// Maps the path of each regular file, relative to dir, to its content. Folders leave no trace in
// the map, so an empty one makes no difference in a comparison.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
    return files;
}

TEST(PackageFolderTest, TheUnpackerWritesEachFileAtItsPathBelowTheSource) {
    test::TempDir tmp;
    tmp.Write("src/Lua/Main.lua", "function Main() end\n");
    tmp.Write("src/Lua/ui/panel.lua", std::string(300000, 'p'));
    // The explicit length is needed because the first byte is NUL, which would otherwise end the
    // string at once.
    tmp.Write("src/data.bin", std::string("\0\1\2", 3));
    fs::create_directories(tmp / "src/empty");
    const PackageFolderResult r = PackageFolder(tmp / "src", tmp / "out/lua.zip");
    EXPECT_EQ(r.files, 3u);
    // The first script is 20 bytes with its newline; the empty folder adds neither a file nor
    // bytes.
    EXPECT_EQ(r.bytes, 20u + 300000u + 3u);
    EXPECT_EQ(ZipHelper::Check((tmp / "out/lua.zip").string()).files,
              (std::vector<std::string>{"Lua/Main.lua", "Lua/ui/panel.lua", "data.bin"}));
    ZipHelper::Decompression((tmp / "out/lua.zip").string(), (tmp / "data").string());
    EXPECT_EQ(Files(tmp / "data"), Files(tmp / "src"));
    EXPECT_EQ(Files(tmp / "out").size(), 1u) << "no staged file left";
}

TEST(PackageFolderTest, WhatTheUnpackerRefusesIsRefusedAndAnOldPackageStays) {
    struct Case {
        const char* what;
        void (*make)(const test::TempDir&);
        const char* message;
    } cases[] = {
        {"link",
         [](const test::TempDir& t) { fs::create_symlink("/etc/passwd", t / "src/passwd"); },
         "'passwd' is a symbolic link"},
        {"backslash", [](const test::TempDir& t) { t.Write("src/a\\b.txt", "x"); },
         "has a backslash"},
        {"a 255-byte segment, the longest allowed",
         [](const test::TempDir& t) { t.Write("src/" + std::string(255, 'n') + "/x", "x"); },
         nullptr},
        {"no files", [](const test::TempDir& t) { fs::remove(t / "src/ok.txt"); },
         "holds no files"},
        {"no folder", [](const test::TempDir& t) { fs::remove_all(t / "src"); }, "is not a folder"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir tmp;
        tmp.Write("src/ok.txt", "ok");
        tmp.Write("old.zip", "the old package");
        // Runs after ok.txt and old.zip are in place, so that a case can take ok.txt or the whole
        // folder away again.
        c.make(tmp);
        if (!c.message) {  // fine: 255 bytes is the limit
            PackageFolder(tmp / "src", tmp / "old.zip");
            continue;
        }
        EXPECT_THAT([&] { PackageFolder(tmp / "src", tmp / "old.zip"); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(c.message)));
        EXPECT_EQ(ReadFile(tmp / "old.zip"), "the old package");
        EXPECT_EQ(Files(tmp.path()).count("old.zip"), 1u);
    }
}

}  // namespace
}  // namespace reef
