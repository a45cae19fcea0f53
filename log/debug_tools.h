#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/gui/gui.h"

namespace reef {

// A frames-per-second counter, measured once a second on real (unscaled) time and drawn at the
// top-left corner while isShowTools is set: green from 30 frames per second, red below.
class DebugTools : public Component {
public:
    std::string TypeName() const override { return "DebugTools"; }

    static inline int m_fps = 0;
    static inline bool isShowTools = false;

    float m_elapseTime = 0;
    int m_frame = 0;
    GUIStyle style;

    static int GetFps() { return m_fps; }
    // The counter's text ("FPS: 56") and colour for a rate.
    static std::string FpsText(int fps) { return "FPS: " + std::to_string(fps); }

    void Awake() override { style.fontSize = 35; }
    void Update() override;
    void OnGUI() override;
};

}  // namespace reef
