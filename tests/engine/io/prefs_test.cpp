/*
 * Tests PlayerPrefs against real SQLite files in a temporary folder. Values are set and read back,
 * then read again after the file has been closed and reopened, which separates what is held in
 * memory from what reached the disk. The store is one per process, so opening another path closes
 * the current file first, and tests switch files this way. The later tests give it files or
 * folders it cannot use and expect a single logged error, working values in memory and an
 * unchanged file.
 */
#include "engine/io/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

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
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PrefsTest : public test::EngineTest {
protected:
    PrefsTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        // Must come before Open(), which without an argument uses the default file in this folder.
        Application::SetPersistentDataPath((dir / "persistent").string());
        PlayerPrefs::Open();
    }
    void TearDown() override {
        // The file is closed while its folder still exists, since the fixture's members are
        // destroyed after TearDown.
        PlayerPrefs::Close();
        EngineTest::TearDown();
    }
    // Stays on the folder chosen in SetUp, even when a test has moved the persistent path since.
    fs::path File() const { return dir / "persistent" / PlayerPrefs::kFileName; }
    // Closes (saving) and opens the file again, as a restart would.
    void Restart() { PlayerPrefs::Open(File().string()); }

    TempDir dir;
    test::LogRecorder logged;
};

TEST_F(PrefsTest, ValuesKeepTheirTypeAcrossARestart) {
    // The explicit length keeps the NUL in the middle. The byte 0xff makes the value invalid as
    // UTF-8, so it survives only if strings are kept as raw bytes.
    const std::string binary("a\0b\xff", 4);
    PlayerPrefs::SetString("s", "text");
    PlayerPrefs::SetString("", "empty key");
    PlayerPrefs::SetString("bin", binary);
    PlayerPrefs::SetString("blank", "");
    PlayerPrefs::SetInt("min", std::numeric_limits<std::int32_t>::min());
    PlayerPrefs::SetInt("max", std::numeric_limits<std::int32_t>::max());
    PlayerPrefs::SetFloat("f", 0.1f);
    PlayerPrefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
    // SQLite stores a NaN bound as a floating-point value as NULL, so getting it back after a
    // restart needs care in the store.
    PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());

    // The first pass reads the values just set; the restart at its end makes the second pass read
    // what was written to the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before restart" : "after restart");
        EXPECT_EQ(PlayerPrefs::GetString("s"), "text");
        EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
        EXPECT_EQ(PlayerPrefs::GetString("bin"), binary);
        EXPECT_TRUE(PlayerPrefs::HasKey("blank"));
        EXPECT_EQ(PlayerPrefs::GetString("blank", "dflt"), "");
        EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<std::int32_t>::min());
        EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.1f);
        EXPECT_EQ(PlayerPrefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
        // NaN is unequal to itself, so EXPECT_EQ could not check it.
        EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
        // Another type's getter gives its default.
        EXPECT_EQ(PlayerPrefs::GetInt("s", 7), 7);
        // Numbers are not converted either: "max" holds an int, so the float getter returns 2.5.
        EXPECT_EQ(PlayerPrefs::GetFloat("max", 2.5f), 2.5f);
        EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("absent", -3), -3);
        EXPECT_FALSE(PlayerPrefs::HasKey("absent"));
        Restart();
    }
    EXPECT_TRUE(logged.Errors().empty());
}

// A key holds one value whatever its type. If the old int stayed in the file beside the string,
// GetInt would give 5 after the restart instead of the default 9.
TEST_F(PrefsTest, ASetReplacesTheValueAndItsType) {
    PlayerPrefs::SetInt("k", 5);
    PlayerPrefs::SetString("k", "x");
    PlayerPrefs::Save();
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("k", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetString("k"), "x");
}

TEST_F(PrefsTest, SaveIsTheCommitPoint) {
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("pending", 2);
    PlayerPrefs::DeleteKey("kept");
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));  // visible at once
    // What is on disk now is what a crash would leave behind.
    const fs::path snapshot = dir / "snapshot.sqlite3";
    // Copied between the two saves, so the snapshot must hold "kept" and know nothing of the later
    // set and delete.
    fs::copy_file(File(), snapshot);
    PlayerPrefs::Save();

    PlayerPrefs::Open(snapshot.string());
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("pending"));
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    EXPECT_EQ(PlayerPrefs::GetInt("pending"), 2);
}

TEST_F(PrefsTest, DeleteAllEmptiesTheStoreAndLaterSetsSurvive) {
    PlayerPrefs::SetString("a", "1");
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    // The deletion and the set after it are saved together by Close. Their order has to be kept,
    // or the deletion would take "c" with it.
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetFloat("c", 3.0f);
    PlayerPrefs::Close();  // saves
    Restart();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetFloat("c"), 3.0f);
}

TEST_F(PrefsTest, AfterCloseTheDefaultFileOfThePersistentFolderOpensOnFirstUse) {
    PlayerPrefs::Open((dir / "elsewhere.sqlite3").string());
    PlayerPrefs::SetInt("where", 1);
    PlayerPrefs::Close();
    Application::SetPersistentDataPath((dir / "new/folder").string());
    // This first use after Close opens the default file under the new path, where "where" was
    // never set.
    EXPECT_FALSE(PlayerPrefs::HasKey("where"));
    PlayerPrefs::SetInt("here", 2);
    EXPECT_EQ(PlayerPrefs::path(), (dir / "new/folder" / PlayerPrefs::kFileName).string());
    PlayerPrefs::Close();
    // Opening by explicit path proves that the value went to that file and not just to memory.
    PlayerPrefs::Open((dir / "new/folder" / PlayerPrefs::kFileName).string());
    EXPECT_EQ(PlayerPrefs::GetInt("here"), 2);
    PlayerPrefs::Open((dir / "elsewhere.sqlite3").string());
    EXPECT_EQ(PlayerPrefs::GetInt("where"), 1);
}

struct UnusableFile {
    // Becomes the suffix of the test's name, where GoogleTest does not accept spaces or
    // punctuation.
    const char* name;
    std::string content;  // written at the file's path
    const char* cause;    // expected in the logged error
};

class PrefsUnusableFileTest : public PrefsTest,
                              public ::testing::WithParamInterface<UnusableFile> {};

TEST_P(PrefsUnusableFileTest, OneErrorThenMemoryOnlyAndTheFileIsLeftAlone) {
    const fs::path file =
        dir.Write("bad/" + std::string(PlayerPrefs::kFileName), GetParam().content);
    // SetUp has already opened a usable file; this call closes it and moves on to the bad one.
    PlayerPrefs::Open(file.string());
    EXPECT_THAT(logged.Errors(),
                ElementsAre(AllOf(HasSubstr(file.string()), HasSubstr(GetParam().cause))));
    EXPECT_FALSE(PlayerPrefs::persistent());

    PlayerPrefs::SetString("s", "v");
    PlayerPrefs::SetInt("i", 4);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "v");
    EXPECT_EQ(PlayerPrefs::GetInt("i"), 4);
    // Saving and clearing without a usable file must neither log a second error nor touch the bad
    // file.
    PlayerPrefs::Save();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    EXPECT_EQ(logged.Errors().size(), 1u);
    EXPECT_EQ(ReadFile(file), GetParam().content);
    // Nothing beside it either (no journal).
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

// Both files are 4096 bytes long. The second starts with the real 16-byte SQLite signature,
// including its NUL, so a check of the signature alone would accept it.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsUnusableFileTest,
    ::testing::Values(UnusableFile{"Garbage", std::string(4096, '\x5a'), "not a database"},
                      UnusableFile{"DamagedHeader",
                                   std::string("SQLite format 3\0", 16) + std::string(4080, '\x01'),
                                   "not a database"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PrefsTest, ADamagedDatabaseGivesOneErrorAndIsLeftAlone) {
    // 300 values of 80 bytes are at least 24000 bytes, enough to spread the data over several
    // pages of 4096 bytes.
    for (int i = 0; i < 300; ++i)
        PlayerPrefs::SetString("key" + std::to_string(i), std::string(80, 'v'));
    PlayerPrefs::Close();
    std::string bytes = ReadFile(File());
    ASSERT_GT(bytes.size(), 4u * 4096);
    // Starts at byte 8202, inside the third page, and keeps the file's length. The first page
    // stays intact, so the file still looks like a database and the damage shows when its content
    // is read.
    bytes.replace(2 * 4096 + 10, 2000, 2000, '\xff');  // the cells of a table page
    dir.Write("persistent/" + std::string(PlayerPrefs::kFileName), bytes);

    Restart();
    EXPECT_THAT(logged.Errors(), ElementsAre(HasSubstr("damaged")));
    PlayerPrefs::SetInt("i", 1);
    PlayerPrefs::Close();
    // Neither the restart nor the value set afterwards may have changed a byte.
    EXPECT_EQ(ReadFile(File()), bytes);
    EXPECT_EQ(logged.Errors().size(), 1u);
}

TEST_F(PrefsTest, AFolderThatCannotBeCreatedGivesOneErrorAndMemoryOnly) {
    dir.Write("blocker", "a file where a folder should be");
    Application::SetPersistentDataPath((dir / "blocker/persistent").string());
    // Drops the file opened in SetUp, so that the next call opens the default file under the
    // blocked path and fails there.
    PlayerPrefs::Close();
    PlayerPrefs::SetInt("i", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("i"), 1);
    PlayerPrefs::Save();
    ASSERT_THAT(
        logged.Errors(),
        ElementsAre(AllOf(HasSubstr((dir / "blocker/persistent" / PlayerPrefs::kFileName).string()),
                          HasSubstr("folder cannot be created"))));
    EXPECT_EQ(ReadFile(dir / "blocker"), "a file where a folder should be");
}

TEST_F(PrefsTest, AReadOnlyFileIsReadButNotWritten) {
    // Permission bits do not stop root, so the file would not be read-only for this test.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    PlayerPrefs::SetInt("old", 1);
    PlayerPrefs::Close();
    fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadFile(File());
    Restart();
    EXPECT_THAT(logged.Errors(), ElementsAre(HasSubstr("read-only")));
    // Values already in the file stay readable although new ones cannot be saved to it.
    EXPECT_EQ(PlayerPrefs::GetInt("old"), 1);
    PlayerPrefs::SetInt("new", 2);
    PlayerPrefs::Close();
    EXPECT_EQ(ReadFile(File()), before);
    EXPECT_EQ(logged.Errors().size(), 1u);
}

TEST_F(PrefsTest, OtherThreadsAreRefused) {
    bool threw = false;
    // The exception is caught inside the thread because one that escapes would end the process.
    // The join comes before threw is read, so a plain bool is enough.
    std::thread([&] {
        try {
            PlayerPrefs::GetInt("k");
        } catch (const Error&) {
            threw = true;
        }
    }).join();
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace reef
