#pragma once
#include <string>

#include "engine/core/component.h"

namespace reef {

// Authoring tool: makes every path tween on its object and below it play once.
class PathConvert : public Component {
public:
    std::string TypeName() const override { return "PathConvert"; }

    // Sets the loop count of every TweenPath on this object and its descendants, inactive ones
    // included, to 1.
    void Convert();
};

}  // namespace reef
