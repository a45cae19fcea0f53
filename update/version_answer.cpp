#include "update/version_answer.h"

#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/app_const.h"
#include "crypto/des_encrypt.h"
#include "download/url_for_log.h"
#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "engine/base/utf8.h"
#include "engine/core/application.h"
#include "log/log.h"

namespace reef::Version {

namespace {

using nlohmann::json;

// An entry value as text: a string as it is, a number as its JSON text.
std::optional<std::string> EntryText(const json& entry, const char* key) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    throw Error(std::string("\"") + key + "\" is neither a string nor a number");
}

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\f\v");
    return std::string(s.substr(b, e - b + 1));
}

template <class Int>
std::optional<Int> ParseInt(std::string_view text) {
    const std::string t = Trim(text);
    std::string_view v = t;
    if (v.starts_with('+')) v.remove_prefix(1);
    Int out{};
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return out;
}

template <class Int>
Int RequireInt(const std::optional<std::string>& text, const char* key) {
    if (!text) throw Error(std::string("the answer has no \"") + key + "\"");
    if (auto v = ParseInt<Int>(*text)) return *v;
    throw Error(std::string("\"") + key + "\" is not an integer");
}

// Text as the server encrypts it: well-formed UTF-8 without control bytes other than white space.
bool PlainText(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
    return DecodeUtf8(text) == text;
}

std::string Decrypt(const std::optional<std::string>& text, const char* key) {
    if (!text) throw Error(std::string("the answer has no \"") + key + "\"");
    const auto otherKey = [key] {
        return Error(std::string("\"") + key +
                     "\": the version answer is not encrypted with this game's key "
                     "(deployment setting \"" +
                     DESEncrypt::kKeySetting + "\")");
    };
    std::string plain;
    try {
        plain = DESEncrypt::decrypt(*text);
    } catch (const std::exception& e) {
        // Whole blocks that do not decrypt to valid padding: another deployment key.
        if (std::string_view(e.what()).find("bad padding") != std::string_view::npos)
            throw otherKey();
        throw Error(std::string("\"") + key + "\": " + e.what());
    }
    // Another key's padding holds by chance about once in 256 answers; its text is noise.
    if (!PlainText(plain)) throw otherKey();
    return plain;
}

// Addresses from the server are fetched or handed on: only http and https, never local files.
std::string RequireWebAddress(std::string url, const char* key) {
    const std::size_t colon = url.find(':');
    std::string scheme = colon == std::string::npos ? "" : url.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme != "http" && scheme != "https") || url.compare(colon, 3, "://") != 0)
        throw Error(std::string("\"") + key + "\" is not an http or https address (" +
                    UrlForLog(url) + ")");
    return url;
}

}  // namespace

VersionEntry ParseVersionAnswer(std::string_view body) {
    json root;
    try {
        root = ParseJson(body);
    } catch (const json::exception& e) {
        throw Error(std::string("the answer is not JSON: ") + e.what());
    }
    if (!root.is_object() || !root.contains("error_code") || !root.contains("version"))
        throw Error("解析失败");
    const json& code = root["error_code"];
    if (!code.is_number_integer()) throw Error("解析失败: \"error_code\" is not an integer");
    const std::int64_t value = code.is_number_unsigned() ? std::int64_t(code.get<std::uint64_t>())
                                                         : code.get<std::int64_t>();
    LOG::Log("RequestUpdateUrl code {0}", value);
    if (value != 0) throw Error("code " + code.dump());
    const json& list = root["version"];
    if (!list.is_array() || list.empty() || !list[0].is_object())
        throw Error("\"version\" is not an array whose first element is an object");
    const json& e = list[0];
    VersionEntry out;
    auto version = EntryText(e, "version");
    if (!version) throw Error("the entry has no \"version\"");
    out.version = *version;
    out.url = EntryText(e, "url");
    out.hotres_url_low = EntryText(e, "hotres_url_low");
    out.clientIp = EntryText(e, "clientIp");
    out.down_type = EntryText(e, "down_type");
    out.down_merge = EntryText(e, "down_merge");
    out.force_update = EntryText(e, "force_update");
    out.size = EntryText(e, "size");
    out.apkurl = EntryText(e, "apkurl");
    return out;
}

Decision Decide(const VersionEntry& entry) {
    if (entry.clientIp) AppConst::clientIp = *entry.clientIp;
    if (entry.down_type && !entry.down_type->empty())
        AppConst::UseDownloadType =
            DownloadType(RequireInt<std::int32_t>(entry.down_type, "down_type"));
    if (entry.down_merge && !entry.down_merge->empty())
        AppConst::downloadMergeFile = RequireInt<std::int32_t>(entry.down_merge, "down_merge");
    LOG::Log("CheckUpdate version = {0}, appversion = {1}, clientIp = {2}", entry.version,
             AppConst::Version, AppConst::clientIp.value_or(""));

    Decision d;
    const bool windowsKeeps = Application::platform() == RuntimePlatform::WindowsPlayer &&
                              AppConst::ChannelCode.substr(0, 4) != "GFPC";
    if (entry.version == AppConst::AppVersion() || windowsKeeps) {
        d.resources = true;
        d.baseUrl = RequireWebAddress(Decrypt(entry.url, "url"), "url");
        if (Application::platform() == RuntimePlatform::Android) {
            const bool astc = SystemInfo::astcSupported;
            LOG::Log(std::string("support ASTC_RGBA_8x8 : ") + (astc ? "True" : "False"));
            if (!astc && entry.hotres_url_low && !entry.hotres_url_low->empty()) {
                std::string low = Decrypt(entry.hotres_url_low, "hotres_url_low");
                if (!Trim(low).empty())
                    d.baseUrl = RequireWebAddress(std::move(low), "hotres_url_low");
            }
        }
        return d;
    }
    d.resources = false;
    if (entry.force_update)
        if (auto v = ParseInt<std::int64_t>(*entry.force_update)) d.forceUpdate = *v != 0;
    d.size = RequireInt<std::int64_t>(entry.size, "size");
    d.apkurl = RequireWebAddress(Decrypt(entry.apkurl, "apkurl"), "apkurl");
    LOG::Log("apkurl {0}", UrlForLog(d.apkurl));
    d.install = Application::platform() == RuntimePlatform::Android && AppConst::EnableInstallApk;
    return d;
}

}  // namespace reef::Version
