/*
 * Averages the frame rate over intervals of at least one second and draws the latest result.
 */
#include "log/debug_tools.h"

#include "engine/core/time.h"

namespace reef {

void DebugTools::Update() {
    m_elapseTime += Time::unscaledDeltaTime();
    ++m_frame;
    if (m_elapseTime >= 1.0f) {
        // Divides by the time actually elapsed, so overshoot does no harm: 45 frames in 1.5 s give
        // 30.
        m_fps = int(float(m_frame) / m_elapseTime);
        m_elapseTime = 0;
        m_frame = 0;
    }
}

void DebugTools::OnGUI() {
    if (!isShowTools) return;
    style.textColor = m_fps >= 30 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
    GUILayout::BeginArea({0, 0, 400, 400});
    GUILayout::Label(FpsText(m_fps), style);
    GUILayout::EndArea();
}

}  // namespace reef
