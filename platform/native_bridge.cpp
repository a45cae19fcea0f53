#include "platform/native_bridge.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <exception>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "log/log.h"
#include "platform/analytics_sdk.h"
#include "platform/host_activity.h"
#include "platform/native_bridge_login.h"
#include "platform/social_sdk.h"
#include "util/util.h"

namespace reef {

namespace {

Ref<NativeBridge>& InstanceRef() {
    static Ref<NativeBridge> instance;
    return instance;
}

constexpr const char* kClipboardTools = "com.velto.tools.ClipboardTools";
constexpr const char* kGameTools = "com.velto.tools.GameTools";

}  // namespace

void BridgeScriptCall(const char* function, const std::string& value) {
    try {
        Util::CallMethod("BridgeSDK", function, value);
    } catch (const std::exception& e) {
        LOG::Error(std::string("BridgeSDK.") + function + ": " + e.what());
    }
}

NativeBridge* NativeBridge::Instance() {
    return InstanceRef().get();
}

NativeBridge* NativeBridge::Ensure() {
    if (!InstanceRef()) {
        GameObject* go = GameObject::Create("NativeBridge");
        GameObject::DontDestroyOnLoad(go);
        go->AddComponent<NativeBridge>();
    }
    return Instance();
}

void NativeBridge::ResetInstance() {
    InstanceRef() = nullptr;
}

void NativeBridge::Awake() {
    if (!InstanceRef()) InstanceRef() = this;
    login_ = std::make_shared<LoginState>();
    if (InstanceRef().get() == this) {
        HostActivity::sendMessage = [](const std::string& method, const std::string& value) {
            if (NativeBridge* bridge = Instance()) bridge->ReceiveMessage(method, value);
        };
    }
    if (SocialSdk::IsInitialized())
        SocialSdk::ActivateApp();
    else
        SocialSdk::Init([] { SocialSdk::ActivateApp(); }, nullptr);
}

void NativeBridge::Start() {
    Ref<NativeBridge> self(this);
    AnalyticsSdk::CheckDependencies([self](const std::string& status) {
        if (!self) return;
        self->dependencyStatus = status;
        if (status != "Available") {
            LOG::Error("Could not resolve all Firebase dependencies: " + status);
            return;
        }
        LOG::Log("Enabling data collection.");
        AnalyticsSdk::SetCollectionEnabled(true);
        LOG::Log("Set user properties.");
        AnalyticsSdk::SetUserProperty("sign_up_method", "Google");
        AnalyticsSdk::SetSessionTimeoutMinutes(30);
        self->firebaseInitialized = true;
    });
}

void NativeBridge::OnDestroy() {
    AnalyticsSdk::DisposeDefaultApp();
    installCallBack.reset();
    if (InstanceRef().get() == this) {
        InstanceRef() = nullptr;
        HostActivity::sendMessage = nullptr;
    }
}

// ---- Calls out ----

void NativeBridge::Login(const std::string& call) {
    LOG::Log("call " + call);
    HostActivity::Call(call);
}

void NativeBridge::Logout() {
    LOG::Log("logout");
}

void NativeBridge::Customer() {
    LOG::Log("Customer");
    HostActivity::Call("OnCustomer");
}

void NativeBridge::BindPhone() {
    LOG::Log("BindPhone");
    HostActivity::Call("bindPhone");
}

void NativeBridge::Pay(const std::string& call, const std::string& order) {
    LOG::Log("order " + call + order);
    HostActivity::Call(call, {order});
}

void NativeBridge::Share(const std::string& call, const std::string& para) {
    LOG::Log("share " + call + para);
    HostActivity::Call(call, {para});
}

void NativeBridge::InstallAPK(const std::string& apkPath) {
    LOG::Log("install apk " + apkPath);
    HostActivity::Call("InstallAPK", {apkPath});
}

void NativeBridge::UploadUserInfo(const std::string& userInfo) {
    LOG::Log("upload user info " + userInfo);
    HostActivity::Call("UploadUserInfo", {userInfo});
}

std::string NativeBridge::NativeCallNoArgs(const std::string& methed) {
    LOG::Log("native call " + methed);
    return HostActivity::Call(methed);
}

std::string NativeBridge::NativeCallArgs1(const std::string& methed, const std::string&) {
    LOG::Log("native call " + methed);
    return HostActivity::Call(methed);
}

std::string NativeBridge::GetInstallSource() {
    return HostActivity::Call("GetInstallSource");
}

void NativeBridge::CopyTextToClipboard(const std::string& content) {
    HostActivity::CallStatic(kClipboardTools, "copyTextToClipboard", {content});
}

void NativeBridge::UpdatePhoto(const std::string& fileName) {
    HostActivity::Call("scanFile", {fileName});
}

void NativeBridge::GooglePlayInstallReferrer(std::optional<ScriptFunction> callback) {
    installCallBack = std::move(callback);
    HostActivity::CallStatic(kGameTools, "googlePlayInstallReferrer");
}

std::string NativeBridge::GetDeviceId() {
    return SystemInfo::deviceUniqueIdentifier;
}

std::string NativeBridge::GetIMEI(int) {
    return SystemInfo::deviceUniqueIdentifier;
}

std::string NativeBridge::GetMEID() {
    return SystemInfo::deviceUniqueIdentifier;
}

std::vector<std::string> NativeBridge::GetIpList(const std::string& defHostName) {
    std::vector<std::string> list;
    std::string name = defHostName;
    if (name.empty()) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0) name = host;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) {
        list.push_back(defHostName);
        return list;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;  // loopback
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
    }
    ::freeaddrinfo(found);
    return list;
}

void NativeBridge::HideBrowserUI() {
    if (browserObj) browserObj->SetActive(false);
}

// ---- Results ----

void NativeBridge::OnLoginCallback(const std::string& result) {
    BridgeScriptCall("LoginCallback", result);
}

void NativeBridge::OnPayCallBack(const std::string& result) {
    BridgeScriptCall("PayCallback", result);
}

void NativeBridge::OnShareCallBack(const std::string& result) {
    BridgeScriptCall("ShareCallback", result);
}

void NativeBridge::OnExitCallBack(const std::string&) {
    Application::Quit();
}

void NativeBridge::OnInstallReferrer(const std::string& result) {
    if (!installCallBack || !*installCallBack || installCallBack->closed()) return;
    try {
        installCallBack->Call(result);
    } catch (const std::exception& e) {
        LOG::Error(std::string("NativeBridge.installCallBack: ") + e.what());
    }
}

void NativeBridge::ReceiveMessage(const std::string& method, const std::string& value) {
    using Handler = void (NativeBridge::*)(const std::string&);
    static const std::pair<const char*, Handler> kMethods[] = {
        {"OnLoginCallback", &NativeBridge::OnLoginCallback},
        {"OnPayCallBack", &NativeBridge::OnPayCallBack},
        {"OnShareCallBack", &NativeBridge::OnShareCallBack},
        {"OnExitCallBack", &NativeBridge::OnExitCallBack},
        {"OnInstallReferrer", &NativeBridge::OnInstallReferrer},
    };
    for (const auto& [name, handler] : kMethods)
        if (method == name) return (this->*handler)(value);
    LOG::Error("NativeBridge: a result names the unknown method \"" + method + "\"");
}

}  // namespace reef
