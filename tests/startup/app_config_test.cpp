/*
 * Feeds configuration text to AppMain::InitConfig and checks what ends up in the static AppConst
 * fields. The order under test is to take the file's string values, compose UpdateUrl from WebIp
 * and WebPort, then apply the override stored in CryptoPrefs. A missing or mistyped key in the
 * file is logged and keeps its default. Text that cannot be parsed throws when it is the file's,
 * but is just logged when it is the override's. AppConst outlives a call, so the loops that look
 * for defaults reset it first.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/base/error.h"
#include "startup/app_main.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

using nlohmann::json;

// A list of pairs that each start with a string becomes a JSON object. nlohmann::json keeps its
// keys sorted, so dump writes them in that order and not as listed here. Channel, GamePort and
// WebPort differ from their defaults, so an applied value can be told from a kept one.
json FullConfig() {
    return {{"Channel", "Ch"},
            {"UpdateChannel", "UCh"},
            {"ChannelCode", "GFPC0001"},
            {"LuaBundleMode", "true"},
            {"UpdateMode", "True"},
            {"UpdateCheck", "false"},
            {"UpdateUrl", "/update"},
            {"CheckStopServerUrl", "http://stop/"},
            {"GM", "false"},
            {"Visitor", "true"},
            {"Environment", "QA"},
            {"VersionFlag", "Flag"},
            {"ExcuteEnvironment", "Ex"},
            {"isReleaseEnvironment", "true"},
            {"GameIp", "10.0.0.1"},
            {"GamePort", "9000"},
            {"WebIp", "web.host"},
            {"WebPort", "8080"}};
}

using ConfigTest = StartupTest;

TEST_F(ConfigTest, AssignsKeysWithCaseSensitiveBooleansAndComposesTheUrl) {
    AppMain::InitConfig(FullConfig().dump());
    EXPECT_EQ(AppConst::Channel, "Ch");
    EXPECT_EQ(AppConst::UpdateChannel, "UCh");
    EXPECT_TRUE(AppConst::LuaBundleMode);
    EXPECT_FALSE(AppConst::UpdateMode);  // "True" is not "true"
    EXPECT_FALSE(AppConst::GM);
    EXPECT_TRUE(AppConst::isReleaseEnvironment);
    EXPECT_EQ(AppConst::UpdateUrl, "http://web.host:8080/update");
    // This URL is taken as it stands, though host and port are set.
    EXPECT_EQ(AppConst::CheckStopServerUrl, "http://stop/");
    EXPECT_EQ(AppConst::AppVersion(), "1.1.20.0318_Flag");
    // Optional keys that are absent keep their defaults.
    EXPECT_TRUE(AppConst::isDotBeforeLogin);
    EXPECT_EQ(AppConst::ReferenceChannel, "default");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ConfigTest, UrlCompositionNeedsBothHostAndPort) {
    struct Case {
        const char* ip;
        const char* port;
        const char* url;
    };
    for (const Case& c : {Case{"", "8080", "http://full/url"}, Case{"h", "", "http://full/url"},
                          Case{"h", "1", "http://h:1http://full/url"}}) {
        auto cfg = FullConfig();
        cfg["WebIp"] = c.ip;
        cfg["WebPort"] = c.port;
        cfg["UpdateUrl"] = "http://full/url";
        AppMain::InitConfig(cfg.dump());
        EXPECT_EQ(AppConst::UpdateUrl, c.url) << c.ip << ":" << c.port;
    }
}

TEST_F(ConfigTest, OverrideRunsAfterCompositionAndHonoursOnlyItsKeys) {
    CryptoPrefs::SetString("tormik_nerla_evn_key",
                           R"({"UpdateUrl":"http://override/u","WebIp":"other","GM":"true",)"
                           R"("Channel":"ignored","GamePort":"7000"})");
    AppMain::InitConfig(FullConfig().dump());
    EXPECT_EQ(AppConst::UpdateUrl, "http://override/u");  // verbatim, not composed
    EXPECT_EQ(AppConst::WebIp, "other");
    EXPECT_TRUE(AppConst::GM);
    EXPECT_EQ(AppConst::GamePort, "7000");
    // Channel is not a key the override may set, so the file's value stands.
    EXPECT_EQ(AppConst::Channel, "Ch");

    CryptoPrefs::SetString("tormik_nerla_evn_key", R"({"WebPort":"1"})");
    AppMain::InitConfig(FullConfig().dump());
    EXPECT_EQ(AppConst::UpdateUrl,
              "http://web.host:8080/update");  // a later WebPort changes nothing
}

TEST_F(ConfigTest, MalformedOverrideIsLoggedAndTheFileStands) {
    // In the second text the number is too large to parse. The override is parsed as a whole
    // before it is applied, so even the valid "PROD" in front of that number has no effect.
    for (const char* stored : {"{not json", R"({"Environment": "PROD", "n": 1e99999})"}) {
        logged.Clear();
        CryptoPrefs::SetString("tormik_nerla_evn_key", stored);
        AppMain::InitConfig(FullConfig().dump());
        EXPECT_EQ(AppConst::Environment, "QA") << stored;
        EXPECT_EQ(Errors().size(), 1u) << stored;
    }
}

TEST_F(ConfigTest, OverrideValuesThatAreNotStringsAreReportedAndTheFileStands) {
    CryptoPrefs::SetString("tormik_nerla_evn_key",
                           R"({"UpdateUrl":null,"GM":true,"WebPort":"1","Environment":"PROD"})");
    AppMain::InitConfig(FullConfig().dump());
    EXPECT_EQ(AppConst::UpdateUrl, "http://web.host:8080/update");
    EXPECT_FALSE(AppConst::GM);
    EXPECT_EQ(AppConst::WebPort, "1");  // the string values still apply
    // One entry for each value that is not a string, with GM first although UpdateUrl comes first
    // in the text.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "AppMain.ReplaceConfig err 'GM': Instance of JsonData doesn't hold a "
                            "string",
                            "AppMain.ReplaceConfig err 'UpdateUrl': Instance of JsonData doesn't "
                            "hold a string"}));
    // The override's "PROD" reaches the log's own flag.
    EXPECT_TRUE(LOG::IsSilent());
}

TEST_F(ConfigTest, EachMissingKeyKeepsItsDefaultAndTheRestApply) {
    const json full = FullConfig();
    for (auto it = full.begin(); it != full.end(); ++it) {
        const std::string key = it.key();
        // AppConst is static: without the reset a missing key would show the value from the
        // previous pass instead of its default.
        AppConst::ResetToDefaults();
        logged.Clear();
        auto cfg = full;
        cfg.erase(key);
        AppMain::InitConfig(cfg.dump());
        const auto errors = Errors();
        // UpdateChannel is the one key of FullConfig whose absence is not reported.
        if (key == "UpdateChannel") {  // optional: absent is fine
            EXPECT_TRUE(errors.empty()) << key;
        } else {
            ASSERT_EQ(errors.size(), 1u) << key;
            EXPECT_EQ(errors[0],
                      "config.txt: the key \"" + key + "\" is missing; it keeps its default");
        }
        // Every other key still applies: the last ones of the file included.
        EXPECT_EQ(AppConst::WebPort, key == "WebPort" ? "36782" : "8080") << key;
        EXPECT_EQ(AppConst::Channel, key == "Channel" ? "Default" : "Ch") << key;
        EXPECT_EQ(AppConst::GamePort, key == "GamePort" ? "18888" : "9000") << key;
    }
    // Without "GamePort" the default stays and the URL is still composed.
    AppConst::ResetToDefaults();
    auto cfg = FullConfig();
    cfg.erase("GamePort");
    AppMain::InitConfig(cfg.dump());
    EXPECT_EQ(AppConst::GamePort, "18888");
    EXPECT_EQ(AppConst::UpdateUrl, "http://web.host:8080/update");
}

TEST_F(ConfigTest, MistypedKeysKeepTheirDefaultsAndMalformedTextThrows) {
    struct Case {
        const char* key;
        json value;
        const char* kind;
    };
    // The kind is the wording the log uses for the JSON type. Version is not in FullConfig, and
    // leaving it out is no error, but giving it as null is reported like the other rows.
    for (const Case& c :
         {Case{"UpdateMode", true, "a boolean"}, Case{"GamePort", 9000, "a number"},
          Case{"Version", nullptr, "null"}, Case{"WebIp", json::array(), "an array"}}) {
        AppConst::ResetToDefaults();
        logged.Clear();
        auto cfg = FullConfig();
        cfg[c.key] = c.value;
        AppMain::InitConfig(cfg.dump());
        EXPECT_EQ(Errors(), std::vector<std::string>{std::string("config.txt: the key \"") + c.key +
                                                     "\" holds " + c.kind +
                                                     ", not a string; it keeps its default"});
        EXPECT_EQ(AppConst::ChannelCode, "GFPC0001");
        EXPECT_EQ(AppConst::WebPort, "8080");  // keys after it still apply
    }
    EXPECT_EQ(AppConst::WebIp, "http://127.0.0.1");  // the last case kept its default
    EXPECT_THROW(AppMain::InitConfig(""), Error);
    // A root that is not an object and an out-of-range number raise Error here, while the same
    // number in the override is just logged.
    EXPECT_THROW(AppMain::InitConfig("[1,2]"), Error);
    EXPECT_THROW(AppMain::InitConfig(R"({"Channel": "Ch", "n": 1e99999})"), Error);
}

}  // namespace
}  // namespace reef::test
