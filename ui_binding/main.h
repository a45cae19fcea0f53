#pragma once
#include <string>
#include <utility>

#include "engine/core/component.h"
#include "util/util.h"

namespace reef {

// The first scene's component: records the device class, switches multi-touch off, starts the
// manager framework and forwards the application events to the scripts. Its object must start
// after the "GameManager" scene object exists, because the start-up adds the managers to it;
// until then it waits.
class Main : public Component {
public:
    std::string TypeName() const override { return "Main"; }

    // The device class of a model name (UTF-8): (XIAOMI, ANDROID) for a model of at least 10
    // characters (UTF-16 code units) containing "Xiaomi" (case-sensitive), else (OTHERS,
    // ANDROID).
    static std::pair<Util::DEVICE_NAME, Util::DEVICE_TYPE> Classify(const std::string& model);

    // Stores the device class of SystemInfo::deviceModel (Util::SetDeviceInformation) and turns
    // multi-touch off.
    void Awake() override;
    // Starts the manager framework (AppFacade::StartUp), at once when the "GameManager" object
    // exists, otherwise in the first frame in which it does.
    void Start() override;
    // Each frame the back key (Escape) is held: "Game"."CheckApplicationQuit"().
    void Update() override;
    // "Game.OnApplicationPause"(paused) / "Game.OnApplicationFocus"(focused), looked up each
    // time and called when they exist.
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
};

}  // namespace reef
