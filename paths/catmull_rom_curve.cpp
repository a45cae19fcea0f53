/*
 * Evaluates a Catmull-Rom spline by curve parameter and converts fractions of travelled length
 * into that parameter. FinalizePath sets the end control points, then builds both length tables by
 * summing straight chords between points sampled through PointOn. For constant speed, a fraction
 * goes through ConvertToConstantPathPerc first and its result into GetPoint. Changing wps does not
 * refresh the tables; FinalizePath must run again.
 */
#include "paths/catmull_rom_curve.h"

#include <algorithm>
#include <string>

#include "log/log.h"

namespace reef {

CatmullRomCurve::CatmullRomCurve(const std::vector<Vector3>& points, int subdivisions)
    : wps(points), subdivisionsXSegment(subdivisions) {}

void CatmullRomCurve::FinalizePath(bool isClosedPath) {
    const std::size_t n = wps.size();
    controlPoints.assign(2, Vector3::zero());
    if (n >= 2) {
        if (isClosedPath) {
            // The last waypoint of a closed path is expected to repeat the first, so the
            // neighbours across the join lie one further in.
            controlPoints[0] = wps[n - 2];
            controlPoints[1] = wps[1];
        } else {
            controlPoints[0] = wps[1];
            controlPoints[1] = wps[n - 1] + (wps[n - 1] - wps[n - 2]);
        }
    } else if (n == 1) {
        controlPoints[0] = controlPoints[1] = wps[0];
    }
    // Both builders read controlPoints, so they must follow the assignments above. The count goes
    // by waypoints, not segments: 4 waypoints at 10 subdivisions give 40 samples over 3 segments.
    BuildTimeTables(int(n) * subdivisionsXSegment);
    BuildWaypointLengths(subdivisionsXSegment);
}

Vector3 CatmullRomCurve::PointOn(const std::vector<Vector3>& w, const Vector3& c0,
                                 const Vector3& c1, float perc) {
    const int n = int(w.size());
    const int sections = n - 1;
    if (sections < 1) {
        LOG::Error("num3 >= num " + std::to_string(0) + ", num = " + std::to_string(sections));
        return n == 1 ? w[0] : Vector3::zero();
    }
    const float x = perc * float(sections);
    // Parameters outside [0, 1] extend the first or the last section.
    int s = 0;
    // With 4 waypoints, perc 0.5 gives x = 1.5, so s = 1 and u = 0.5; perc 1 gives x = 3, held at
    // s = 2 with u = 1.
    if (x >= float(n - 2))
        s = n - 2;
    else if (x >= 1)
        s = int(std::floor(x));
    const float u = x - float(s);
    const Vector3& a = s == 0 ? c0 : w[std::size_t(s) - 1];
    const Vector3& b = w[std::size_t(s)];
    const Vector3& c = w[std::size_t(s) + 1];
    const Vector3& d = s + 2 > n - 1 ? c1 : w[std::size_t(s) + 2];
    const float u2 = u * u, u3 = u2 * u;
    return ((-a + b * 3.0f - c * 3.0f + d) * u3 + (a * 2.0f - b * 5.0f + c * 4.0f - d) * u2 +
            (-a + c) * u + b * 2.0f) *
           0.5f;
}

Vector3 CatmullRomCurve::GetPoint(float perc) const {
    if (controlPoints.size() < 2) {
        LOG::Error("controlPoints LEN <= 0");
        return PointOn(wps, Vector3::zero(), Vector3::zero(), perc);
    }
    return PointOn(wps, controlPoints[0], controlPoints[1], perc);
}

void CatmullRomCurve::BuildTimeTables(int samples) {
    const int count = std::max(samples, 0);
    timesTable.assign(std::size_t(count), 0.0f);
    lengthsTable.assign(std::size_t(count), 0.0f);
    length = 0;
    if (wps.empty()) return;
    Vector3 previous = GetPoint(0);
    float sum = 0;
    // Infinite when there are no samples, but the loop then does not run and the length stays 0.
    const float step = 1.0f / float(count);
    for (int i = 1; i <= count; ++i) {
        const float p = step * float(i);
        const Vector3 q = GetPoint(p);
        sum += (q - previous).magnitude();
        timesTable[std::size_t(i) - 1] = p;
        lengthsTable[std::size_t(i) - 1] = sum;
        previous = q;
    }
    length = sum;
}

void CatmullRomCurve::BuildWaypointLengths(int samplesPerSegment) {
    const std::size_t n = wps.size();
    wpLengths.assign(n, 0.0f);
    if (n < 2) return;
    std::vector<Vector3> pair(2);
    for (std::size_t i = 1; i < n; ++i) {
        pair[0] = wps[i - 1];
        pair[1] = wps[i];
        // With the real neighbours as control points, the two-point pair traces the same piece of
        // curve as the whole path does.
        const Vector3& c0 = i == 1 ? controlPoints[0] : wps[i - 2];
        const Vector3& c1 = i == n - 1 ? controlPoints[1] : wps[i + 1];
        float sum = 0;
        if (samplesPerSegment >= 1) {
            Vector3 previous = PointOn(pair, c0, c1, 0);
            for (int j = 1; j <= samplesPerSegment; ++j) {
                const Vector3 q = PointOn(pair, c0, c1, float(j) / float(samplesPerSegment));
                sum += (q - previous).magnitude();
                previous = q;
            }
        }
        wpLengths[i] = sum;
    }
}

float CatmullRomCurve::ConvertToConstantPathPerc(float perc) const {
    float result = perc;
    if (perc > 0 && perc < 1) {
        const float target = length * perc;
        // Taking the first entry strictly above target keeps l1 > l0, so the division below has a
        // non-zero divisor. With lengths 2 and 6 at parameters 0.5 and 1, perc 0.5 gives target 3
        // and result 0.5 + 0.5 * 1 / 4 = 0.625.
        auto it = std::upper_bound(lengthsTable.begin(), lengthsTable.end(), target);
        if (it == lengthsTable.end()) {
            result = 1;
        } else {
            const std::size_t i = std::size_t(it - lengthsTable.begin());
            const float t1 = timesTable[i], l1 = lengthsTable[i];
            const float t0 = i == 0 ? 0.0f : timesTable[i - 1];
            const float l0 = i == 0 ? 0.0f : lengthsTable[i - 1];
            result = t0 + (t1 - t0) * (target - l0) / (l1 - l0);
        }
    }
    if (result > 1) return 1;
    // The negated test also turns NaN into 0.
    if (!(result > 0)) return 0;
    return result;
}

}  // namespace reef
