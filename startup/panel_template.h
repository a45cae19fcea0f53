#pragma once
#include <functional>
#include <string>

namespace reef {

class GameObject;

// The notice layer of the start-up canvas, under which the host's own panels are placed.
inline constexpr const char* kNoticeLayerPath = "AppMain/UIRoot/Canvas/FX_NOTICE";

// Builds the start-up panels (the loading panel, the notice dialog) from their templates, named
// by bundle path and asset name ("Prefabs/Loading", "LoadingPanel"). The resources layer
// installs `loader` (the resource manager's bundles); when none is installed, or it finds
// nothing, the template set's "<path>/<name>" (Resources) is used. Main thread only.
struct PanelTemplate {
    // Returns the instance under `parent`, or null when the template is not there.
    using Loader = std::function<GameObject*(const std::string& path, const std::string& name,
                                             GameObject* parent)>;
    static inline Loader loader;

    // The instance under `parent` at local position zero and unit scale, or null (logged) when
    // neither source has the template or it does not build.
    static GameObject* Instantiate(const std::string& path, const std::string& name,
                                   GameObject* parent);
};

// Adds the built-in template "Prefabs/UIRoot": the start-up canvas (UIRoot/Canvas with the notice
// layer FX_NOTICE) that the runner's own start scene puts under "AppMain". Idempotent.
void RegisterStartupCanvas();

}  // namespace reef
