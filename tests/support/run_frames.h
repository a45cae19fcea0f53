#pragma once
#include <chrono>
#include <functional>

#include "engine/core/loop.h"
#include "engine/io/web_request.h"

namespace reef::test {

// Frames of `frameSeconds` until the condition holds, waiting briefly for web events before
// each; the real-time bound only keeps a broken build from hanging.
inline bool RunFramesUntil(const std::function<bool()>& done, double seconds = 60,
                           double frameSeconds = 0.02, double waitSeconds = 0.005) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        WebRequest::WaitForEvents(waitSeconds);
        Loop::Step(frameSeconds);
    }
    return true;
}

}  // namespace reef::test
