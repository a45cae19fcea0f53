// Screenshots for sharing: the bottom-centre part of the drawn frame, handed to a script
// function as a texture (the script's from then on).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "binding/script_ref.h"
#include "engine/assets/texture.h"
#include "engine/base/rect.h"
#include "engine/core/component.h"

namespace reef {

class Camera;

class CaptrueScreenShot : public Component {
public:
    std::string TypeName() const override { return "CaptrueScreenShot"; }

    std::optional<ScriptFunction> function;
    Rect rect;

    // Remembers `func` and captures on the next frame the frame drawn now (every camera and
    // canvas, as the player sees it, whichever camera is given, nil included): w x h pixels (the
    // rectangle's size truncated; its position is not used) from the bottom row, centred across,
    // alpha 255. A rectangle with no area, larger than the screen or not finite is refused with a
    // logged error. The function stored when the capture ends receives the picture.
    void CaptureShot(Camera* camera, const Rect& rect, std::optional<ScriptFunction> func);
    void OnDestroy() override { function.reset(); }

    // The w x h bottom-centre part of a frame (rows bottom to top).
    static std::shared_ptr<Texture2D> BottomCentre(const Texture2D& frame, int w, int h);

private:
    Routine Capture(int w, int h);
};

}  // namespace reef
