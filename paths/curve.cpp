/*
 * Finds points on a uniform cubic spline by fraction of its length. SetPoints stores the nodes and
 * has CurveLength integrate the speed over small sub-segments, which become running fractions of
 * the total. GetPositionOnCurve looks a fraction up in that table through RecalculateParam, gets a
 * segment and a local parameter, loads the segment's four points and blends them. Length and
 * position queries share the one-segment cache filled by LoadSegment, so even a length query
 * changes the curve's state.
 */
#include "paths/curve.h"

#include <algorithm>

#include "log/log.h"

namespace reef {

void CurveLength::CalculateLength(Curve& curve) {
    const int a = std::max(curve.interpolateAccracy, 1);
    const float h = 1.0f / float(a);
    const int segments = curve.segmentCount();
    const int m = segments * a;
    subSegLength.assign(std::size_t(m), 0.0f);
    subSegPos.assign(std::size_t(m) + 1, 0.0f);
    lengthOfCurve = 0;
    for (int s = 0; s < segments; ++s)
        for (int j = 0; j < a; ++j) {
            // The length comes from the B-spline speed in every interpolation mode, so on a
            // Hermite curve the fractions follow the B-spline of the same nodes. Entries are
            // stored segment by segment: with accuracy 5, segment 1 owns entries 5 to 9.
            float len = curve.getSegmentLengthIn(s, h * float(j), h * float(j + 1), 0);
            subSegLength[std::size_t(s * a + j)] = len;
            lengthOfCurve += len;
        }
    // Nodes that all coincide still sum to a few ulps through the rounding of the weights.
    const auto& nodes = curve.m_controlNodesPosition;
    const bool still = std::all_of(nodes.begin(), nodes.end(), [&](const Vector3& p) {
        return p.x == nodes[0].x && p.y == nodes[0].y && p.z == nodes[0].z;
    });
    // An infinite or NaN total also takes the equal shares, since scaling by it would spoil the
    // table.
    if (!still && lengthOfCurve > 0 && std::isfinite(lengthOfCurve)) {
        const float inv = 1.0f / lengthOfCurve;
        for (auto& len : subSegLength) len *= inv;
    } else {
        // Zero length: dividing by it would fill the table with NaN. Equal shares instead.
        if (still) lengthOfCurve = 0;
        for (auto& len : subSegLength) len = 1.0f / float(m);
    }
    for (int k = 0; k < m; ++k)
        subSegPos[std::size_t(k) + 1] = subSegPos[std::size_t(k)] + subSegLength[std::size_t(k)];

    const int n = int(nodes.size());
    nodePosInCurve.assign(std::size_t(n), 0.0f);
    // On a closed curve the segment back to node 0 has no entry here, so the last node stays below
    // 1 by that segment's share.
    for (int s = 0; s + 1 < n && s < segments; ++s) {
        float sum = 0;
        for (int j = 0; j < a; ++j) sum += subSegLength[std::size_t(s * a + j)];
        nodePosInCurve[std::size_t(s) + 1] = nodePosInCurve[std::size_t(s)] + sum;
    }
    if (!curve.m_autoClose && n > 0) nodePosInCurve.back() = 1.0f;
}

Curve::Curve(int interpolateAccracy_) : interpolateAccracy(interpolateAccracy_) {}

Curve::Curve(bool autoClose_, InterpolationMode interpolationMode_,
             const std::vector<Vector3>& wayPoints, int interpolateAccracy_)
    : m_autoClose(autoClose_),
      m_interpolationMode(interpolationMode_),
      interpolateAccracy(interpolateAccracy_) {
    // Closing and accuracy must be set before this call, because they decide the size and content
    // of the table it builds.
    SetPoints(wayPoints, false, nullptr);
}

int Curve::controlNodeCount() const {
    return int(m_controlNodesPosition.size()) + (m_autoClose ? 1 : 0);
}

int Curve::segmentCount() const {
    // Four nodes give 3 segments when open and 4 when closed; the lower bound keeps an open curve
    // without nodes at 0 instead of -1.
    return std::max(controlNodeCount() - 1, 0);
}

void Curve::SetPoints(const std::vector<Vector3>& points, bool /*isClonePoints*/,
                      std::shared_ptr<CurveLength> cvlen) {
    if (points.size() < 2) {
        LOG::Error("Curves:SetPoints: points.Length < 2");
        return;
    }
    m_controlNodesPosition = points;
    // The cache is keyed by segment and layout only, so without this reset the old nodes' points
    // would be used for the new ones.
    m_last_index = INT_MIN;
    if (cvlen) {
        curveLength = std::move(cvlen);
    } else {
        if (!curveLength) curveLength = std::make_shared<CurveLength>();
        // An existing table is refilled in place, so any other holder of the same CurveLength sees
        // the new values.
        curveLength->CalculateLength(*this);
    }
}

int Curve::NodeIndex(int segment, int offset) const {
    const int n = int(m_controlNodesPosition.size());
    const int j = segment + offset;
    // Adding n after the first remainder handles negative indices: with 4 nodes, -1 becomes 3. An
    // open curve repeats its end nodes instead. Both forms need at least one node, which the
    // callers check before loading a segment.
    if (m_autoClose) return ((j % n) + n) % n;
    return std::clamp(j, 0, n - 1);
}

void Curve::LoadSegment(int segment, Layout layout) {
    if (segment == m_last_index && layout == m_last_layout) return;
    const auto& N = m_controlNodesPosition;
    if (layout == Layout::BSpline) {
        p0 = N[std::size_t(NodeIndex(segment, -1))];
        p1 = N[std::size_t(NodeIndex(segment, 0))];
        p2 = N[std::size_t(NodeIndex(segment, 1))];
        p3 = N[std::size_t(NodeIndex(segment, 2))];
    } else {
        p0 = N[std::size_t(NodeIndex(segment, 0))];
        p1 = N[std::size_t(NodeIndex(segment, 1))];
        p2 = N[std::size_t(NodeIndex(segment, -1))];
        p3 = N[std::size_t(NodeIndex(segment, 2))];
        // p2 and p3 hold the outer neighbours only up to here; afterwards they are the tangents at
        // the segment's start and end.
        RecalcVectors(p0, p1, p2, p3);
    }
    m_last_index = segment;
    m_last_layout = layout;
}

void Curve::RecalcVectors(const Vector3& P0, const Vector3& P1, Vector3& P2, Vector3& P3) {
    P2 = (P1 - P2) * 0.5f;
    P3 = (P3 - P0) * 0.5f;
}

float Curve::SpeedAt(int segment, float t) {
    LoadSegment(segment, Layout::BSpline);
    const float t2 = t * t;
    // These factors are the derivatives of the B-spline position weights in GetPositionOnCurve; a
    // change to one set needs the matching change in the other.
    const Vector3 v = p0 * (t - t2 * 0.5f - 0.5f) + p1 * (t2 * 1.5f - 2.0f * t) +
                      p2 * (t - t2 * 1.5f + 0.5f) + p3 * (t2 * 0.5f);
    return v.magnitude();
}

float Curve::getSegmentLengthIn(int firstNodeIndex, float beginValue, float endValue,
                                float /*step*/) {
    if (m_controlNodesPosition.empty()) return 0;
    const float mid = (beginValue + endValue) * 0.5f;
    // A constant speed of 3 over a range of 0.2 gives 0.2 / 6 * (3 + 12 + 3) = 0.6.
    return (endValue - beginValue) / 6.0f *
           (SpeedAt(firstNodeIndex, beginValue) + 4.0f * SpeedAt(firstNodeIndex, mid) +
            SpeedAt(firstNodeIndex, endValue));
}

void Curve::RecalculateParam(float param, int& segment, float& t) {
    const int segments = segmentCount();
    if (param <= 0) {
        segment = 0;
        t = 0;
        return;
    }
    if (param >= 1) {
        segment = segments - 1;
        t = 1;
        return;
    }
    if (!curveLength) curveLength = std::make_shared<CurveLength>();
    if (!curveLength->calculated()) {
        LOG::Error("Curve.RecalculateParam  Should not call curveLength.CalculateLength(this)!");
        curveLength->CalculateLength(*this);
    }
    const auto& pos = curveLength->subSegPos;
    const auto& len = curveLength->subSegLength;
    const int a = std::max(interpolateAccracy, 1);
    // A shared table may have been built for another layout of nodes: stay inside it.
    const int m = std::min(int(len.size()), int(pos.size()) - 1);
    // Finds k with pos[k] <= param < pos[k + 1]. A sub-segment that adds nothing to the running
    // sum has an empty range and cannot be chosen, which keeps a zero length out of the division
    // below.
    int lo = 0, hi = m - 1, k = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (param >= pos[std::size_t(mid) + 1]) {
            lo = mid + 1;
        } else if (param < pos[std::size_t(mid)]) {
            hi = mid - 1;
        } else {
            k = mid;
            break;
        }
    }
    // With accuracy 5, k = 7 is sub-segment 2 of segment 1; halfway through it t = 0.2 * (0.5 + 2)
    // = 0.5. The segment test rejects an entry from a shared table that covers more segments than
    // this curve has.
    if (k >= 0 && k / a < segments) {
        segment = k / a;
        t = (1.0f / float(a)) *
            ((param - pos[std::size_t(k)]) / len[std::size_t(k)] + float(k % a));
        return;
    }
    // Not found: the value lies at or beyond the last running sum through rounding.
    segment = segments - 1;
    t = 1;
}

Vector3 Curve::GetPositionOnCurve(float param) {
    if (m_controlNodesPosition.empty()) return Vector3::zero();
    int segment;
    float t;
    RecalculateParam(param, segment, t);
    switch (m_interpolationMode) {
        case InterpolationMode::BSpline: {
            LoadSegment(segment, Layout::BSpline);
            const float t2 = t * t, t3 = t2 * t;
            const float w3 = (t3 * 0.5f) * 0.33333f;
            // The powers of t cancel across the four weights, so their sum is 0.16667 + 0.66667 +
            // 0.16667 = 1.00001 for every t, apart from rounding.
            const float w0 = t2 * 0.5f - w3 - t * 0.5f + 0.16667f;
            const float w1 = t3 * 0.5f - t2 + 0.66667f;
            const float w2 = t * 0.5f + t2 * 0.5f - t3 * 0.5f + 0.16667f;
            return p0 * w0 + p1 * w1 + p2 * w2 + p3 * w3;
        }
        case InterpolationMode::Hermite: {
            LoadSegment(segment, Layout::Hermite);
            const float t2 = t * t, t3 = t2 * t;
            // At t = 0 only h00 is non-zero and at t = 1 only h01, both being 1, so the curve
            // passes exactly through the segment's end nodes.
            const float h00 = 2 * t3 - 3 * t2 + 1;
            const float h01 = 3 * t2 - 2 * t3;
            const float h10 = t3 - 2 * t2 + t;
            const float h11 = t3 - t2;
            return p0 * h00 + p1 * h01 + p2 * h10 + p3 * h11;
        }
        default: return Vector3::zero();
    }
}

}  // namespace reef
