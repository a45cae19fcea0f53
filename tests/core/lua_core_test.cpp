/*
 * Checks that scripts and C++ see the same AppConst settings. Values are written on one side and
 * read on the other, in both directions, with enums, an optional and the settings that also steer
 * the log among them. Constants and derived values can be read by scripts but refuse assignment.
 * Because the settings are static, the fixture resets them around each test.
 */
#include "core/lua_core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/app_const.h"
#include "log/log.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

// Resets the settings before and after each test, so neither an earlier test nor this one leaves
// changes behind. The binding needs the Lua state, which the base SetUp must have made first.
class LuaCoreTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        AppConst::ResetToDefaults();
        BindCore(L());
    }
    void TearDown() override {
        AppConst::ResetToDefaults();
        BindingTest::TearDown();
    }
};

TEST_F(LuaCoreTest, ScriptsReadAndWriteTheSettings) {
    // The checks below read these values straight from C++, so an assignment in a script has to
    // reach the static member itself and not a copy in the Lua table.
    Run("AppConst.UpdateMode = false; AppConst.Environment = 'PROD'; AppConst.SocketPort = 9001");
    EXPECT_FALSE(AppConst::UpdateMode);
    EXPECT_EQ(AppConst::Environment, "PROD");
    EXPECT_EQ(AppConst::SocketPort, 9001);
    EXPECT_TRUE(Eval<bool>("return AppConst.IsProd()"));
    // The two settings the log reads reach its own flags.
    EXPECT_TRUE(LOG::IsSilent());
    Run("AppConst.Environment = 'QA'; AppConst.showAssertDialog = true");
    EXPECT_FALSE(LOG::IsSilent());
    EXPECT_TRUE(LOG::DialogEnabled());
    EXPECT_EQ(Eval<std::string>("return AppConst.Environment"), "QA");

    // Now the other way: a change made in C++ shows up in scripts without binding again.
    AppConst::SocketAddress = "10.0.0.7";
    AppConst::UseDownloadType = DownloadType::HttpClientDownload;
    EXPECT_EQ(Eval<std::string>("return AppConst.SocketAddress"), "10.0.0.7");
    // Enum values cross over as plain numbers, and the DownloadType table gives scripts names for
    // them.
    EXPECT_EQ(Eval<int>("return AppConst.UseDownloadType"), 3);
    Run("AppConst.UseDownloadType = DownloadType.WebDownload");
    EXPECT_EQ(AppConst::UseDownloadType, DownloadType::WebDownload);
    ExpectFacts({"DownloadType.NewDownload == 1", "DownloadType.WebDownload == 2",
                 "DownloadType.HttpClientDownload == 3"});

    // A value of the wrong type leaves the setting alone.
    EXPECT_THAT(ErrorOf("AppConst.SocketPort = 1.5"), HasSubstr("AppConst.SocketPort"));
    EXPECT_THAT(ErrorOf("AppConst.UpdateCheck = 'yes'"), HasSubstr("boolean expected"));
    EXPECT_EQ(AppConst::SocketPort, 9001);
    EXPECT_TRUE(AppConst::UpdateCheck);
}

TEST_F(LuaCoreTest, ConstantsAndDerivedValuesAreReadOnly) {
    EXPECT_EQ(Eval<std::string>("return AppConst.binKey .. AppConst.HotresVersionNum"),
              "Tormiksxversion_num.txt");
    EXPECT_EQ(Eval<int>("return AppConst.TimerInterval"), 1);
    EXPECT_FALSE(Eval<bool>("return AppConst.LuaByteMode"));
    // AppVersion is derived from these two, joined by an underscore, and must follow a change: 2.0
    // and beta give 2.0_beta.
    Run("AppConst.Version = '2.0'; AppConst.VersionFlag = 'beta'");
    EXPECT_EQ(Eval<std::string>("return AppConst.AppVersion"), "2.0_beta");
    EXPECT_EQ(Eval<std::string>("return AppConst.FrameworkRoot"), AppConst::FrameworkRoot());

    for (const char* name : {"AppName", "AppVersion", "FrameworkRoot"})
        EXPECT_THAT(ErrorOf(std::string("AppConst.") + name + " = 'x'"), HasSubstr("read-only"))
            << name;
    // The refused assignment must not have left a value in the table that hides the constant.
    EXPECT_EQ(Eval<std::string>("return AppConst.AppName"), "Nerla");
}

TEST_F(LuaCoreTest, ClientIpIsNilUntilSet) {
    // An optional without a value reads as nil in scripts, and assigning nil empties it again.
    EXPECT_TRUE(Eval<bool>("return AppConst.clientIp == nil"));
    AppConst::clientIp = "203.0.113.9";
    EXPECT_EQ(Eval<std::string>("return AppConst.clientIp"), "203.0.113.9");
    Run("AppConst.clientIp = nil");
    EXPECT_FALSE(AppConst::clientIp.has_value());
}

}  // namespace
}  // namespace reef
