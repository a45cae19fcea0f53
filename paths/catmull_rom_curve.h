#pragma once
#include <memory>
#include <vector>

#include "engine/base/math.h"

namespace reef {

// A uniform Catmull-Rom spline through all its waypoints, with a virtual control point before
// the first and after the last. FinalizePath builds a table that turns a fraction of length
// (a fraction of time at constant speed) into the curve parameter, and the length of every
// waypoint-to-waypoint segment. Single precision throughout.
class CatmullRomCurve : public std::enable_shared_from_this<CatmullRomCurve> {
public:
    // Stores both; nothing is computed until FinalizePath.
    CatmullRomCurve(const std::vector<Vector3>& points, int subdivisionsXSegment);

    // The waypoints (held by value, like Curve's nodes).
    std::vector<Vector3> wps;
    // The end control points: before the first waypoint and after the last (empty until
    // FinalizePath).
    std::vector<Vector3> controlPoints;
    // Samples per waypoint-to-waypoint segment.
    int subdivisionsXSegment = 10;
    // Curve parameter and accumulated length of each sample of the whole curve.
    std::vector<float> timesTable;
    std::vector<float> lengthsTable;
    // Total length (the last entry of lengthsTable).
    float length = 0;
    // wpLengths[0] = 0; wpLengths[i] = length from waypoint i-1 to waypoint i.
    std::vector<float> wpLengths;

    // Sets the end control points (open: the first is waypoint 1, so the curve starts at rest,
    // and the last continues the final step; closed: the neighbours across the join) and builds
    // the tables.
    void FinalizePath(bool isClosedPath);

    // The point at curve parameter `perc` (0: first waypoint, 1: last). Before FinalizePath
    // the missing control points are logged ("controlPoints LEN <= 0") and taken as zero.
    Vector3 GetPoint(float perc) const;

    // The curve parameter at which fraction `perc` of the length is covered. 0 and below give
    // 0, 1 and above give 1. A lookup that finds no table entry beyond the wanted length (a
    // curve of zero length, or a fraction that rounds up to the full length) gives 1, the end.
    float ConvertToConstantPathPerc(float perc) const;

private:
    static Vector3 PointOn(const std::vector<Vector3>& w, const Vector3& c0, const Vector3& c1,
                           float perc);
    void BuildTimeTables(int samples);
    void BuildWaypointLengths(int samplesPerSegment);
};

}  // namespace reef
