// The version server's answer: what fails the check, and the decision an entry leads to.
#include "update/version_answer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/settings.h"
#include "crypto/crypto_prefs.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "tests/update/version_settings_test.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;
using Version::Decide;
using Version::ParseVersionAnswer;
using Version::VersionEntry;
using VersionAnswerTest = VersionSettingsTest;

TEST_F(VersionAnswerTest, AnswersThatFailTheCheck) {
    const struct {
        const char* name;
        std::string body;
        const char* error;
    } cases[] = {
        {"garbage", "<html>oops", "not JSON"},
        {"code as a string", R"({"error_code":"0","version":[{"version":"1"}]})", "解析失败"},
        {"code as a float", R"({"error_code":0.0,"version":[{"version":"1"}]})", "解析失败"},
        {"code missing", R"({"version":[{"version":"1"}]})", "解析失败"},
        {"version missing", R"({"error_code":0})", "解析失败"},
        {"non-zero code", R"({"error_code":7,"version":[{"version":"1"}]})", "code 7"},
        {"empty version array", R"({"error_code":0,"version":[]})", "version"},
        {"version not an array", R"({"error_code":0,"version":{"version":"1"}})", "version"},
        {"entry without version", R"({"error_code":0,"version":[{"url":"x"}]})", "version"},
        {"entry value an object", R"({"error_code":0,"version":[{"version":{}}]})", "version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseVersionAnswer(c.body);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
    }
}

TEST_F(VersionAnswerTest, EntryValuesAreReadAsText) {
    const VersionEntry e = ParseVersionAnswer(
        R"({"error_code":0,"version":[{"version":3,"size":1048576,"force_update":0,)"
        R"("clientIp":"10.0.0.9","down_merge":null},{"version":"ignored"}]})");
    EXPECT_EQ(e.version, "3");
    EXPECT_EQ(e.size, "1048576");
    EXPECT_EQ(e.force_update, "0");
    EXPECT_EQ(e.clientIp, "10.0.0.9");
    EXPECT_EQ(e.down_merge, std::nullopt);
    EXPECT_EQ(e.url, std::nullopt);
}

TEST_F(VersionAnswerTest, Decisions) {
    const std::string app = AppConst::AppVersion();
    const struct {
        const char* name;
        RuntimePlatform platform;
        std::string channel;
        bool astc;
        bool enableInstall;
        VersionEntry entry;
        bool resources;
        std::string baseUrl;
        bool force;
        bool install;
    } cases[] = {
        {"same version ignores force_update", RuntimePlatform::Android, "GF0SN", true, true,
         E({{"version", app},
            {"url", Enc("http://hot/a")},
            {"force_update", "1"},
            {"size", "5"},
            {"apkurl", Enc("http://apk")}}),
         true, "http://hot/a", true, false},
        {"no ASTC takes the low tree", RuntimePlatform::Android, "GF0SN", false, false,
         E({{"version", app},
            {"url", Enc("http://hot/a")},
            {"hotres_url_low", Enc("http://hot/low")}}),
         true, "http://hot/low", true, false},
        {"no ASTC, low tree blank", RuntimePlatform::Android, "GF0SN", false, false,
         E({{"version", app}, {"url", Enc("http://hot/a")}, {"hotres_url_low", Enc("  \t ")}}),
         true, "http://hot/a", true, false},
        {"ASTC ignores the low tree", RuntimePlatform::Android, "GF0SN", true, false,
         E({{"version", app},
            {"url", Enc("http://hot/a")},
            {"hotres_url_low", Enc("http://hot/low")}}),
         true, "http://hot/a", true, false},
        {"low tree only on Android", RuntimePlatform::LinuxPlayer, "GF0SN", false, false,
         E({{"version", app},
            {"url", Enc("http://hot/a")},
            {"hotres_url_low", Enc("http://hot/low")}}),
         true, "http://hot/a", true, false},
        {"Windows outside GFPC never updates the app", RuntimePlatform::WindowsPlayer, "GF0SN10000",
         true, false, E({{"version", "9.9"}, {"url", Enc("http://hot/w")}}), true, "http://hot/w",
         true, false},
        {"Windows GFPC takes the app path", RuntimePlatform::WindowsPlayer, "GFPC0001", true, false,
         E({{"version", "9.9"},
            {"force_update", "0"},
            {"size", "10"},
            {"apkurl", Enc("http://apk/w")}}),
         false, "", false, false},
        {"unparsable force_update is forced", RuntimePlatform::Android, "GF0SN", true, true,
         E({{"version", "9.9"},
            {"force_update", "yes"},
            {"size", "10"},
            {"apkurl", Enc("http://apk/a")}}),
         false, "", true, true},
        {"absent force_update is forced", RuntimePlatform::Android, "GF0SN", true, true,
         E({{"version", "9.9"}, {"size", "10"}, {"apkurl", Enc("http://apk/a")}}), false, "", true,
         true},
        {"install needs EnableInstallApk", RuntimePlatform::Android, "GF0SN", true, false,
         E({{"version", "9.9"},
            {"force_update", "0"},
            {"size", "10"},
            {"apkurl", Enc("http://apk/a")}}),
         false, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application::SetPlatform(c.platform);
        AppConst::ChannelCode = c.channel;
        SystemInfo::astcSupported = c.astc;
        AppConst::EnableInstallApk = c.enableInstall;
        const auto d = Decide(c.entry);
        EXPECT_EQ(d.resources, c.resources);
        if (c.resources) {
            EXPECT_EQ(d.baseUrl, c.baseUrl);
        } else {
            EXPECT_EQ(d.forceUpdate, c.force);
            EXPECT_EQ(d.install, c.install);
            EXPECT_EQ(d.size, 10);
        }
    }
}

TEST_F(VersionAnswerTest, DecisionStoresSettingsAndRefusesBadValues) {
    const std::string app = AppConst::AppVersion();
    Decide(E({{"version", app},
              {"url", Enc("http://hot")},
              {"clientIp", "1.2.3.4"},
              {"down_type", "2"},
              {"down_merge", "0"}}));
    EXPECT_EQ(AppConst::clientIp, "1.2.3.4");
    EXPECT_EQ(AppConst::UseDownloadType, DownloadType::WebDownload);
    EXPECT_EQ(AppConst::downloadMergeFile, 0);

    const struct {
        const char* name;
        VersionEntry entry;
        const char* error;
    } bad[] = {
        {"bad Base64", E({{"version", app}, {"url", "%%not base64%%"}}), "url"},
        {"url missing", E({{"version", app}}), "url"},
        {"bad down_type", E({{"version", app}, {"url", Enc("http://hot")}, {"down_type", "two"}}),
         "down_type"},
        {"bad size",
         E({{"version", "9"},
            {"force_update", "1"},
            {"size", "big"},
            {"apkurl", Enc("http://apk")}}),
         "size"},
        {"apkurl missing", E({{"version", "9"}, {"force_update", "1"}, {"size", "10"}}), "apkurl"},
        // Addresses from the server are web addresses only.
        {"apkurl a local file",
         E({{"version", "9"}, {"size", "10"}, {"apkurl", Enc("file:///etc/passwd")}}),
         "\"apkurl\" is not an http or https address"},
        {"url a local file", E({{"version", app}, {"url", Enc("file:///data/x")}}),
         "\"url\" is not an http or https address"},
        {"url a plain path", E({{"version", app}, {"url", Enc("/data/x")}}), "\"url\" is not"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        try {
            Decide(c.entry);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
    }
}

// An answer encrypted with another key is named as such, also when its padding holds by chance
// (about one in 256 texts): hundreds of addresses, each encrypted with the other key.
TEST_F(VersionAnswerTest, AnotherKeysAnswerIsNamedAsSuchEveryTime) {
    const std::string app = AppConst::AppVersion();
    int named = 0, tried = 0;
    for (int port = 20000; port < 21000; ++port, ++tried) {
        DESEncrypt::KEY = "0therKey";
        const std::string url = Enc("http://127.0.0.1:" + std::to_string(port) + "/hot/current");
        DESEncrypt::KEY = kKey;
        try {
            Decide(E({{"version", app}, {"url", url}}));
        } catch (const Error& e) {
            if (std::string(e.what()).find("not encrypted with this game's key") !=
                std::string::npos)
                ++named;
        }
    }
    EXPECT_EQ(named, tried);
}

}  // namespace
}  // namespace reef::test
