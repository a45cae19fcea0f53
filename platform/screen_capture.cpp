/*
 * Cuts a screenshot out of the drawn frame and hands it to a script function. CaptureShot stores
 * the function, checks the requested size and starts Capture, which waits a frame, reads the
 * picture back, checks the size again and has BottomCentre copy the pixels. Overlapping captures
 * share the one stored function, so the latest one set receives their pictures.
 */
#include "platform/screen_capture.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/draw/render_pass.h"
#include "log/log.h"

namespace reef {

std::shared_ptr<Texture2D> CaptrueScreenShot::BottomCentre(const Texture2D& frame, int w, int h) {
    // An odd remainder rounds down: a 1280-pixel frame with w = 721 gives x0 = 279 and leaves 280
    // pixels on the right. The caller must make sure that w and h fit the frame, since the copy
    // below checks no bounds.
    const int x0 = (frame.width() - w) / 2;
    auto shot = std::make_shared<Texture2D>(w, h, "ScreenShot");
    const auto& from = frame.pixels();
    auto& to = shot->pixels();
    for (int y = 0; y < h; ++y) {
        std::memcpy(&to[std::size_t(y) * w * 4], &from[(std::size_t(y) * frame.width() + x0) * 4],
                    std::size_t(w) * 4);
        for (int x = 0; x < w; ++x) to[(std::size_t(y) * w + x) * 4 + 3] = 255;
    }
    shot->Apply();
    return shot;
}

void CaptrueScreenShot::CaptureShot(Camera*, const Rect& r, std::optional<ScriptFunction> func) {
    const std::string where = "CaptrueScreenShot.CaptureShot on " + gameObject()->name + ": ";
    // Stored before the size checks, so even a refused request replaces the function that a
    // capture already waiting will call.
    function = std::move(func);
    rect = r;
    // NaN compares false with everything, so the "< 1" tests alone would let it through to the int
    // conversion, which is undefined for it.
    if (!std::isfinite(r.width) || !std::isfinite(r.height) || r.width < 1 || r.height < 1) {
        LOG::Error(where + "the capture rectangle has no area");
        return;
    }
    const int w = int(r.width), h = int(r.height);
    if (w > Screen::width || h > Screen::height) {
        LOG::Error(where + "the capture rectangle " + std::to_string(w) + "x" + std::to_string(h) +
                   " is larger than the screen " + std::to_string(Screen::width) + "x" +
                   std::to_string(Screen::height));
        return;
    }
    StartCoroutine(Capture(w, h));
}

Routine CaptrueScreenShot::Capture(int w, int h) {
    // The frame being made now is drawn after this frame's updates.
    NextFrame drawn;
    co_await drawn;
    std::string error;
    auto frame = RenderPass::Capture(&error);
    if (!frame) {
        LOG::Error("CaptrueScreenShot on " + gameObject()->name + ": " + error);
        co_return;
    }
    // The earlier check used the screen's size at the time of the request; the frame read back may
    // differ, and BottomCentre depends on this one.
    if (w > frame->width() || h > frame->height()) {
        LOG::Error("CaptrueScreenShot on " + gameObject()->name +
                   ": the drawn frame is smaller than the capture rectangle");
        co_return;
    }
    auto shot = BottomCentre(*frame, w, h);
    // Looked up after the wait, so an OnDestroy or a newer CaptureShot in between takes effect
    // here.
    if (!function || !*function || function->closed()) co_return;
    try {
        function->Call(shot);
    } catch (const std::exception& e) {
        LOG::Error("CaptrueScreenShot on " + gameObject()->name + ": " + e.what());
    }
}

}  // namespace reef
