// The social network's SDK as FacebookUtil and the native bridge use it. On the desktop a
// stand-in: every answer comes on a later frame, as a test (or the --sdk file) scripted it.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace reef {

class SocialSdk {
public:
    struct LoginResult {
        bool loggedIn = false;
        bool cancelled = false;
        std::string error;
        std::string raw;  // the SDK's raw answer
    };
    struct ShareResult {
        bool cancelled = false;
        std::string error;
        std::string postId;
    };
    struct AppLink {
        std::string raw, ref, targetUrl, url;
    };

    static bool IsInitialized();
    static void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity);
    static void ActivateApp();
    static std::string AppId();  // the deployment setting "Facebook.appId"
    static std::string GraphApiVersion();

    static bool IsLoggedIn();
    static std::string AccessToken();
    static void LogInWithReadPermissions(std::vector<std::string> permissions,
                                         std::function<void(const LoginResult&)> done);
    static void LogOut();
    static void ShareLink(const std::string& uri, const std::string& title,
                          const std::string& description, const std::string& picture,
                          std::function<void(const ShareResult&)> done);
    static void Graph(const std::string& query, std::function<void(const std::string&)> done);
    static void GetAppLink(std::function<void(const AppLink&)> done);
    static void LogAppEvent(const std::string& name);

    // Scripting.
    static void SetLogin(LoginResult result, std::string token);
    static void SetShare(ShareResult result);
    static void SetGraphAnswer(const std::string& query, std::string raw);
    static void SetAppLink(AppLink link);
    // Records.
    static int activations();
    static const std::vector<std::string>& appEvents();
    static const std::vector<std::string>& permissionsAsked();
    static const std::vector<std::string>& graphQueries();
    static void Reset();
};

}  // namespace reef
