// The advertising SDK (interstitial and rewarded ads) as the native bridge uses it. On the
// desktop a stand-in: loads and shows finish on a later frame with the outcomes a test (or the
// --sdk file) scripted; without a script every load succeeds and every ad is closed.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace reef {

enum class AdKind { Interstitial, Rewarded };

class AdSdk {
public:
    struct Events {
        std::function<void()> loaded;
        std::function<void(int errorCode)> loadFailed;
        std::function<void(int errorCode)> displayFailed;
        std::function<void()> displayed;
        std::function<void()> clicked;
        std::function<void(const std::string& placement)> hidden;
        std::function<void()> rewardReceived;
        std::function<void()> revenuePaid;
    };
    // How the stand-in ends a shown ad.
    enum class ShowOutcome { Closed, Rewarded, DisplayFailed };

    static bool IsInitialized();
    // Initialises on a later frame, then runs onInitialized.
    static void Initialize(std::function<void()> onInitialized);
    static void SetSdkKey(const std::string& key);
    static void SetUserId(const std::string& userId);
    static void SetVerboseLogging(bool on);

    static Events& events(AdKind kind);
    static void Load(AdKind kind, const std::string& unitId);
    static bool IsReady(AdKind kind, const std::string& unitId);
    static void Show(AdKind kind, const std::string& unitId, const std::string& placement);

    // Scripting: the outcome of the next loads (0 loaded, else the error code), in order.
    static void QueueLoadOutcomes(AdKind kind, std::vector<int> codes);
    static void SetShowOutcome(AdKind kind, ShowOutcome outcome, int errorCode = 0);
    // Records: load requests and shown placements so far.
    static int loadCount(AdKind kind);
    static const std::vector<std::string>& shown(AdKind kind);
    static const std::string& userId();
    static bool hasSdkKey();
    static void Reset();
};

}  // namespace reef
