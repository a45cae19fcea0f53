// The social network for scripts: SDK start, login with read permissions, logout, link
// sharing, the player's profile and friends, and the app link the game was opened with. Each
// operation is a thin call into SocialSdk; answers reach the scripts' callbacks (any may be
// absent), a script error in one is logged.
#pragma once
#include <optional>
#include <string>

#include "binding/script_ref.h"

namespace reef {

class FacebookUtil {
public:
    using Callback = std::optional<ScriptFunction>;

    static inline std::string appLinkUrl;

    static void Init(Callback callback);
    static void FBLogin(Callback onFBLoginSucced, Callback onFBLoginFaild);
    static void FBLogout();
    // Throws reef::Error when `uri` or `picUri` is not an absolute address.
    static void FBShareLink(const std::string& uri, const std::string& contentTitle,
                            const std::string& contentDesc, const std::string& picUri,
                            Callback onFBShareLinkSucced, Callback onFBShareLinkFaild);
    static void GetMyInfo(Callback onGotFBMyInfo);
    static void GetFBFriendInGame(Callback onGotFBFriendInGame);
    static void GetFBFriendInvitable();
    // Sends nothing; the callback is never called. Throws reef::Error for an address that is
    // not absolute.
    static void FBInvite(const std::string& assignedLink, const std::string& previewImageUrl,
                         Callback onFBInvitedSucceed);
    static void FBGetAPPLinkUrl();

    // True for "<scheme>:<rest>" with a scheme of a letter then letters, digits, "+", "-", "."
    // and no blanks.
    static bool IsAbsoluteAddress(const std::string& text);
};

}  // namespace reef
