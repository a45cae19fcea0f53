#pragma once
#include <string>

#include "engine/component.h"

namespace reef {

// The first scene's component that starts the manager framework. Its object must start after
// the "GameManager" scene object exists, because the start-up adds the managers to it.
class Main : public Component {
public:
    std::string TypeName() const override { return "Main"; }

    // Device classification and switching multi-touch off come here with the script host's
    // service library (Util.SetDeviceInformation).
    void Awake() override {}

    // Starts the manager framework (AppFacade::StartUp), at once when the "GameManager" object
    // exists, otherwise in the first frame in which it does.
    void Start() override;

    // With the script host: Update calls "Game"."CheckApplicationQuit" each frame the back key
    // is held, and OnApplicationPause / OnApplicationFocus call "Game.OnApplicationPause" /
    // "Game.OnApplicationFocus" with the flag when those functions exist.
};

}  // namespace reef
