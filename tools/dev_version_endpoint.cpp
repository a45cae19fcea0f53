#include "tools/dev_version_endpoint.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "crypto/base64.h"
#include "crypto/des_encrypt.h"
#include "crypto/openssl_cipher.h"

namespace reef {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = Hex(s[i + 1]), lo = Hex(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> FormValue(const std::string& body, const std::string& name) {
    std::size_t pos = 0;
    while (pos <= body.size()) {
        auto end = body.find('&', pos);
        if (end == std::string::npos) end = body.size();
        const std::string_view field(body.data() + pos, end - pos);
        const auto eq = field.find('=');
        if (eq != std::string_view::npos) {
            auto key = Decode(field.substr(0, eq));
            if (key && *key == name) return Decode(field.substr(eq + 1));
        }
        pos = end + 1;
    }
    return std::nullopt;
}

DevUpdateHandler MakeVersionEndpoint(const VersionEndpointOptions& o) {
    const std::string url = DESEncrypt::encrypt(o.hotUrl);  // checks the key
    const std::string apk = o.apkUrl.empty() ? std::string() : DESEncrypt::encrypt(o.apkUrl);
    // DESEncrypt::encrypt with this key, away from the main thread.
    const auto encrypt = [key = DESEncrypt::KEY](const std::string& text) {
        return Base64Encode(
            BlockEncrypt(BlockCipher::kDesCbc, key, key, text, "DESEncrypt.encrypt"));
    };
    return [url, apk, o, encrypt](const DevUpdateRequest& request) {
        DevUpdateResponse response;
        response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        const auto cmd = FormValue(request.body, "cmd");
        const auto version = FormValue(request.body, "version");
        if (request.method != "POST" || cmd != "version" || !version) {
            response.body = R"({"error_code":1,"version":[]})";
            return response;
        }
        nlohmann::json entry = {{"version", o.appVersion.empty() ? *version : o.appVersion},
                                {"url", o.hotUrlNow ? encrypt(o.hotUrlNow()) : url},
                                {"force_update", o.force ? 1 : 0}};
        if (o.downType != 0) entry["down_type"] = o.downType;
        if (!apk.empty()) {
            entry["apkurl"] = apk;
            entry["size"] = std::to_string(o.size);
        }
        response.body = nlohmann::json{{"error_code", 0}, {"version", {entry}}}.dump();
        return response;
    };
}

}  // namespace reef
