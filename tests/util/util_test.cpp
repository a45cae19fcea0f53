/*
 * Exercises the Util helpers for data folders, path and text building, file reading, copying,
 * locking, PNG writing, MD5 digests and log levels. Most tests work on real files below a
 * temporary folder and compare what is on disk afterwards. The folder tests steer Util through
 * static state: the paths and platform held by Application and the flags held by AppConst. The
 * fixture therefore resets the flags before and after each of its tests, while the text and digest
 * suites need no such state and use plain tests.
 */
#include "util/util.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Shared by the tests that touch files, paths or the log. A test that depends on the streaming or
// persistent path sets it first, because TearDown puts back the platform and the flags but not
// those paths.
class UtilTest : public test::EngineTest {
protected:
    UtilTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        // The LoadData and SaveTexture tests count on these defaults having UpdateMode on: they
        // expect the persistent folder without setting the flag themselves.
        AppConst::ResetToDefaults();
    }
    void TearDown() override {
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        AppConst::ResetToDefaults();
        EngineTest::TearDown();
    }

    // The paths of every file below `root`, relative to it.
    static std::set<std::string> Tree(const fs::path& root) {
        // Folders are left out, and paths are relative, so trees under different roots compare
        // equal. The set makes the result independent of the order in which the iterator visits
        // entries.
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.insert(e.path().lexically_relative(root).string());
        return out;
    }

    TempDir dir;
    // Records for the whole test, so a test that counts messages after several steps has to clear
    // it between them.
    test::LogRecorder logged;
};

TEST_F(UtilTest, DataFoldersFollowPlatformAndUpdateMode) {
    // The folder name also appears inside an earlier element, which must stay as it is.
    const std::string packaged = dir.str() + "/x/StreamingAssets-games/StreamingAssets";
    const std::string persistent = dir.str() + "/persistent";
    const std::string games = dir.str() + "/x/StreamingAssets-games";
    Application::SetStreamingAssetsPath(packaged);
    Application::SetPersistentDataPath(persistent);

    struct Case {
        RuntimePlatform platform;
        bool updateMode;
        std::string data, zips;
    };
    // In update mode on Windows the last path element is swapped for _Data/Tormik and Zips lies
    // beside it. On the other two platforms both folders move below the persistent path. With
    // update mode off the platform makes no difference, and Zips lies inside the packaged folder.
    const Case cases[] = {
        {RuntimePlatform::Android, true, persistent + "/StreamingAssets", persistent + "/Zips"},
        {RuntimePlatform::LinuxPlayer, true, persistent + "/StreamingAssets", persistent + "/Zips"},
        {RuntimePlatform::WindowsPlayer, true, games + "/_Data/Tormik", games + "/_Data/Zips"},
        {RuntimePlatform::Android, false, packaged, packaged + "/Zips"},
        {RuntimePlatform::LinuxPlayer, false, packaged, packaged + "/Zips"},
        {RuntimePlatform::WindowsPlayer, false, packaged, packaged + "/Zips"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "platform " << int(c.platform) << " update " << c.updateMode);
        Application::SetPlatform(c.platform);
        // Platform and mode change on each turn, so a data path remembered from the first case
        // would fail the later ones.
        AppConst::UpdateMode = c.updateMode;
        EXPECT_EQ(Util::DataPath(), c.data);
        EXPECT_EQ(Util::DataZipPath(), c.zips);
        // Stays on the packaged folder whatever the platform or mode, and ends in a slash, unlike
        // DataPath.
        EXPECT_EQ(Util::GetStreamingAssetUrl(), packaged + "/");
    }
}

TEST(UtilTextTest, PathNormalize) {
    // Backslashes turn into slashes before pairs are collapsed: a backslash followed by a slash
    // first becomes two slashes, then one. Pairs are taken once from the left, so four slashes
    // leave two, and the three backslashes before data also leave two.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\\\b", "a/b"},
        {"a///b", "a//b"},  // one pass: the third slash survives
        {"a////b", "a//b"},
        {"a\\/b", "a/b"},
        {"C:\\games\\\\\\data\\", "C:/games//data/"},
        {"plain/path", "plain/path"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Util::PathNormalize(in), out) << in;
}

TEST(UtilTextTest, BuildStringJoinsOrReturnsFirstPartWhenLastIsMissing) {
    // A missing last part drops the middle parts too: the dot does not appear in the result.
    EXPECT_EQ(Util::BuildString("Game", ".", std::nullopt), "Game");
    EXPECT_EQ(Util::BuildString("Game", std::nullopt), "Game");
    EXPECT_EQ(Util::BuildString("Game", ".", ""), "Game.");  // empty is not missing
    EXPECT_EQ(Util::BuildString("Game", "."), "Game.");

    // Results stay valid after the shared buffer is reused, also past its first capacity.
    const std::string first = Util::BuildString("Game", ".", "Main");
    // The second result is 300 + 1 + 300 = 601 characters long. It is built before the first one
    // is compared, so a first result that merely pointed into the shared buffer would have been
    // overwritten by then.
    const std::string longPart(300, 'x');
    const std::string second = Util::BuildString(longPart, "/", longPart);
    EXPECT_EQ(first, "Game.Main");
    EXPECT_EQ(second, longPart + "/" + longPart);
}

TEST_F(UtilTest, ReadsFilesAndReportsMissingOnes) {
    // The explicit length is needed because the first byte is zero; without it the string would be
    // empty. The 0xff byte and the CR LF pair show that reading translates nothing.
    const std::string bytes("\x00\xff\r\nbin", 7);
    const std::string bin = dir.Write("bin.dat", bytes).string();
    // Both text readers drop the leading UTF-8 byte order mark, while the binary file above must
    // come through GetFileText unchanged.
    const std::string bom = dir.Write("bom.txt", "\xEF\xBB\xBF{\"a\":1}").string();
    const std::string missing = dir.str() + "/nope.txt";

    EXPECT_EQ(Util::ReadAllBytes(bin), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(Util::GetFileText(bin), bytes);
    EXPECT_EQ(Util::GetFileText(bom), "{\"a\":1}");
    EXPECT_EQ(Util::ReadAllText(bom), "{\"a\":1}");
    EXPECT_EQ(Util::GetFileSize(bin), 7);

    // A missing file is an ordinary answer for ReadAllText, whereas the three calls below throw an
    // error that names the path.
    EXPECT_EQ(Util::ReadAllText(missing), std::nullopt);
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // hold three different types and the loop would not compile.
    for (auto op : {+[](const std::string& p) { Util::GetFileText(p); },
                    +[](const std::string& p) { Util::ReadAllBytes(p); },
                    +[](const std::string& p) { Util::GetFileSize(p); }}) {
        try {
            op(missing);
            ADD_FAILURE() << "no error for a missing file";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(missing));
        }
    }
    // A folder is not a file to read.
    EXPECT_THROW(Util::ReadAllText(dir.str()), Error);

    EXPECT_TRUE(Util::IsFileExist(bin));
    EXPECT_FALSE(Util::IsFileExist(""));
    EXPECT_FALSE(Util::IsFileExist(missing));
    EXPECT_FALSE(Util::IsFileExist(dir.str()));
}

TEST_F(UtilTest, LoadDataReadsBelowDataPath) {
    Application::SetStreamingAssetsPath(dir.str() + "/game/StreamingAssets");
    Application::SetPersistentDataPath(dir.str() + "/persistent");
    // Both folders hold the same relative name with different content, so the text that comes back
    // tells which folder was read.
    dir.Write("persistent/StreamingAssets/sub/f.bin", "data");
    dir.Write("game/StreamingAssets/sub/f.bin", "packaged");

    const auto loaded = Util::LoadData("sub/f.bin");
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::string(loaded->begin(), loaded->end()), "data");
    EXPECT_EQ(Util::LoadData("sub/none.bin"), std::nullopt);

    AppConst::UpdateMode = false;
    const auto packaged = Util::LoadData("sub/f.bin");
    ASSERT_TRUE(packaged);
    EXPECT_EQ(std::string(packaged->begin(), packaged->end()), "packaged");
}

TEST_F(UtilTest, CopyDirectorySkipsMetaAcrossDepthsAndTrailingSeparators) {
    // The .meta files sit at the top and one level down, so the filter is checked at both depths.
    dir.Write("src/a.txt", "A");
    dir.Write("src/top.meta", "m");
    dir.Write("src/x/y.txt", "Y");
    dir.Write("src/x/y.txt.meta", "m");
    dir.Write("src/x/z/deep.bin", "D");
    const std::string src = dir.str() + "/src";
    const std::set<std::string> expected = {"a.txt", "x/y.txt", "x/z/deep.bin"};

    const std::string suffixes[] = {"", "/", "\\"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("from suffix '" + suffixes[i] + "'");
        // The recorder outlives each turn, and the line count at the end would otherwise include
        // copies from the turn before.
        logged.Clear();
        const std::string dst = dir.str() + "/dst" + std::to_string(i);
        // An older file already waits at the destination, so the copy has to overwrite it instead
        // of stopping or skipping.
        dir.Write("dst" + std::to_string(i) + "/x/y.txt", "old content");
        const std::string& suffix = suffixes[i];

        EXPECT_TRUE(Util::CopyDirectory(src + suffix, dst));
        EXPECT_EQ(Tree(dst), expected);
        EXPECT_EQ(ReadFile(dst + "/x/y.txt"), "Y");  // replaced
        EXPECT_EQ(ReadFile(dst + "/x/z/deep.bin"), "D");

        std::set<std::string> lines;
        for (const auto& message : logged.Messages()) lines.insert(message);
        // The logged source has a single slash after src for each suffix, so a trailing separator
        // must be gone before the paths are joined.
        EXPECT_TRUE(lines.count("开始复制: from=" + src + "/x/y.txt,to=" + dst + "/x/y.txt"));
        // Three files give three distinct lines, which also shows that the skipped .meta files are
        // not announced.
        EXPECT_EQ(lines.size(), expected.size());
    }
}

TEST_F(UtilTest, CopyDirectoryIntoItsOwnSubfolderCopiesEachFileOnce) {
    dir.Write("src/a.txt", "A");
    dir.Write("src/x/b.txt", "B");
    const std::string src = dir.str() + "/src";

    // The destination lies inside the tree being walked. The expected set has no backup/backup
    // entry, so files the copy itself adds must not become sources.
    EXPECT_TRUE(Util::CopyDirectory(src, src + "/backup"));
    EXPECT_EQ(Tree(src),
              (std::set<std::string>{"a.txt", "x/b.txt", "backup/a.txt", "backup/x/b.txt"}));
    EXPECT_THROW(Util::CopyDirectory(dir.str() + "/missing", dir.str() + "/out"), Error);
}

TEST_F(UtilTest, CreateAndDeleteDir) {
    const std::string nested = dir.str() + "/a/b/c";
    Util::CreateDir(nested);
    Util::CreateDir(nested);  // exists: nothing to do
    EXPECT_TRUE(fs::is_directory(nested));

    dir.Write("a/b/c/keep.txt", "k");
    // Deletes empty folders but refuses one with content, and the file inside survives the
    // refusal.
    EXPECT_THROW(Util::DeleteDir(nested), Error);
    EXPECT_EQ(ReadFile(nested + "/keep.txt"), "k");

    fs::remove(nested + "/keep.txt");
    Util::DeleteDir(nested);
    EXPECT_FALSE(fs::exists(nested));
    Util::DeleteDir(nested);  // missing: nothing to do
    EXPECT_TRUE(fs::is_directory(dir.str() + "/a/b"));
}

TEST_F(UtilTest, IsFileLockedWhileAnotherHandleHoldsTheExclusiveLock) {
    const std::string path = dir.Write("locked.bin", "payload").string();
    // A flock belongs to the open file description, not to the process, so a second open of the
    // same path in this process does conflict with it. A read-only descriptor is enough to take
    // the exclusive lock.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    EXPECT_FALSE(Util::IsFileLocked(path));
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(Util::IsFileLocked(path));
    EXPECT_TRUE(Util::IsFileLocked(fs::directory_entry(path)));
    ASSERT_EQ(::flock(fd, LOCK_UN), 0);
    EXPECT_FALSE(Util::IsFileLocked(path));
    // The probe released its own lock again.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);

    // The host's writers hold the same lock while they write.
    {
        // The descriptor above held the exclusive lock until its close, which therefore has to
        // come before this writer takes the same lock. The inner scope ends the writer, and its
        // lock with it.
        FileWriteLock writer(path);
        writer.Write("new");
        EXPECT_TRUE(Util::IsFileLocked(path));
    }
    EXPECT_FALSE(Util::IsFileLocked(path));
    EXPECT_EQ(ReadFile(path), "new");  // the longer old content was cut

    EXPECT_THROW(Util::IsFileLocked(dir.str() + "/missing.bin"), Error);
}

TEST_F(UtilTest, WriteFileLockedReplacesTheFile) {
    const std::string path = dir.Write("out.txt", "a much longer previous content").string();
    Util::WriteFileLocked(path, std::string("x\0y", 3));
    EXPECT_EQ(ReadFile(path), std::string("x\0y", 3));
    EXPECT_FALSE(Util::IsFileLocked(path));
    // Missing parent folders are reported as an error, not created.
    EXPECT_THROW(Util::WriteFileLocked(dir.str() + "/no/such/dir/f", "x"), Error);
}

TEST_F(UtilTest, SaveTextureWritesPngBelowDataPath) {
    Application::SetStreamingAssetsPath(dir.str() + "/game/StreamingAssets");
    Application::SetPersistentDataPath(dir.str() + "/persistent");
    Util::CreateDir(Util::DataPath());
    Texture2D texture(3, 2);
    // Opposite corners get different colours, one with alpha 128, so mirrored rows, swapped
    // channels or lost alpha would show when the pixels are compared.
    texture.SetPixel(0, 0, {255, 0, 0, 255});
    texture.SetPixel(2, 1, {0, 0, 255, 128});

    Util::SaveTexture(texture, "shot.png");
    const auto bytes = Util::ReadAllBytes(dir.str() + "/persistent/StreamingAssets/shot.png");
    std::string error;
    const auto back = Texture2D::Decode("shot", bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->pixels(), texture.pixels());

    // An empty texture has to be refused before the target is touched: the picture saved earlier
    // must remain byte for byte.
    EXPECT_THROW(Util::SaveTexture(Texture2D(0, 0), "shot.png"), Error);
    EXPECT_EQ(Util::ReadAllBytes(Util::DataPath() + "/shot.png"), bytes);
}

TEST(UtilDigestTest, Md5OfText) {
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(UtilDigestTest, Md5FileStreamsFilesLargerThanTwoGigabytes) {
    TempDir dir;
    EXPECT_EQ(Util::md5file(dir.Write("abc.txt", "abc").string()),
              "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::md5file(dir.Write("empty.txt", "").string()),
              "d41d8cd98f00b204e9800998ecf8427e");

    // 3 GiB of zero bytes, sparse: no disk used. Digest as computed by md5sum.
    const std::string big = (dir / "zeros.bin").string();
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // 3 << 30 is 3221225472, above the signed 32-bit limit of 2147483647. The cast comes before
    // the shift so that the sum is done in off_t and not in int.
    ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
    ::close(fd);
    EXPECT_EQ(Util::md5file(big), "c698c87fb53058d493492b61f4c74189");
}

TEST(UtilDigestTest, Md5FileOfMissingFileRaisesWithPrefix) {
    TempDir dir;
    const std::string missing = (dir / "missing.bin").string();
    try {
        Util::md5file(missing);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), StartsWith("md5file() fail, error:"));
        EXPECT_THAT(e.what(), HasSubstr(missing));
    }
}

TEST_F(UtilTest, LogWritesAtEachLevel) {
    Util::Log("info");
    Util::LogWarning("warn");
    // The braces must arrive as typed, so the message cannot be treated as a format string.
    Util::LogError("err {0}");
    EXPECT_THAT(logged.TypedMessages(),
                ElementsAre(std::pair{LogType::Log, std::string("info")},
                            std::pair{LogType::Warning, std::string("warn")},
                            std::pair{LogType::Error, std::string("err {0}")}));
}

}  // namespace
}  // namespace reef
