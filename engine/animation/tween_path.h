#pragma once
#include <string>

#include "engine/core/component.h"

namespace reef {

// Stand-in for the tweening library's path-tween component: only what the authoring tools set.
class TweenPath : public Component {
public:
    std::string TypeName() const override { return "TweenPath"; }

    // Times the path is played; -1 plays it for ever.
    int loops = 1;
};

}  // namespace reef
