// Parsing of "/config.txt" and of the stored environment override.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/app_const.h"
#include "crypto/crypto_prefs.h"
#include "engine/core/error.h"
#include "engine/core/json_limits.h"
#include "log/log.h"
#include "startup/app_main.h"

namespace reef {

namespace {
using nlohmann::json;

// Every value of the file is a JSON string; anything else fails the parse.
std::string StringAt(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end())
        throw Error(std::string("The given key '") + key + "' was not present in the dictionary.");
    if (!it->is_string())
        throw Error(std::string("'") + key + "': Instance of JsonData doesn't hold a string");
    return it->get<std::string>();
}

struct Reader {
    const json& doc;
    void Str(const char* key, std::string& out) const { out = StringAt(doc, key); }
    void Bool(const char* key, bool& out) const { out = StringAt(doc, key) == "true"; }
    void OptStr(const char* key, std::string& out) const {
        if (doc.contains(key)) out = StringAt(doc, key);
    }
    void OptBool(const char* key, bool& out) const {
        if (doc.contains(key)) out = StringAt(doc, key) == "true";
    }
};
}  // namespace

void AppMain::InitConfig(const std::string& content) {
    // The log's flags follow "Environment" however far the file is read.
    struct PushLogFlagsOnExit {
        ~PushLogFlagsOnExit() { AppConst::PushLogFlags(); }
    } pushLogFlags;
    LOG::Log("content-------------------" + content);
    json doc;
    try {
        doc = ParseJson(content);
    } catch (const json::parse_error& e) {
        throw Error(std::string("config.txt is not valid JSON: ") + e.what());
    }
    if (!doc.is_object()) throw Error("config.txt must hold one JSON object");

    Reader r{doc};
    r.Str("Channel", AppConst::Channel);
    r.OptStr("UpdateChannel", AppConst::UpdateChannel);
    r.Str("ChannelCode", AppConst::ChannelCode);
    r.Bool("LuaBundleMode", AppConst::LuaBundleMode);
    r.Bool("UpdateMode", AppConst::UpdateMode);
    r.Bool("UpdateCheck", AppConst::UpdateCheck);
    r.Str("UpdateUrl", AppConst::UpdateUrl);
    r.Str("CheckStopServerUrl", AppConst::CheckStopServerUrl);
    r.Bool("GM", AppConst::GM);
    r.Bool("Visitor", AppConst::Visitor);
    r.Str("Environment", AppConst::Environment);
    r.Str("VersionFlag", AppConst::VersionFlag);
    r.Str("ExcuteEnvironment", AppConst::ExcuteEnvironment);
    r.Bool("isReleaseEnvironment", AppConst::isReleaseEnvironment);
    r.OptBool("EnableInstallApk", AppConst::EnableInstallApk);
    r.OptBool("isDotBeforeLogin", AppConst::isDotBeforeLogin);
    r.OptBool("isGameDotEnable", AppConst::isGameDotEnable);
    r.Str("GameIp", AppConst::GameIp);
    r.Str("GamePort", AppConst::GamePort);
    r.Str("WebIp", AppConst::WebIp);
    r.Str("WebPort", AppConst::WebPort);
    r.OptStr("Version", AppConst::Version);
    r.OptStr("ReferenceChannel", AppConst::ReferenceChannel);

    if (!AppConst::WebIp.empty() && !AppConst::WebPort.empty())
        AppConst::UpdateUrl =
            "http://" + AppConst::WebIp + ":" + AppConst::WebPort + AppConst::UpdateUrl;

    ReplaceConfig();
}

void AppMain::ReplaceConfig() {
    const std::string stored = CryptoPrefs::GetString("tormik_nerla_evn_key", "{}");
    json doc;
    try {
        doc = ParseJson(stored);
    } catch (const json::parse_error& e) {
        LOG::Error(e.what());
        return;
    }
    if (!doc.is_object()) return;

    // A value that is not a string is reported as the file's are, and the setting keeps its
    // value.
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = doc.find(key);
        if (it == doc.end()) return std::nullopt;
        if (it->is_string()) return it->get<std::string>();
        LOG::Error(std::string("AppMain.ReplaceConfig err '") + key +
                   "': Instance of JsonData doesn't hold a string");
        return std::nullopt;
    };
    auto replace = [&](const char* key, std::string& out) {
        if (auto v = value(key)) out = *v;
    };
    auto replaceBool = [&](const char* key, bool& out) {
        if (auto v = value(key)) out = *v == "true";
    };
    replaceBool("GM", AppConst::GM);
    replaceBool("Visitor", AppConst::Visitor);
    replace("Environment", AppConst::Environment);
    replace("VersionFlag", AppConst::VersionFlag);
    replace("UpdateUrl", AppConst::UpdateUrl);
    replace("CheckStopServerUrl", AppConst::CheckStopServerUrl);
    replace("GameIp", AppConst::GameIp);
    replace("GamePort", AppConst::GamePort);
    replace("WebIp", AppConst::WebIp);
    replace("WebPort", AppConst::WebPort);
    AppConst::PushLogFlags();
}

}  // namespace reef
