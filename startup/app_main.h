#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace reef {

// Seams for services that later layers provide. Empty hooks mean "not present": the start-up
// goes on without them.
struct StartupHooks {
    // The pre-login analytics event; start-up continues when the routine ends. Used only when
    // AppConst::isGameDotEnable and AppConst::isDotBeforeLogin are both true.
    static inline std::function<Routine()> preLoginAnalytics;
    // App activation report to the social SDK when the application comes back to the foreground.
    static inline std::function<void()> activateApp;
};

// The first component that runs: reads "/config.txt" into AppConst, applies the stored
// override and ensures the scene objects everything else hangs on.
class AppMain : public Component {
public:
    std::string TypeName() const override { return "AppMain"; }

    static AppMain* Instance() { return instance_; }

    // Scene objects to ensure at start, in this order.
    std::vector<std::string> objNames{"GameManager", "EventSystem"};

    // Parses a configuration text into AppConst, then applies the stored override. A key that
    // is missing or not a string is logged naming `source` and the key and keeps its default;
    // the other keys still apply. Throws reef::Error when the text is not one JSON object.
    static void InitConfig(const std::string& content, const std::string& source = "config.txt");
    // Applies the override stored under the encrypted preference "tormik_nerla_evn_key".
    static void ReplaceConfig();
    // Instantiates "Prefabs/<name>" for each name in objNames that has no active scene object.
    void CheckInit();

    // True once the configuration routine has finished (whatever its outcome).
    bool configDone() const { return configDone_; }
    // False when "/config.txt" could not be read or is not a JSON object; the boot then runs
    // the packaged files on the defaults, without the update.
    bool configRead() const { return configRead_; }
    // Why the configuration could not be read or parsed ("" when it was).
    const std::string& configError() const { return configError_; }

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    Routine LoadConfig();
    static inline AppMain* instance_ = nullptr;
    bool configDone_ = false;
    bool configRead_ = false;
    std::string configError_;
};

}  // namespace reef
