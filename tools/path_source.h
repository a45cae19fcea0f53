#pragma once
#include <memory>
#include <string>
#include <vector>

#include "paths/path_data.h"

namespace reef {

// The readable source of a path file (what `reef paths build` reads), one JSON object:
//
//   {"paths": [
//     {"id": 101,                              32-bit integer, unique
//      "time": 12.5,                           seconds for the whole path, > 0
//      "is3D": false,                          optional, default false
//      "waypoints": [[-760, 200, 0], [0, 250], ...],   [x, y, z] or [x, y] (z = 0), >= 2
//      "speeds": [1, 1.2, ...],                optional: one per waypoint, or one number for
//                                              all; default 1
//      "events": [null, "turn", ...]}          optional: one per waypoint, null or "" for none;
//   ]}                                         omitted: the path has no events
//
// Unknown keys are errors (they are usually typos). Throws reef::Error naming the path (its
// position and id) and the field.
std::vector<std::shared_ptr<PathData>> ParsePathSource(const std::string& jsonText);

}  // namespace reef
