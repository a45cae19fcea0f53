/*
 * Unpacks archives through ZipHelper::Decompression and checks both the error text and what is
 * left on disk. The archives are written with libarchive into a temporary folder, and some are
 * then altered byte by byte to hold what the writer would not produce. Unpack() turns a thrown
 * Error into a string and Tree() turns a folder into a set of names, so one comparison also shows
 * up stray or leftover files.
 */
#include "install/zip_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "tests/install/unpack_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::Folder;
using test::Link;
using test::ReadFile;
using test::WriteZip;
using test::ZipEntry;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Every path below `dir`, relative to it, folders with a trailing "/".
std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        std::string rel = it->path().lexically_relative(dir).string();
        // is_directory() follows links, so the link test has to come first, or a link to a folder
        // would be listed as a plain folder. Links are marked with "@", as in "escape@".
        if (it->is_symlink()) {
            it.disable_recursion_pending();
            rel += "@";
        } else if (it->is_directory()) {
            rel += "/";
        }
        out.insert(rel);
    }
    return out;
}

// Gives "" on success and the message of a thrown Error otherwise. Other exception types pass
// through and fail the test.
std::string Unpack(const fs::path& zip, const fs::path& out) {
    try {
        ZipHelper::Decompression(zip.string(), out.string());
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Makes n reproducible bytes that differ by seed. As 256 * 131 is a multiple of 256, the first
// term alone would repeat every 256 bytes; adding i >> 7 shifts the pattern by one every 128
// bytes. With seed 1 the bytes start 7, 138, 13, and byte 128 is 136 instead of 135.
std::string ZipBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 7)) & 0xff);
    return s;
}

TEST(ZipHelperTest, UnpacksFilesAndFoldersCreatingFoldersAndReplacingFiles) {
    test::TempDir tmp;
    const fs::path out = tmp / "data";
    // The old file is longer than its replacement, so writing over it without cutting it would
    // leave a tail and fail the comparison with "new".
    tmp.Write("data/N", "old content that is longer than the new one");
    const std::string big = ZipBytes(300 * 1024, 1);  // many buffers' worth, deflated
    // No folder entry comes before sub/deeper/a.bin, so its parents have to be made from the
    // file's own path. "./" stands for the output folder itself and adds nothing to the tree, and
    // "./dot/./name" has to end up as dot/name.
    WriteZip(tmp / "N.zip", {{"N", "new"},
                             {"sub/deeper/a.bin", big},
                             Folder("empty/"),
                             Folder("./"),
                             {"中文/资源.txt", "utf-8 names"},
                             {"stored.bin", ZipBytes(10000, 2), ZipEntry::Kind::File, true},
                             {"./dot/./name", "dots"}});

    EXPECT_EQ(Unpack(tmp / "N.zip", out), "");
    EXPECT_EQ(ReadFile(out / "N"), "new");
    EXPECT_EQ(ReadFile(out / "sub/deeper/a.bin"), big);
    EXPECT_EQ(ReadFile(out / "中文/资源.txt"), "utf-8 names");
    EXPECT_EQ(ReadFile(out / "stored.bin"), ZipBytes(10000, 2));
    EXPECT_EQ(ReadFile(out / "dot/name"), "dots");
    // No temporary file is left behind.
    EXPECT_EQ(Tree(out),
              (std::set<std::string>{"N", "sub/", "sub/deeper/", "sub/deeper/a.bin", "empty/",
                                     "中文/", "中文/资源.txt", "stored.bin", "dot/", "dot/name"}));

    // A missing output folder is made; an archive without entries unpacks nothing.
    WriteZip(tmp / "none.zip", {});
    EXPECT_EQ(Unpack(tmp / "none.zip", tmp / "fresh/folder"), "");
    EXPECT_TRUE(fs::is_empty(tmp / "fresh/folder"));
}

// Overwrites the bytes `from` with `to` (same length) wherever they occur: names are not
// covered by the checksums, so this forges names the writer refuses to write.
void Patch(const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = ReadFile(file);
    // A zip holds each name twice, in the local header and in the central directory, so all
    // occurrences are replaced. The lengths must match because the archive stores name lengths and
    // offsets. The search resumes at the same position, so `to` must differ from `from` or the
    // loop would not end.
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
        bytes.replace(at, from.size(), to);
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(ZipHelperTest, RefusesEntriesThatWouldLeaveTheFolder) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> bad;  // between a good entry before and one after
        const char* cause;
        std::string patchFrom = {}, patchTo = {};
    };
    test::TempDir tmp;
    const std::string outside = (tmp / "outside").string();
    const std::string absolute = outside + "/abs";
    // "sub/../../evil" goes down one level and up two, so it ends beside the output folder. "link
    // in" is refused although its target lies inside. The NUL name needs an explicit length of 6,
    // as its literal would otherwise stop after "ok". "escape/file" looks harmless by name and
    // fails only because of the link planted below.
    const Case cases[] = {
        {"parent", {{"../evil", "x"}}, "leaves the output folder"},
        {"deep parent", {{"sub/../../evil", "x"}}, "leaves the output folder"},
        {"absolute", {{absolute, "x"}}, "absolute path"},
        {"drive", {{"C:/evil", "x"}}, "drive letter"},
        {"backslash parent", {{"..\\evil", "x"}}, "'..\\evil' has a backslash"},
        {"backslash", {{"sub/a\\..\\..\\..\\evil", "x"}}, "backslash"},
        {"NUL",
         {{"okXXXX/../../evil", "x"}},
         "'ok\\0\\0\\0\\0/../../evil' has a NUL byte",
         "okXXXX",
         std::string("ok\0\0\0\0", 6)},
        {"link out", {Link("lnk", outside), {"lnk/file", "x"}}, "symbolic link to '"},
        {"link up", {Link("up", "../outside")}, "symbolic link to '../outside'"},
        {"link in", {Link("in", "before.txt")}, "symbolic link"},
        {"through a link", {{"escape/file", "x"}}, "passes through the symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes the planted link itself and does not follow it, so the outside folder
        // needs its own removal.
        fs::remove_all(tmp / "out");
        fs::remove_all(tmp / "outside");
        tmp.Write("outside/keep", "k");
        fs::create_directories(tmp / "out");
        // This link already sits in the output folder before unpacking, so it is not an entry of
        // the archive.
        fs::create_directory_symlink(tmp / "outside", tmp / "out/escape");
        std::vector<ZipEntry> entries{{"before.txt", "b"}};
        entries.insert(entries.end(), c.bad.begin(), c.bad.end());
        entries.push_back({"after.txt", "a"});
        const fs::path zip = tmp / "p.zip";
        WriteZip(zip, entries);
        if (!c.patchFrom.empty()) Patch(zip, c.patchFrom, c.patchTo);

        EXPECT_THAT(Unpack(zip, tmp / "out"),
                    AllOf(HasSubstr("cannot unpack '" + zip.string() + "'"), HasSubstr(c.cause)));
        // Stream order: what came before stays, nothing after is unpacked, nothing lands
        // outside.
        EXPECT_EQ(Tree(tmp / "out"), (std::set<std::string>{"before.txt", "escape@"}));
        EXPECT_EQ(Tree(tmp / "outside"), std::set<std::string>{"keep"});
        // Listing the whole temporary folder catches a file dropped beside the output folder, such
        // as the "evil" that "../evil" would create.
        EXPECT_EQ(Tree(tmp.path()), (std::set<std::string>{"out/", "out/before.txt", "out/escape@",
                                                           "outside/", "outside/keep", "p.zip"}));
    }
}

TEST(ZipHelperTest, DamagedArchivesFailNamingTheCause) {
    test::TempDir tmp;
    WriteZip(tmp / "good.zip", {{"a", ZipBytes(5000, 3)}, {"b", ZipBytes(200000, 4)}});
    const std::string good = ReadFile(tmp / "good.zip");
    tmp.Write("garbage.zip", ZipBytes(1000, 5));
    tmp.Write("empty.zip", "");
    // A zip keeps its central directory at the end, so the first half has lost it although it
    // still begins like a valid archive.
    tmp.Write("truncated.zip", good.substr(0, good.size() / 2));
    fs::create_directory(tmp / "folder.zip");
    struct Case {
        const char* zip;
        const char* cause;
    };
    for (const Case& c :
         {Case{"garbage.zip", "not a readable zip archive"},
          Case{"empty.zip", "not a readable zip archive"},
          Case{"truncated.zip", "central directory cannot be read"},
          Case{"missing.zip", "does not exist"}, Case{"folder.zip", "is a directory"}}) {
        SCOPED_TRACE(c.zip);
        // The output folder is not cleared between cases, so anything one case wrote would fail
        // the later ones too.
        EXPECT_THAT(Unpack(tmp / c.zip, tmp / "out"),
                    AllOf(HasSubstr(std::string("cannot unpack '") + (tmp / c.zip).string()),
                          HasSubstr(c.cause)));
        // A damaged archive writes nothing at all (the truncated one still starts well).
        EXPECT_TRUE(!fs::exists(tmp / "out") || fs::is_empty(tmp / "out"));
    }
}

TEST(ZipHelperTest, AnEntryThatFailsMidwayLeavesTheOldFileWhole) {
    test::TempDir tmp;
    const std::string data = ZipBytes(64 * 1024, 6);
    // Stored data appears unchanged in the zip, which is what lets the search below find it by its
    // first 64 bytes.
    WriteZip(tmp / "crc.zip", {{"N", data, ZipEntry::Kind::File, true}});
    std::string bytes = ReadFile(tmp / "crc.zip");
    // Offset 40000 lies within the 65536 bytes of data, so the headers stay intact and the damage
    // is well inside the entry.
    bytes[bytes.find(data.substr(0, 64)) + 40000] ^= 0x55;  // stored data: the CRC catches it
    tmp.Write("bad-crc.zip", bytes);
    WriteZip(tmp / "big.zip", {{"N", data}});

    struct Case {
        const char* zip;
        std::size_t fileLimit;  // 0: no limit
        const char* cause;
    };
    // The second archive is sound, but its 64 KiB file does not fit under the 16 KiB limit, so
    // here it is the writing that fails.
    for (const Case& c : {Case{"bad-crc.zip", 0, ""}, Case{"big.zip", 16 * 1024, "cannot write"}}) {
        SCOPED_TRACE(c.zip);
        fs::remove_all(tmp / "out");
        tmp.Write("out/N", "the installed file");
        std::string error;
        {
            // The inner block destroys the limiter before the checks below and before the next
            // case writes its own files.
            std::optional<test::DiskFull> full;
            if (c.fileLimit) full.emplace(c.fileLimit);
            error = Unpack(tmp / c.zip, tmp / "out");
        }
        EXPECT_THAT(error, AllOf(HasSubstr("entry 'N'"), HasSubstr(c.cause)));
        EXPECT_EQ(ReadFile(tmp / "out/N"), "the installed file");
        // Only N may remain, so a partly written file has to be removed on failure as well.
        EXPECT_EQ(Tree(tmp / "out"), std::set<std::string>{"N"});
    }
}

}  // namespace
}  // namespace reef
