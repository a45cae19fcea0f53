/*
 * Serves what a follower needs from one path record: the waypoints as stored or turned, and the
 * two kinds of curve through them. PathMgr::s_upSideDown is read on each call and picks one of two
 * separate caches, so switching it back and forth rebuilds nothing. Waypoints and the PathMgr
 * curve settings must be final before the first call that builds from them, since later changes do
 * not reach a finished cache.
 */
#include "paths/path_data.h"

#include "paths/path_mgr.h"

namespace reef {

PathData::PathData(std::int32_t id_, float pathTime_, std::vector<Vector3> wayPoints_,
                   std::vector<std::optional<std::string>> pathEvents_,
                   std::vector<float> animSpeeds_, bool is3D_)
    : id(id_),
      pathTime(pathTime_),
      wayPoints(std::move(wayPoints_)),
      pathEvents(std::move(pathEvents_)),
      animSpeeds(std::move(animSpeeds_)),
      is3D(is3D_) {
    // Empty names become absent ones, so later code has one case to test, as with records read
    // from a file.
    for (auto& e : pathEvents)
        if (e && e->empty()) e.reset();
}

const std::vector<Vector3>& PathData::GetCurWayPoints() {
    return PathMgr::s_upSideDown ? GetFlipWayPoints() : wayPoints;
}

const std::vector<Vector3>& PathData::GetFlipWayPoints() {
    // An empty cache means not built yet; a path without waypoints just gets the empty array back.
    if (flipWayPoints.empty() && !wayPoints.empty()) {
        flipWayPoints.reserve(wayPoints.size());
        // (3, -2, 1) becomes (-3, 2, 1). Negating both axes is a rotation, not a mirror image, and
        // the order of travel stays.
        for (const auto& p : wayPoints) flipWayPoints.push_back({-p.x, -p.y, p.z});
    }
    return flipWayPoints;
}

namespace {
std::shared_ptr<Curve> MakeCurve(const std::vector<Vector3>& points) {
    auto c = std::make_shared<Curve>(5);
    c->set_autoClose(false);
    c->set_interpolationMode(InterpolationMode(PathMgr::curveInterpolationMode));
    c->SetPoints(points, false, nullptr);
    return c;
}

std::shared_ptr<CatmullRomCurve> MakeCatmullRom(const std::vector<Vector3>& points) {
    auto c = std::make_shared<CatmullRomCurve>(points, PathMgr::subdivisionsXSegment);
    c->FinalizePath(false);
    return c;
}
}  // namespace

std::shared_ptr<Curve> PathData::GetCurve() {
    if (PathMgr::s_upSideDown) {
        if (!flipCurve) flipCurve = MakeCurve(GetFlipWayPoints());
        return flipCurve;
    }
    if (!curve) curve = MakeCurve(wayPoints);
    return curve;
}

std::shared_ptr<CatmullRomCurve> PathData::GetCatmullRomCurve() {
    if (PathMgr::s_upSideDown) {
        if (!flipCatMullCurve) flipCatMullCurve = MakeCatmullRom(GetFlipWayPoints());
        return flipCatMullCurve;
    }
    if (!catmullCurve) catmullCurve = MakeCatmullRom(wayPoints);
    return catmullCurve;
}

std::string PathData::Problem() const {
    const std::size_t n = wayPoints.size();
    auto count = [](std::size_t k, const char* one, const char* many) {
        return std::to_string(k) + " " + (k == 1 ? one : many);
    };
    if (n < 2) return count(n, "waypoint", "waypoints") + ", a path needs at least 2";
    // Only a shortage is a problem, surplus speeds are accepted: 3 waypoints pass with 4 speeds
    // and fail with 2.
    if (animSpeeds.size() < n)
        return count(animSpeeds.size(), "animation speed", "animation speeds") + " for " +
               count(n, "waypoint", "waypoints") + ", it needs one per waypoint";
    if (!pathEvents.empty() && pathEvents.size() < n)
        return count(pathEvents.size(), "event", "events") + " for " +
               count(n, "waypoint", "waypoints") + ", it needs none or one per waypoint";
    return {};
}

}  // namespace reef
