// Scripts' view of the native bridge and the social network.
#include "platform/lua_bridge.h"

#include <string>

#include "binding/script_ref.h"
#include "engine/core/game_object.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "platform/facebook_util.h"
#include "platform/native_bridge.h"

namespace reef {

namespace {

using Callback = std::optional<ScriptFunction>;

// Describes NativeBridge to Lua. The strings are the names scripts use, so changing one breaks
// scripts, while a C++ member can be renamed as long as its string stays. Besides the requests,
// the list includes the On... handlers, so a script can call them directly, for example to play
// out a login or payment answer by hand.
void BindNativeBridge(lua_State* L) {
    // Gives scripts names for the login kinds, so they need not pass bare numbers.
    lua::Enum<WebLoginType>(L, "WebLoginType",
                            {{"QQ", WebLoginType::QQ}, {"Wechat", WebLoginType::Wechat}});
    using B = NativeBridge;
    // Most properties have a getter lambda that returns a copy, so a script sees the value at the
    // time of reading and cannot change the bridge through it. installCallBack also has a setter.
    // As its member is an optional, the getter turns an unset one into an empty ScriptFunction.
    lua::Class<B>(L, "NativeBridge")
        .Base<Component>()
        .StaticProperty("Instance", [] { return B::Instance(); })
        .Method("Login", &B::Login)
        .Method("Logout", &B::Logout)
        .Method("Customer", &B::Customer)
        .Method("BindPhone", &B::BindPhone)
        .Method("Pay", &B::Pay)
        .Method("Share", &B::Share)
        .Method("InstallAPK", &B::InstallAPK)
        .Method("UploadUserInfo", &B::UploadUserInfo)
        .Method("NativeCallNoArgs", &B::NativeCallNoArgs)
        .Method("NativeCallArgs1", &B::NativeCallArgs1)
        .Method("GetInstallSource", &B::GetInstallSource)
        .Method("CopyTextToClipboard", &B::CopyTextToClipboard)
        .Method("UpdatePhoto", &B::UpdatePhoto)
        .Method("GooglePlayInstallReferrer", &B::GooglePlayInstallReferrer)
        .Method("GetDeviceId", &B::GetDeviceId)
        .Method("GetIMEI", &B::GetIMEI)
        .Method("GetMEID", &B::GetMEID)
        .Method("GetIpList", &B::GetIpList)
        .Method("InitSDK", &B::InitSDK)
        .Method("ShowBrowserUI", &B::ShowBrowserUI)
        .Method("HideBrowserUI", &B::HideBrowserUI)
        .Method("GetAccessToken", &B::GetAccessToken)
        .Method("InitAPPLovin", &B::InitAPPLovin)
        .Method("InitializeInterstitialAds", &B::InitializeInterstitialAds)
        .Method("PlayAd", &B::PlayAd)
        .Method("ShowRewardedAd", &B::ShowRewardedAd)
        .Method("OnLoginCallback", &B::OnLoginCallback)
        .Method("OnPayCallBack", &B::OnPayCallBack)
        .Method("OnShareCallBack", &B::OnShareCallBack)
        .Method("OnExitCallBack", &B::OnExitCallBack)
        .Method("OnInstallReferrer", &B::OnInstallReferrer)
        .Property("dependencyStatus", [](const B& b) { return b.dependencyStatus; })
        .Property("firebaseInitialized", [](const B& b) { return b.firebaseInitialized; })
        .Property("currType", [](const B& b) { return b.currType; })
        .Property("loginJson", &B::loginJson)
        .Property("retryAttempt", [](const B& b) { return b.retryAttempt; })
        .Property("rewardedRetryAttempt", [](const B& b) { return b.rewardedRetryAttempt; })
        .Property("currentPlacement", [](const B& b) { return b.currentPlacement; })
        .Property(
            "installCallBack",
            [](const B& b) { return b.installCallBack.value_or(ScriptFunction{}); },
            [](B& b, Callback fn) { b.installCallBack = std::move(fn); });
}

// Binds the social calls as static functions, so scripts need no instance. Their callbacks are
// std::optional<ScriptFunction>, and an empty one is skipped when the answer arrives.
void BindFacebookUtil(lua_State* L) {
    using F = FacebookUtil;
    // appLinkUrl can be written as well as read: a link set by a script becomes the default for
    // FBInvite until the next app link answer overwrites it.
    lua::Class<F>(L, "FacebookUtil")
        .StaticProperty(
            "appLinkUrl", [] { return F::appLinkUrl; },
            [](const std::string& url) { F::appLinkUrl = url; })
        .Static("Init", &F::Init)
        .Static("FBLogin", &F::FBLogin)
        .Static("FBLogout", &F::FBLogout)
        .Static("FBShareLink", &F::FBShareLink)
        .Static("GetMyInfo", &F::GetMyInfo)
        .Static("GetFBFriendInGame", &F::GetFBFriendInGame)
        .Static("GetFBFriendInvitable", &F::GetFBFriendInvitable)
        .Static("FBInvite", &F::FBInvite)
        .Static("FBGetAPPLinkUrl", &F::FBGetAPPLinkUrl);
}

}  // namespace

// Hands over the two binder functions without running them. Each needs a lua_State, which does not
// exist in this function, so the classes become visible to scripts only once the binders are run
// on one.
void RegisterBridgeBindings() {
    // The bridge and the social network are added under separate names, which keeps them two
    // independent entries.
    lua::Bindings::Add("bridge", &BindNativeBridge);
    lua::Bindings::Add("social", &BindFacebookUtil);
}

}  // namespace reef
