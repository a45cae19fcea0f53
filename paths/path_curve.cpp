/*
 * Turns a follower's run time into a position, with one strategy that reads the spline's node
 * table and one that works from the Catmull-Rom curve's length. Init must run first, because it
 * fetches the curve and copies the timing values that the other methods divide by. UpateRunTime
 * then returns the position and overwrites isPointChange, so the flag has to be read before the
 * next call.
 */
#include "paths/path_curve.h"

#include <cmath>

namespace reef {

void PathSplineCurve::Init(std::shared_ptr<PathData> data) {
    m_pathData = std::move(data);
    m_curve = m_pathData->GetCurve();
    m_pointInCurve =
        m_curve->curveLength ? m_curve->curveLength->nodePosInCurve : std::vector<float>{};
    m_allRunTime = m_pathData->pathTime;
    m_perSegTime =
        m_pointInCurve.size() > 1 ? m_allRunTime / float(m_pointInCurve.size() - 1) : m_allRunTime;
}

float PathSplineCurve::CalcPathPercent(float runTime) {
    const int last = int(m_pointInCurve.size()) - 1;
    // With 4 nodes and a path time of 6 a segment takes 2, so run time 3 gives q = 1.5: segment 1,
    // half way from node 1 to node 2.
    const float q = runTime / m_perSegTime;
    // Truncation towards zero gives k < 0 only for q <= -1; also catches NaN and infinities
    // before they are converted to an integer.
    if (!(q > -1.0f) || !(q < float(last))) return 1;
    const int k = int(q);
    const float a = m_pointInCurve[std::size_t(k)], b = m_pointInCurve[std::size_t(k) + 1];
    return a + (b - a) * (std::fmod(runTime, m_perSegTime) / m_perSegTime);
}

Vector3 PathSplineCurve::GetPoint(float per) {
    return m_curve ? m_curve->GetPositionOnCurve(per) : Vector3::zero();
}

bool PathSplineCurve::CheckIfReachNextKeyPoint(int pointID, float pathPercent, float) {
    return pointID >= 0 && pointID < int(m_pointInCurve.size()) - 1 &&
           pathPercent >= m_pointInCurve[std::size_t(pointID) + 1];
}

Vector3 PathSplineCurve::UpateRunTime(float runTime, int pointID) {
    const float p = CalcPathPercent(runTime);
    const Vector3 pos = GetPoint(p);
    isPointChange = CheckIfReachNextKeyPoint(pointID, p, runTime);
    return pos;
}

void PathCatmullRomCurve::Init(std::shared_ptr<PathData> data) {
    m_pathData = std::move(data);
    m_curve = m_pathData->GetCatmullRomCurve();
    m_wpLengths = m_curve->wpLengths;
    m_allRunTime = m_pathData->pathTime;
}

float PathCatmullRomCurve::CalcPathPercent(float runTime) {
    return m_curve->ConvertToConstantPathPerc(runTime / m_allRunTime);
}

Vector3 PathCatmullRomCurve::GetPoint(float per) {
    return m_curve->GetPoint(per);
}

int PathCatmullRomCurve::GetWaypointIndexFromPerc(float perc, bool isMovingForward) const {
    if (m_wpLengths.empty()) return 0;
    if (perc >= 1) return int(m_wpLengths.size()) - 1;
    if (perc <= 0) return 0;
    const float target = m_curve->length * perc;
    float sum = 0;
    for (std::size_t i = 0; i < m_wpLengths.size(); ++i) {
        sum += m_wpLengths[i];
        // Lengths 0, 5, 5 with perc 0.7 give target 7 and sums 0, 5, 10: the sum passes the target
        // at index 2, so moving forward yields 1. At perc 0.5 the sum equals the target and index
        // 1 itself is returned.
        if (sum >= target) return isMovingForward && sum > target && i > 0 ? int(i) - 1 : int(i);
    }
    return 0;
}

bool PathCatmullRomCurve::CheckIfReachNextKeyPoint(int pointID, float, float runTime) {
    return pointID != GetWaypointIndexFromPerc(runTime / m_allRunTime, true);
}

Vector3 PathCatmullRomCurve::UpateRunTime(float runTime, int pointID) {
    const float f = runTime / m_allRunTime;
    // The position needs f converted to the curve's own parameter, while the waypoint lookup below
    // compares lengths and takes f as it is.
    const Vector3 pos = m_curve->GetPoint(m_curve->ConvertToConstantPathPerc(f));
    isPointChange = pointID != GetWaypointIndexFromPerc(f, true);
    return pos;
}

}  // namespace reef
