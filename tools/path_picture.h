#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/texture.h"
#include "engine/base/math.h"
#include "paths/path_data.h"

namespace reef {

struct PathPictureOptions {
    int width = 1280;
    int height = 720;
    // A screen of this size centred on the origin, drawn as a frame and kept in view.
    std::optional<Vector2> screen;
};

// Draws paths seen from +z (x right, y up; z is ignored), fitted into the picture: per path in
// its own colour the Catmull-Rom curve (solid), the spline curve (dotted, lighter, on top), the
// waypoints (squares; the first one a disc), arrows in the direction of travel, and the id at
// the start. The curves are the paths' own (built on first use).
std::shared_ptr<Texture2D> DrawPaths(const std::vector<std::shared_ptr<PathData>>& paths,
                                     const PathPictureOptions& options);

// DrawPaths encoded as PNG and written to `file`; throws reef::Error when it cannot be written.
void WritePathsPicture(const std::vector<std::shared_ptr<PathData>>& paths,
                       const PathPictureOptions& options, const std::string& file);

}  // namespace reef
