#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/math.h"

namespace reef {

// How the segments of a spline Curve are evaluated. Only Hermite and BSpline are evaluated; the
// other modes give the zero vector for every position.
enum class InterpolationMode : std::int32_t {
    Hermite = 0,
    Bezier = 1,
    BSpline = 2,
    Linear = 3,
    CustomMatrix = 4,
};

class Curve;

// Arc-length table of a spline Curve: every segment is cut into `interpolateAccracy`
// sub-segments of equal parameter range, whose lengths are kept as fractions of the whole.
class CurveLength : public std::enable_shared_from_this<CurveLength> {
public:
    // Length of each sub-segment as a fraction of the curve (segmentCount * accuracy entries).
    std::vector<float> subSegLength;
    // Running sums of subSegLength, starting at 0 (one entry more).
    std::vector<float> subSegPos;
    // Fraction of the length at which each node is passed; on an open curve the last is 1.
    std::vector<float> nodePosInCurve;
    // Total length in world units.
    float lengthOfCurve = 0;

    // True once CalculateLength has filled the table.
    bool calculated() const { return !subSegPos.empty(); }

    // Fills the table from the curve's nodes, accuracy and closing. A curve of zero length
    // (all nodes at one place) has no length to share out: every sub-segment then counts as
    // an equal fraction, so parameters and node positions stay evenly spread in [0, 1].
    void CalculateLength(Curve& curve);
};

// A uniform cubic spline through (Hermite, with Catmull-Rom tangents) or near (BSpline) its
// control nodes, with an arc-length table so that positions are asked for by fraction of
// length. Single precision throughout. Evaluation keeps the four points of the last segment
// it loaded, so a Curve is used from one thread at a time (the main thread).
class Curve : public std::enable_shared_from_this<Curve> {
public:
    // An empty curve: mode BSpline, not closed.
    explicit Curve(int interpolateAccracy);
    // SetPoints(wayPoints, false, nullptr) on a curve with these settings.
    Curve(bool autoClose, InterpolationMode interpolationMode,
          const std::vector<Vector3>& wayPoints, int interpolateAccracy);

    // The control nodes. The curve holds its own array: a path's waypoints changed after the
    // curve was built are not seen by it (its length table would not match them anyway).
    std::vector<Vector3> m_controlNodesPosition;
    bool m_autoClose = false;
    InterpolationMode m_interpolationMode = InterpolationMode::BSpline;
    // Sub-segments per segment in the length table.
    int interpolateAccracy = 5;
    // The arc-length table; shared when one is handed to SetPoints.
    std::shared_ptr<CurveLength> curveLength = std::make_shared<CurveLength>();

    InterpolationMode interpolationMode() const { return m_interpolationMode; }
    void set_interpolationMode(InterpolationMode m) { m_interpolationMode = m; }
    bool autoClose() const { return m_autoClose; }
    void set_autoClose(bool on) { m_autoClose = on; }

    // Node count, plus one for the closing node of a closed curve.
    int controlNodeCount() const;
    int segmentCount() const;

    // Takes `points` as the nodes (fewer than two: logs "Curves:SetPoints: points.Length < 2"
    // and changes nothing). With `cvlen` that table is used as it is; otherwise the curve's own
    // table is computed. `isClonePoints` is accepted for the scripts' interface: the nodes are
    // always held by value.
    void SetPoints(const std::vector<Vector3>& points, bool isClonePoints,
                   std::shared_ptr<CurveLength> cvlen);

    // The point at fraction `param` of the length (<= 0: start of segment 0, >= 1: end of the
    // last segment); the zero vector without nodes.
    Vector3 GetPositionOnCurve(float param);

    // Length of segment `firstNodeIndex` between local parameters `beginValue` and `endValue`,
    // by Simpson's rule over the B-spline speed. `step` is ignored.
    float getSegmentLengthIn(int firstNodeIndex, float beginValue, float endValue, float step);

    // Turns the outer neighbours P2 (before) and P3 (after) of the segment P0-P1 into its two
    // Catmull-Rom tangents.
    static void RecalcVectors(const Vector3& P0, const Vector3& P1, Vector3& P2, Vector3& P3);

    // Cache of the last segment loaded: its index (INT_MIN: none), the layout its points are in
    // and the points. Positions use the mode's layout, speeds always the B-spline one; a
    // segment loaded in one layout is never handed out in the other.
    enum class Layout { BSpline, Hermite };
    int m_last_index = INT_MIN;
    Layout m_last_layout = Layout::BSpline;
    Vector3 p0, p1, p2, p3;

private:
    friend class CurveLength;
    int NodeIndex(int segment, int offset) const;
    void LoadSegment(int segment, Layout layout);
    float SpeedAt(int segment, float t);
    // From fraction of length to segment and local parameter.
    void RecalculateParam(float param, int& segment, float& t);
};

}  // namespace reef
