#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "paths/catmull_rom_curve.h"
#include "paths/curve.h"
#include "paths/path_data.h"

namespace reef {

// Which strategy a follower creates.
enum class CurveType : std::int32_t {
    BSpine = 0,      // PathSplineCurve
    CatmullRom = 1,  // PathCatmullRomCurve
};

// How a follower turns run time into positions on a path, and when it passes a waypoint.
class PathCurve {
public:
    virtual ~PathCurve() = default;

    // Set by the last UpateRunTime: the follower has reached a waypoint beyond `pointID`.
    bool isPointChange = false;

    virtual void Init(std::shared_ptr<PathData> /*data*/) {}
    virtual float CalcPathPercent(float /*runTime*/) { return 0; }
    virtual Vector3 GetPoint(float /*per*/) { return Vector3::zero(); }
    virtual bool CheckIfReachNextKeyPoint(int /*pointID*/, float /*pathPercent*/,
                                          float /*runTime*/) {
        return false;
    }
    // The position at `runTime`; also sets isPointChange.
    virtual Vector3 UpateRunTime(float /*runTime*/, int /*pointID*/) { return Vector3::zero(); }
};

// Along the spline Curve: every waypoint-to-waypoint segment takes the same time.
class PathSplineCurve : public PathCurve {
public:
    std::shared_ptr<Curve> m_curve;
    std::vector<float> m_pointInCurve;  // the curve's nodePosInCurve
    float m_allRunTime = 0;
    float m_perSegTime = 0;
    std::shared_ptr<PathData> m_pathData;

    void Init(std::shared_ptr<PathData> data) override;
    // 1 past the end, and for run times at or below minus one segment time (or not a number).
    float CalcPathPercent(float runTime) override;
    Vector3 GetPoint(float per) override;
    bool CheckIfReachNextKeyPoint(int pointID, float pathPercent, float runTime) override;
    Vector3 UpateRunTime(float runTime, int pointID) override;
};

// Along the Catmull-Rom curve at constant speed, covering it in the path time.
class PathCatmullRomCurve : public PathCurve {
public:
    std::shared_ptr<CatmullRomCurve> m_curve;
    std::vector<float> m_wpLengths;  // the curve's wpLengths
    float m_allRunTime = 0;
    std::shared_ptr<PathData> m_pathData;

    void Init(std::shared_ptr<PathData> data) override;
    float CalcPathPercent(float runTime) override;
    Vector3 GetPoint(float per) override;
    // The waypoint at fraction `perc` of the length: the last one from 1 on, 0 up to 0, else
    // the one whose segment holds the fraction (moving forward: the segment's first waypoint
    // until its end is reached). 0 when the lengths never reach the fraction.
    int GetWaypointIndexFromPerc(float perc, bool isMovingForward) const;
    bool CheckIfReachNextKeyPoint(int pointID, float pathPercent, float runTime) override;
    Vector3 UpateRunTime(float runTime, int pointID) override;
};

}  // namespace reef
