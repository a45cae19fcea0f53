#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "paths/catmull_rom_curve.h"
#include "paths/curve.h"

namespace reef {

// One fish path: the waypoints in travel order with a total travel time, a per-waypoint
// animation speed and optional event name, a 2D/3D flag, and curves built on first use.
// Records are shared (std::shared_ptr) by the registry and every follower on the path; the
// caches are filled once and never invalidated. Scripts share its arrays (not copies), so a
// record is always held by a std::shared_ptr when scripts see it.
class PathData : public std::enable_shared_from_this<PathData> {
public:
    PathData() = default;
    PathData(std::int32_t id, float pathTime, std::vector<Vector3> wayPoints,
             std::vector<std::optional<std::string>> pathEvents, std::vector<float> animSpeeds,
             bool is3D);

    std::int32_t id = 0;
    // Seconds a follower needs for the whole path at time scale 1.
    float pathTime = 0;
    std::vector<Vector3> wayPoints;
    // Per-waypoint event; an empty name is stored as absent. Empty when the path has none.
    std::vector<std::optional<std::string>> pathEvents;
    std::vector<float> animSpeeds;
    bool is3D = false;

    // Caches. flipWayPoints is built when first asked for while empty.
    std::vector<Vector3> flipWayPoints;
    std::shared_ptr<Curve> curve;
    std::shared_ptr<Curve> flipCurve;
    std::shared_ptr<CatmullRomCurve> catmullCurve;
    std::shared_ptr<CatmullRomCurve> flipCatMullCurve;

    // The flipped waypoints while PathMgr::s_upSideDown is set, else wayPoints.
    const std::vector<Vector3>& GetCurWayPoints();
    // The waypoints turned a half turn about z, (x, y, z) -> (-x, -y, z); the same array on
    // every call.
    const std::vector<Vector3>& GetFlipWayPoints();
    // The spline curve (accuracy 5, open, mode PathMgr::curveInterpolationMode) through the
    // current waypoints, built on first use.
    std::shared_ptr<Curve> GetCurve();
    // The Catmull-Rom curve (PathMgr::subdivisionsXSegment samples per segment, open) through
    // the current waypoints, built on first use.
    std::shared_ptr<CatmullRomCurve> GetCatmullRomCurve();

    // Why a follower cannot use this path ("1 waypoint, a path needs at least 2", ...), or
    // empty when it can: at least two waypoints, at least one animation speed per waypoint,
    // and either no events or at least one per waypoint.
    std::string Problem() const;
};

}  // namespace reef
