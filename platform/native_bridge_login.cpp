// The web-login exchange: an authorisation code for an access token, then the user's ids. The
// addresses carry the app secret and the token, so neither they nor the answers are logged.
#include <cctype>
#include <exception>
#include <memory>
#include <utility>

#include "core/settings.h"
#include "engine/assets/scene_manager.h"
#include "engine/base/json_limits.h"
#include "engine/io/web_request.h"
#include "log/log.h"
#include "platform/native_bridge_login.h"

namespace reef {

namespace {

using nlohmann::json;

std::string QueryValue(std::string_view s) {
    return WebRequest::EscapeURL(s);
}

int LoginTimeoutSeconds() {
    const auto text = Settings::Find(NativeBridge::kLoginTimeout);
    if (!text) return 10;
    try {
        const int s = std::stoi(*text);
        if (s > 0) return s;
    } catch (const std::exception&) {
    }
    LOG::Error(std::string("NativeBridge: the setting ") + NativeBridge::kLoginTimeout +
               " is not a whole number of seconds above 0; using 10");
    return 10;
}

// One step of the exchange: the answer as a JSON object, or nullopt after one logged error
// (the step's name, never its address).
struct Step {
    const char* name;
    std::shared_ptr<WebRequest> request;
    std::shared_ptr<WebRequestAsyncOperation> op;

    Step(const char* stepName, const std::string& url) : name(stepName) {
        LOG::Log(std::string("NativeBridge.GetAccessToken: requesting the ") + name);
        try {
            request = WebRequest::Get(url);
            request->timeout = LoginTimeoutSeconds();
            op = request->SendWebRequest();
        } catch (const std::exception& e) {
            LOG::Error(std::string("NativeBridge.GetAccessToken: the ") + name +
                       " request cannot be sent: " + e.what());
            request.reset();
        }
    }
    bool done() const { return !request || op->isDone(); }
    std::optional<json> Answer() const {
        if (!request) return std::nullopt;
        if (request->result() != WebRequestResult::Success) {
            LOG::Error(std::string("NativeBridge.GetAccessToken: the ") + name +
                       " request failed: " + request->error());
            return std::nullopt;
        }
        try {
            json answer = ParseJson(request->text());  // nesting bounded
            if (answer.is_object()) return answer;
        } catch (const json::exception&) {  // a syntax error or a number out of range
        }
        LOG::Error(std::string("NativeBridge.GetAccessToken: the ") + name +
                   " answer is not a JSON object");
        return std::nullopt;
    }
};

std::string JsonText(const json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace

std::optional<std::string> BridgeSetting(const char* key, const char* user) {
    auto value = Settings::Find(key);
    if (!value || value->empty()) {
        LOG::Error(std::string("NativeBridge.") + user + ": the deployment setting " + key +
                   " is not set");
        return std::nullopt;
    }
    return value;
}

std::string NativeBridge::loginJson() const {
    return login_ ? login_->loginJson.dump() : "{}";
}

void NativeBridge::GetAccessToken(const std::string& code) {
    if (SceneManager::activeSceneName() != "main") return;
    StartCoroutine(TokenExchange(code));
}

Routine NativeBridge::TokenExchange(std::string code) {
    const auto api = BridgeSetting(kWechatApi, "GetAccessToken");
    const auto appId = BridgeSetting(kWechatAppId, "GetAccessToken");
    const auto secret = BridgeSetting(kWechatAppSecret, "GetAccessToken");
    if (!api || !appId || !secret) co_return;

    Step token("access token", *api + "/sns/oauth2/access_token?appid=" + QueryValue(*appId) +
                                   "&secret=" + QueryValue(*secret) + "&code=" + QueryValue(code) +
                                   "&grant_type=authorization_code");
    WaitUntil tokenDone([&token] { return token.done(); });
    co_await tokenDone;
    const auto first = token.Answer();
    if (!first || !first->contains("access_token")) co_return;
    auto state = login_;
    state->loginJson["access_token"] = (*first)["access_token"];
    state->loginJson["platform"] = "weixin";
    const std::string openid = first->contains("openid") ? JsonText((*first)["openid"]) : "";

    Step info("user info", *api + "/sns/userinfo?access_token=" +
                               QueryValue(JsonText((*first)["access_token"])) +
                               "&openid=" + QueryValue(openid));
    WaitUntil infoDone([&info] { return info.done(); });
    co_await infoDone;
    const auto second = info.Answer();
    if (!second || !second->contains("unionid")) co_return;
    state->loginJson["unionid"] = (*second)["unionid"];
    if (!second->contains("openid")) co_return;
    state->loginJson["openid"] = (*second)["openid"];
    HideBrowserUI();
    OnLoginCallback(state->loginJson.dump());
}

}  // namespace reef
