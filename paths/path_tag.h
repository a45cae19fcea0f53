#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace reef {

// Authoring record of one waypoint.
struct PathNodeParam {
    float timeScale = 1;
    std::string eventTrigger;
};

// JSON form in templates: {"timeScale": 1, "eventTrigger": ""}, both optional.
void to_json(nlohmann::json& j, const PathNodeParam& p);
void from_json(const nlohmann::json& j, PathNodeParam& p);

// Marks a scene object as an authored path. Nothing in the host reads it; scripts see the four
// members.
class PathTag : public Component {
public:
    std::string TypeName() const override { return "PathTag"; }

    std::vector<PathNodeParam> nodeParam;
    bool is3D = false;
    std::string remarks;
    std::string pathName;
};

}  // namespace reef
