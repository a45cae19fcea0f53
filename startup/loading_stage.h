#pragma once
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace reef {

class Slider;
class Text;

// The host's loading panel, shown while updates are checked, downloaded, unpacked or
// installed. Built on first use from the template "LoadingPanel" (bundle path "Prefabs/Loading")
// under the notice layer "AppMain/UIRoot/Canvas/FX_NOTICE"; without that layer nothing is built
// and every call does nothing. Each member is the child node of the same name: four state groups
// ("check", "update", "decompress", "install") and their texts. Main thread only.
class LoadingStage {
public:
    static inline Ref<GameObject> panel;
    static inline Ref<GameObject> check;
    static inline Ref<Text> checkText;  // the text of "check"
    static inline Ref<GameObject> update;
    static inline Ref<GameObject> decompress;
    static inline Ref<Text> decompressText;  // the text of "decompress"
    static inline Ref<GameObject> install;
    static inline Ref<Text> version;   // "version"
    static inline Ref<Slider> slider;  // "update/Slider"
    static inline Ref<Text> progress;  // "update/progress"
    static inline Ref<Text> size;      // "update/size"
    static inline Ref<Text> updating;  // "update/Text"

    // Builds the panel when there is none, then shows "check" and hides "update" and
    // "decompress".
    static void DisplayLoading();
    // Shows "update" with the slider at `precent` (0..1; anything else is held to that range,
    // a NaN reads as 0), the whole percent ("99%" for 0.999) and `description` as the size text.
    static void UpdateProgress(float precent, const std::string& description);
    // Shows only "decompress" / only "install" of the state groups.
    static void UpdateDecompress();
    static void UpdateInstall();
    // Destroys the panel; the next DisplayLoading builds a new one.
    static void CloseProgress();

    // The percent text for a progress value: "50%" for 0.5, "99%" for 0.999.
    static std::string PercentText(float precent);
    // Forgets the panel without destroying it (tests).
    static void ResetForTests();

private:
    static bool Build();
};

}  // namespace reef
