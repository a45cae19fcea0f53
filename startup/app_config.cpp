// Parsing of "/config.txt" and of the stored environment override.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/app_const.h"
#include "crypto/crypto_prefs.h"
#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "log/log.h"
#include "startup/app_main.h"

namespace reef {

namespace {
using nlohmann::json;

// Wording for the error messages, article included, so that they read "holds a number, not a
// string". Integers and floating-point numbers share one wording.
const char* JsonTypeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        default: return v.is_number() ? "a number" : "a value";
    }
}

// Each key is read on its own: a key that is missing, or holds anything but a JSON string, is
// logged once naming the file and the key and keeps its default; the others still apply.
// Booleans are the exact string "true".
struct Reader {
    // Both members are references, so a Reader must not outlive the document and the source name
    // it was made with.
    const json& doc;
    const std::string& source;

    // Returns a pointer into doc, or null when the caller must leave its setting alone. Passing
    // false for required only silences the report of a missing key; a value of the wrong type is
    // logged for optional keys too.
    const std::string* At(const char* key, bool required) const {
        auto it = doc.find(key);
        if (it == doc.end()) {
            if (required)
                LOG::Error(source + ": the key \"" + key + "\" is missing; it keeps its default");
            return nullptr;
        }
        if (!it->is_string()) {
            LOG::Error(source + ": the key \"" + key + "\" holds " + JsonTypeName(*it) +
                       ", not a string; it keeps its default");
            return nullptr;
        }
        return it->get_ptr<const std::string*>();
    }
    // An empty string in the file is a value like any other and overwrites the default.
    void Str(const char* key, std::string& out, bool required = true) const {
        if (auto* v = At(key, required)) out = *v;
    }
    // A string other than "true" gives false, so "True" and "1" both switch the setting off. A
    // bare JSON true is not a string and leaves the default.
    void Bool(const char* key, bool& out, bool required = true) const {
        if (auto* v = At(key, required)) out = *v == "true";
    }
    void OptStr(const char* key, std::string& out) const { Str(key, out, false); }
    void OptBool(const char* key, bool& out) const { Bool(key, out, false); }
};
}  // namespace

// Both throws below come before the first write to the settings, so a rejected text leaves them as
// they were.
void AppMain::InitConfig(const std::string& content, const std::string& source) {
    // The log's flags follow "Environment" however the file reads.
    struct PushLogFlagsOnExit {
        // Runs on every way out, a throw included, and after ReplaceConfig, so an overridden
        // Environment is already in place.
        ~PushLogFlagsOnExit() { AppConst::PushLogFlags(); }
    } pushLogFlags;
    LOG::Log("content-------------------" + content);
    json doc;
    try {
        doc = ParseJson(content);
    } catch (const json::exception& e) {
        // Rethrown as Error with the source named; LoadConfig catches it and keeps the message in
        // configError_.
        throw Error(source + " is not valid JSON: " + e.what());
    }
    if (!doc.is_object()) throw Error(source + " must hold one JSON object");

    Reader r{doc, source};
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

    // Comes last so that stored values win over the file. The prefix is already applied by now, so
    // a stored UpdateUrl is used whole, and a stored WebIp or WebPort does not alter UpdateUrl.
    ReplaceConfig();
}

void AppMain::ReplaceConfig() {
    // With nothing stored, the default "{}" parses to an empty object and no setting changes.
    const std::string stored = CryptoPrefs::GetString("tormik_nerla_evn_key", "{}");
    json doc;
    try {
        doc = ParseJson(stored);
    } catch (const json::exception& e) {
        // Logged, not thrown, so the settings read from the file stay in force and start-up goes
        // on.
        LOG::Error(e.what());
        return;
    }
    if (!doc.is_object()) return;

    // A value that is not a string is reported as the file's are, and the setting keeps its
    // value.
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = doc.find(key);
        // A missing key is not logged here: an override may hold just the settings it changes.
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
    // Just these ten settings can be overridden; other keys in the stored object are ignored
    // without a message.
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
    // Needed when ReplaceConfig is called on its own; inside InitConfig the exit guard pushes the
    // flags once more.
    AppConst::PushLogFlags();
}

}  // namespace reef
