#include "util/lua_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/lua_core.h"
#include "engine/core/application.h"
#include "tests/binding/binding_fixture.h"
#include "tests/support/temp_dir.h"
#include "util/util.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

class LuaUtilTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        AppConst::ResetToDefaults();
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        Application::SetStreamingAssetsPath((dir / "game/StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
        BindCore(L());
    }
    void TearDown() override {
        AppConst::ResetToDefaults();
        BindingTest::TearDown();
    }
    void SetGlobal(const char* name, const std::string& value) {
        lua::Push(L(), value);
        lua_setglobal(L(), name);
    }
    test::TempDir dir;
};

TEST_F(LuaUtilTest, PathsDigestsAndText) {
    BindUtil(L());
    EXPECT_EQ(Eval<std::string>("return Util.PathNormalize([[a\\b//c///d]])"), "a/b/c//d");
    EXPECT_EQ(Eval<std::string>("return Util.md5('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(
        Eval<std::string>("return Util.BuildString('a', nil) .. Util.BuildString('a', 'b') "
                          ".. Util.BuildString('x', 'y', nil) .. Util.BuildString('1', '2', '3')"),
        "aabx123");

    EXPECT_EQ(Eval<std::string>("return Util.DataPath"), Util::DataPath());
    EXPECT_EQ(Eval<std::string>("return Util.DataZipPath"), Util::DataZipPath());
    Run("AppConst.UpdateMode = false");
    EXPECT_EQ(Eval<std::string>("return Util.DataPath"), Application::streamingAssetsPath());
    EXPECT_THAT(ErrorOf("Util.DataPath = 'x'"), HasSubstr("read-only"));
}

TEST_F(LuaUtilTest, FilesAreByteStrings) {
    BindUtil(L());
    const std::string bytes("\0\x01\xff text\r\n", 10);
    SetGlobal("path", dir.Write("data/blob.bin", bytes).string());
    EXPECT_EQ(Eval<std::string>("return Util.ReadAllBytes(path)"), bytes);
    EXPECT_EQ(Eval<int>("return Util.GetFileSize(path)"), 10);

    Run("Util.WriteFileLocked(path .. '.copy', Util.ReadAllBytes(path))");
    EXPECT_EQ(test::ReadFile(dir / "data/blob.bin.copy"), bytes);
    ExpectFacts({"Util.LoadData('absent.bin') == nil", "Util.ReadAllText(path .. '.none') == nil",
                 "Util.IsFileExist(path)", "not Util.IsFileLocked(path)"});
    EXPECT_THAT(ErrorOf("Util.GetFileText(path .. '.none')"), HasSubstr(".none"));
}

TEST_F(LuaUtilTest, FileInfoDescribesAFileAndIsFileLockedTakesEitherForm) {
    BindUtil(L());
    const std::string path = dir.Write("data/blob.bin", "12345").string();
    SetGlobal("path", path);
    Run("info = FileInfo.New(path)");
    EXPECT_EQ(Eval<std::string>("return info.FullName"), path);
    EXPECT_EQ(Eval<std::string>("return info.Name"), "blob.bin");
    EXPECT_TRUE(Eval<bool>("return info.Exists"));
    EXPECT_EQ(Eval<int>("return info.Length"), 5);

    auto locked = [&] {
        return Eval<std::vector<bool>>("return {Util.IsFileLocked(path), Util.IsFileLocked(info)}");
    };
    EXPECT_EQ(locked(), (std::vector<bool>{false, false}));
    {
        FileWriteLock writer(path);  // another handle holds the file
        EXPECT_EQ(locked(), (std::vector<bool>{true, true}));
    }
    EXPECT_EQ(locked(), (std::vector<bool>{false, false}));

    // A relative path is made absolute and normal; a folder is not a file.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.str());
    EXPECT_EQ(Eval<std::string>("return FileInfo.New('data/../data/./blob.bin').FullName"), path);
    std::filesystem::current_path(cwd);
    SetGlobal("folder", (dir / "data").string());
    EXPECT_FALSE(Eval<bool>("return FileInfo.New(folder).Exists"));
    EXPECT_EQ(Eval<std::string>("return FileInfo.New(folder .. '/').Name"), "");

    // The facts are read when asked: a file that goes away no longer exists, and neither form
    // can say whether it is locked.
    std::filesystem::remove(path);
    EXPECT_FALSE(Eval<bool>("return info.Exists"));
    EXPECT_THAT(ErrorOf("return info.Length"), HasSubstr("not found"));
    EXPECT_THAT(ErrorOf("return Util.IsFileLocked(info)"), HasSubstr("not found"));
    EXPECT_THAT(ErrorOf("return Util.IsFileLocked(path)"), HasSubstr("not found"));
    EXPECT_THAT(ErrorOf("FileInfo.New('')"), HasSubstr("empty"));
    EXPECT_THAT(ErrorOf("Util.IsFileLocked(42)"), HasSubstr("IsFileLocked"));
}

// Other bindings open the same Util class; a plain Util table made before it is kept too.
TEST_F(LuaUtilTest, EveryBindingAddsToOneUtilTable) {
    Run("Util = {Early = function() return 'early' end, md5 = 'plain'}");
    BindUtil(L());
    lua::Class<Util>(L(), "Util").Static("Late", [] { return std::string("late"); });
    EXPECT_EQ(Eval<std::string>("return Util.Early() .. Util.Late() .. Util.md5('')"),
              "earlylated41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace reef
