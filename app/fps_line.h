#pragma once
#include "engine/core/object.h"

namespace reef {

class Text;

// --fps: the diagnostics' frame counter, its "FPS: n" drawn at the top-left corner.
class FpsLine {
public:
    // Once per frame; nothing unless drawing.
    void Step();

private:
    void Make();

    Ref<Text> text_;
    int shown_ = -1;
};

}  // namespace reef
