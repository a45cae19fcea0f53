// The one component through which scripts reach the phone: calls out to the host activity by
// method name, results back as messages addressed by method name (handed to the scripts'
// "BridgeSDK" module), the analytics and social SDK start, interstitial and rewarded ads that
// keep themselves loaded, and the web-login token exchange. The keys and ids are deployment
// settings (kSettings), never logged.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "platform/ad_sdk.h"

namespace reef {

class GameObject;

enum class WebLoginType : std::int32_t { QQ = 0, Wechat = 1 };

class NativeBridge : public Component {
public:
    std::string TypeName() const override { return "NativeBridge"; }

    // The deployment settings the bridge reads ("NativeBridge.<name>"), and the address of the
    // web-login provider's open platform ("NativeBridge.wechatApi", e.g. "https://host").
    static constexpr const char* kWechatAppId = "NativeBridge.WechatAPPID";
    static constexpr const char* kWechatAppSecret = "NativeBridge.WechatAPPSecret";
    static constexpr const char* kQQAppId = "NativeBridge.QQAPPID";
    static constexpr const char* kQQAppKey = "NativeBridge.QQAPPKey";
    static constexpr const char* kAppLovinKey = "NativeBridge.AppLovinKey";
    static constexpr const char* kInterstitialAdUnitId = "NativeBridge.InterstitialAdUnitId";
    static constexpr const char* kRewardedAdUnitId = "NativeBridge.RewardedAdUnitId";
    static constexpr const char* kWechatApi = "NativeBridge.wechatApi";
    // Seconds a web-login request may take ("NativeBridge.loginTimeout", default 10).
    static constexpr const char* kLoginTimeout = "NativeBridge.loginTimeout";

    // The first bridge made; later ones do not replace it.
    static NativeBridge* Instance();
    // The bridge, made on its own scene object "NativeBridge" (kept across scenes) when there
    // is none.
    static NativeBridge* Ensure();

    // ---- Calls out (all log as the table of the host's docs says) ----
    void Login(const std::string& call);
    void Logout();
    void Customer();
    void BindPhone();
    void Pay(const std::string& call, const std::string& order);
    void Share(const std::string& call, const std::string& para);
    void InstallAPK(const std::string& apkPath);
    void UploadUserInfo(const std::string& userInfo);
    std::string NativeCallNoArgs(const std::string& methed);
    // `arg1` is not passed on: the activity method is called without arguments.
    std::string NativeCallArgs1(const std::string& methed, const std::string& arg1);
    std::string GetInstallSource();
    void CopyTextToClipboard(const std::string& content);
    void UpdatePhoto(const std::string& fileName);
    void GooglePlayInstallReferrer(std::optional<ScriptFunction> callback);
    std::string GetDeviceId();
    std::string GetIMEI(int slotId);
    std::string GetMEID();
    // Every IPv4 address of the name (the host's own name when empty) that is not a loopback
    // one, in resolver order; the name itself appended when resolution fails.
    std::vector<std::string> GetIpList(const std::string& defHostName);
    void InitSDK() {}
    void ShowBrowserUI(int, GameObject*) {}
    void HideBrowserUI();
    // The web-login exchange; only while the scene named "main" is active.
    void GetAccessToken(const std::string& code);

    // ---- Ads ----
    void InitAPPLovin(const std::string& userId);
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    // callback(1) and the ad shown when one is ready, else callback(2).
    void PlayAd(const std::string& placement, std::optional<ScriptFunction> callback);
    void ShowRewardedAd(const std::string& placement, std::optional<ScriptFunction> callback);
    // The delay before the next load after `failures` failures in a row: 2^min(6, failures) s.
    static double ReloadDelay(int failures);

    // ---- Results from the plug-in, by method name ----
    void OnLoginCallback(const std::string& result);
    void OnPayCallBack(const std::string& result);
    void OnShareCallBack(const std::string& result);
    void OnExitCallBack(const std::string& result);
    void OnInstallReferrer(const std::string& result);
    // Routes a message to the method it names; an unknown name is logged.
    void ReceiveMessage(const std::string& method, const std::string& value);

    // ---- State ----
    std::string dependencyStatus = "UnavailableOther";
    bool firebaseInitialized = false;
    WebLoginType currType = WebLoginType::Wechat;
    std::string loginJson() const;  // the web-login result being assembled, as JSON
    std::int32_t retryAttempt = 0;
    std::int32_t rewardedRetryAttempt = 0;
    std::string currentPlacement;
    std::optional<ScriptFunction> installCallBack;
    // The embedded-browser object HideBrowserUI hides (nothing in the host makes one).
    Ref<GameObject> browserObj;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void ResetInstance();  // tests

private:
    struct LoginState;
    Routine Reload(AdKind kind, double delay);
    Routine TokenExchange(std::string code);
    void LoadInterstitial();
    void LoadRewarded();
    std::shared_ptr<LoginState> login_;
};

}  // namespace reef
