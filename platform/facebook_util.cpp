/*
 * Passes scripts' social network requests to SocialSdk and its answers back to their callbacks,
 * logging along the way. Every script callback goes through CallBack, which skips absent ones and
 * logs exceptions. Profile and friend requests need a logged-in player and otherwise return
 * without an answer. The static appLinkUrl links two operations: FBGetAPPLinkUrl fills it and
 * FBInvite falls back on it.
 */
#include "platform/facebook_util.h"

#include <cctype>
#include <exception>

#include "engine/base/error.h"
#include "log/log.h"
#include "platform/social_sdk.h"

namespace reef {

namespace {

template <class... A>
void CallBack(const char* name, const FacebookUtil::Callback& fn, A&&... args) {
    // Three cases count as no callback: an empty optional, an empty function, and one that reports
    // itself closed.
    if (!fn || !*fn || fn->closed()) return;
    // The exception stops here, so a failing script does not unwind into the SDK code that
    // delivered the answer.
    try {
        fn->Call(std::forward<A>(args)...);
    } catch (const std::exception& e) {
        LOG::Error(std::string("FacebookUtil ") + name + ": " + e.what());
    }
}

void RequireAddress(const char* op, const char* what, const std::string& text) {
    if (!FacebookUtil::IsAbsoluteAddress(text))
        throw Error(std::string("FacebookUtil.") + op + ": " + what + " \"" + text +
                    "\" is not an absolute address");
}

}  // namespace

bool FacebookUtil::IsAbsoluteAddress(const std::string& text) {
    const std::size_t colon = text.find(':');
    // Needs text on both sides of the first colon: "https:" and ":x" fail, while "mailto:a"
    // passes, since no slashes are required.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    // The cast matters: the cctype functions are undefined for negative values, which a plain char
    // can have for bytes above 127.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : text)
        if (std::isspace(c) || c < 0x20) return false;
    return true;
}

void FacebookUtil::Init(Callback callback) {
    SocialSdk::Init(
        [callback] {
            LOG::Log("FB OnInitComplete!");
            LOG::Log("FB.AppId: " + SocialSdk::AppId());
            LOG::Log("FB.GraphApiVersion: " + SocialSdk::GraphApiVersion());
            // Requests the app link before the script's callback runs. The link is stored when
            // GetAppLink answers, so the callback should not count on appLinkUrl being filled.
            FBGetAPPLinkUrl();
            CallBack("Init", callback);
        },
        [](bool shown) { LOG::Log(std::string("FB hides the game: ") + (shown ? "no" : "yes")); });
}

void FacebookUtil::FBLogin(Callback onFBLoginSucced, Callback onFBLoginFaild) {
    SocialSdk::LogInWithReadPermissions(
        {"gaming_profile", "email", "gaming_user_picture"},
        [onFBLoginSucced, onFBLoginFaild](const SocialSdk::LoginResult& r) {
            // The session state picks the branch, not the result record. Success passes the access
            // token to the script; failure passes the cancelled flag and the error text.
            if (SocialSdk::IsLoggedIn()) {
                LOG::Log("FBLoginSucceed");
                if (onFBLoginSucced && *onFBLoginSucced) {
                    CallBack("FBLogin", onFBLoginSucced, SocialSdk::AccessToken());
                    SocialSdk::LogAppEvent("fb_mobile_purchase");
                }
                return;
            }
            LOG::Log("FBLoginFaild " + r.raw);
            CallBack("FBLogin", onFBLoginFaild, r.cancelled, r.error);
        });
}

void FacebookUtil::FBLogout() {
    if (SocialSdk::IsLoggedIn()) SocialSdk::LogOut();
}

void FacebookUtil::FBShareLink(const std::string& uri, const std::string& contentTitle,
                               const std::string& contentDesc, const std::string& picUri,
                               Callback onFBShareLinkSucced, Callback onFBShareLinkFaild) {
    // Both addresses are checked before the SDK is called, so a bad one throws to the caller and
    // neither callback runs.
    RequireAddress("FBShareLink", "the link", uri);
    RequireAddress("FBShareLink", "the picture", picUri);
    SocialSdk::ShareLink(
        uri, contentTitle, contentDesc, picUri,
        [onFBShareLinkSucced, onFBShareLinkFaild](const SocialSdk::ShareResult& r) {
            // A cancelled share and a failed one take the same path; the script tells them apart
            // by the cancelled flag and the error text.
            if (r.cancelled || !r.error.empty()) {
                LOG::Log("ShareLink Faild");
                CallBack("FBShareLink", onFBShareLinkFaild, r.cancelled, r.error);
                return;
            }
            LOG::Log("ShareLink success!");
            CallBack("FBShareLink", onFBShareLinkSucced, r.postId);
        });
}

void FacebookUtil::GetMyInfo(Callback onGotFBMyInfo) {
    // Without a login the callback is not called at all, so a script must not wait for it. With
    // one, it receives the answer as raw text, not parsed.
    if (!SocialSdk::IsLoggedIn()) return;
    SocialSdk::Graph("me?fields=id,name,picture", [onGotFBMyInfo](const std::string& raw) {
        LOG::Log(raw);
        CallBack("GetMyInfo", onGotFBMyInfo, raw);
    });
}

void FacebookUtil::GetFBFriendInGame(Callback onGotFBFriendInGame) {
    LOG::Log("GetFBFriendInGame");
    // As in GetMyInfo, the callback stays silent when nobody is logged in.
    if (!SocialSdk::IsLoggedIn()) return;
    SocialSdk::Graph("me/friends?fields=id,name,picture",
                     [onGotFBFriendInGame](const std::string& raw) {
                         LOG::Log(raw);
                         CallBack("GetFBFriendInGame", onGotFBFriendInGame, raw);
                     });
}

void FacebookUtil::GetFBFriendInvitable() {
    // Takes no callback: the answer goes to the log only.
    if (!SocialSdk::IsLoggedIn()) return;
    SocialSdk::Graph("/me/invitable_friends?fields=id,name,picture",
                     [](const std::string& raw) { LOG::Log("result: " + raw); });
}

void FacebookUtil::FBInvite(const std::string& assignedLink, const std::string& previewImageUrl,
                            Callback) {
    LOG::Log("appLinkUrl: " + appLinkUrl);
    // An empty assignedLink falls back to appLinkUrl. If that is still empty too, the address
    // check below finds no colon and throws.
    const std::string link = assignedLink.empty() ? appLinkUrl : assignedLink;
    LOG::Log("assignedLink: " + link);
    RequireAddress("FBInvite", "the link", link);
    RequireAddress("FBInvite", "the preview image", previewImageUrl);
}

void FacebookUtil::FBGetAPPLinkUrl() {
    SocialSdk::GetAppLink([](const SocialSdk::AppLink& link) {
        LOG::Log(link.raw);
        LOG::Log("Ref: " + link.ref);
        LOG::Log("TargetUrl: " + link.targetUrl);
        LOG::Log("Url: " + link.url);
        // Replaces whatever was there, including a link set by a script.
        appLinkUrl = link.url;
    });
}

}  // namespace reef
