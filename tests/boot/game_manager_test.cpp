#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "boot/game_manager.h"
#include "core/app_const.h"
#include "crypto/crypto_prefs.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/disk_full.h"
#include "util/util.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;

// Sets up a packaged folder with both version files and two data files. It has no init.txt; tests
// that need a list to extract write their own.
class BootTest : public StartupTest {
protected:
    void SetUp() override {
        // The base fixture goes first so that the values set below have the last word.
        StartupTest::SetUp();
        AppConst::UpdateMode = true;
        AppConst::UpdateCheck = false;
        GameManager::initialize = false;
        dir.Write("game/StreamingAssets/version.txt", "VERSION");
        dir.Write("game/StreamingAssets/version_num.txt", "7");
        dir.Write("game/StreamingAssets/a/one.txt", "one");
        dir.Write("game/StreamingAssets/two.txt", "two");
    }
    // Boots the manager and steps frames until the data folder is prepared; frames used.
    int Boot(int budget = 300) {
        gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        // Counts from 1, so a manager that is ready after the first step gives 1, and -1 means the
        // budget ran out. The default of 300 steps is 10 seconds of game time with at least 300 ms
        // of real waiting for the file reads.
        for (int i = 1; i <= budget; ++i) {
            Loop::Step(1.0 / 30);
            if (gm->prepared()) return i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // file reads are async
        }
        return -1;
    }
    fs::path data() const { return Util::DataPath(); }
    std::string Stored() { return CryptoPrefs::GetString("LocalVersion", ""); }

    GameManager* gm = nullptr;
};

TEST_F(BootTest, AndroidExtractsEveryInitLineAndTheVersionFiles) {
    Application::SetPlatform(RuntimePlatform::Android);
    dir.Write("game/StreamingAssets/init.txt", "a/one.txt\r\n\r\ntwo.txt\r\n");
    fs::create_directories(data());
    dir.Write("persistent/StreamingAssets/stale.txt", "old");
    const int frames = Boot();
    ASSERT_GT(frames, 0);
    // The packaged files are read within the frame, not one a frame.
    EXPECT_LE(frames, 2);
    EXPECT_EQ(ReadFile(data() / "a/one.txt"), "one");
    EXPECT_EQ(ReadFile(data() / "two.txt"), "two");
    EXPECT_EQ(ReadFile(data() / "version.txt"), "VERSION");
    EXPECT_EQ(ReadFile(data() / "version_num.txt"), "7");
    EXPECT_EQ(ReadFile(data() / "version_remote.txt"), "VERSION");
    EXPECT_FALSE(fs::exists(data() / "stale.txt"));  // the folder was wiped
    EXPECT_EQ(Stored(), AppConst::AppVersion());
    EXPECT_TRUE(GameManager::initialize);  // UpdateCheck off: scripts start in the same frame
}

TEST_F(BootTest, FailuresLeaveLocalVersionForTheNextStart) {
    struct Case {
        const char* name;
        const char* initTxt;
    };
    // Lines are split at CRLF, so with a bare LF the first case names a single file whose name
    // contains a line break, and that file does not exist.
    for (auto c : {Case{"bare LF is one missing path", "a/one.txt\ntwo.txt"},
                   Case{"missing packaged file", "a/one.txt\r\nmissing.txt"},
                   Case{"path outside the packaged folder", "../../etc/passwd"}}) {
        SCOPED_TRACE(c.name);
        Application::SetPlatform(RuntimePlatform::Android);
        dir.Write("game/StreamingAssets/init.txt", c.initTxt);
        logged.Clear();
        ASSERT_GT(Boot(), 0);
        // With no version stored, the next start finds a mismatch and prepares the folder again.
        EXPECT_EQ(Stored(), "");
        EXPECT_FALSE(Errors().empty());
        EXPECT_FALSE(fs::exists(data() / "missing.txt"));
        EXPECT_TRUE(GameManager::initialize);  // the boot goes on
        // The next case needs a new manager and a cleared flag. The flag is static and would still
        // be true from this round, so the check above would pass without a boot.
        World::Get().Clear();
        GameManager::initialize = false;
    }
}

TEST_F(BootTest, AFullDiskDuringExtractionLeavesNoPartialFile) {
    Application::SetPlatform(RuntimePlatform::Android);
    dir.Write("game/StreamingAssets/init.txt", "big.bin\r\n");
    // The file is 1 MiB and the limit below 64 KiB, so the disk fills up in the middle of the
    // copy.
    dir.Write("game/StreamingAssets/big.bin", std::string(1 << 20, 'b'));
    {
        // The limit ends with this block, so the checks after it run with normal writes.
        DiskFull full(64 * 1024);
        ASSERT_GT(Boot(), 0);
    }
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(Errors().empty());
    std::vector<std::string> left;
    for (auto& e : fs::recursive_directory_iterator(data())) left.push_back(e.path().filename());
    // Searches inside the name instead of comparing it, so a leftover such as big.bin.tmp would be
    // found too.
    for (auto& name : left) EXPECT_EQ(name.find("big.bin"), std::string::npos) << name;
}

TEST_F(BootTest, UnconfiguredPrefsAreLoggedAndTheBootGoesOn) {
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    // Without its configuration the preference store cannot save LocalVersion. That is logged as
    // an error but must not stop the boot.
    CryptoPrefs::Unconfigure();
    ASSERT_GT(Boot(), 0);
    EXPECT_TRUE(fs::exists(data() / "version.txt"));  // the folder was prepared
    const auto errors = Errors();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        // rfind with position 0 can match at the start alone, so this tests for a prefix.
        return e.rfind("GameManager: cannot store LocalVersion: ", 0) == 0;
    })) << ::testing::PrintToString(errors);
    EXPECT_TRUE(GameManager::initialize);  // the scripts start
}

TEST_F(BootTest, EqualLocalVersionTouchesNothing) {
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    CryptoPrefs::SetString("LocalVersion", AppConst::AppVersion());
    dir.Write("persistent/StreamingAssets/keep.txt", "kept");
    // Exactly one frame: with equal versions there is no file work to wait for. The missing
    // version.txt below confirms that nothing was copied.
    ASSERT_EQ(Boot(), 1);
    EXPECT_EQ(ReadFile(data() / "keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(data() / "version.txt"));
    EXPECT_TRUE(GameManager::initialize);
}

TEST_F(BootTest, ChangedVersionFlagWipesAndCopiesOnLinux) {
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    // The order matters. The version is stored first, then the flag that is part of it changes, so
    // the stored text no longer equals AppVersion().
    CryptoPrefs::SetString("LocalVersion", AppConst::AppVersion());
    AppConst::VersionFlag = "Next";
    dir.Write("persistent/StreamingAssets/keep.txt", "old");
    dir.Write("game/StreamingAssets/init.txt", "two.txt\r\n");
    ASSERT_GT(Boot(), 0);
    EXPECT_FALSE(fs::exists(data() / "keep.txt"));
    EXPECT_FALSE(fs::exists(data() / "two.txt"));  // init.txt is for Android only
    EXPECT_EQ(ReadFile(data() / "version_remote.txt"), "VERSION");
    EXPECT_EQ(Stored(), AppConst::AppVersion());
}

TEST_F(BootTest, WindowsKeepsTheFolderUnlessTheChannelIsGfpc) {
    Application::SetPlatform(RuntimePlatform::WindowsPlayer);
    for (const char* code : {"GF0SN10000", "GFPC0001"}) {
        SCOPED_TRACE(code);
        AppConst::ChannelCode = code;
        // Removes what an earlier round may have stored, so both channels start as a changed
        // version.
        CryptoPrefs::DeleteKey("LocalVersion");
        fs::create_directories(data());
        // Write takes a path relative to the temporary folder, so the data path is converted
        // first.
        dir.Write(fs::relative(data() / "keep.txt", dir.path()).string(), "kept");
        ASSERT_GT(Boot(), 0);
        // GFPC0001 has the prefix: its folder is wiped and the version stored. GF0SN10000 does
        // not, so keep.txt stays and LocalVersion remains empty.
        bool gfpc = std::string(code).rfind("GFPC", 0) == 0;
        EXPECT_EQ(fs::exists(data() / "keep.txt"), !gfpc);
        EXPECT_EQ(Stored(), gfpc ? AppConst::AppVersion() : "");  // a kept folder gets no copies
        World::Get().Clear();
    }
}

TEST_F(BootTest, UpdateModeOffInitialisesAtOnceAndHeaderLoadersForward) {
    AppConst::UpdateMode = false;
    gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
    // A single frame is enough here, since nothing has to be prepared when UpdateMode is off.
    Loop::Step(1.0 / 30);
    EXPECT_TRUE(GameManager::initialize);
    EXPECT_EQ(GameManager::GetBuffKeyLen(), 8);
    // Three bytes cannot hold the 8-byte header, so the call must throw.
    dir.Write("short", "Tor");
    EXPECT_THROW(GameManager::LoadAndDecode((dir / "short").string()), Error);
}

}  // namespace
}  // namespace reef::test
