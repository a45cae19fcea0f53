#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "paths/path_curve.h"
#include "paths/path_data.h"

namespace reef {

// Path modes scripts pass to a follower. Only Sidescroller2D changes behaviour: 2D paths then
// mirror the object about the vertical axis when it moves left instead of turning it upside down.
struct PathMode {
    static constexpr std::int32_t Ignore = 0;
    static constexpr std::int32_t Full3D = 1;
    static constexpr std::int32_t TopDown2D = 2;
    static constexpr std::int32_t Sidescroller2D = 3;
};

// Rotation-lock bits of SetLockRotationAxis.
struct RotationLock {
    static constexpr std::int32_t X = 2;
    static constexpr std::int32_t Y = 4;
    static constexpr std::int32_t Z = 8;
};

// Moves its object along a registered path. Time is wall-clock time (it keeps running when the
// engine's time scale changes) times the follower's own time scale. Each frame it asks its
// strategy for the position at its run time, turns the object towards it (in the screen plane
// for 2D paths, in space for 3D ones), moves it there and reports reached waypoints (one per
// frame) and the end of the path. It can also leave the path and fly to a point (move-out).
// A step too short for a direction keeps the heading (2D: the rotation; 3D: the look direction).
class PathComp : public Component {
public:
    std::string TypeName() const override { return "PathComp"; }

    // Shared settings.
    static inline CurveType curveType = CurveType::CatmullRom;
    static inline float s_RotSpeed = 250;
    static inline Quaternion extraRot = Quaternion::Euler(0, -90, 0);
    static inline Vector3 s_DirUpZ{0, 1, -10};    // kept for scripts
    static inline Vector3 s_DirUpZOf2D{1, 1, 0};  // kept for scripts

    // Set by InitPathData: the path is not 3D.
    bool is2DPath = false;

    // Callbacks (each only when set). Exceptions they throw are logged and swallowed.
    // onWaypointChange(pointID, animSpeeds[pointID], pathEvents[pointID] or none when the path
    // has no events, the path's current waypoints).
    std::function<void(int pointID, float animSpeed, const std::optional<std::string>& event,
                       const std::vector<Vector3>& wayPoints)>
        onWaypointChange;
    // Once when the last waypoint is reached, and again when a move-out ends.
    std::function<void()> onFinished;
    // Once per InitPathData with the initial heading in degrees.
    std::function<void(float angle)> onInitDirection;

    // Starts following path `id` (mode: a PathMode value). An unknown id, or a path a follower
    // cannot use, is logged and leaves the follower idle.
    void InitPathData(std::int32_t id, std::int32_t mode);
    // Sets the run time; if t > 0, runs one update step at once.
    void UpdateRunTime(float t);
    void Pause() { m_isPause = true; }
    void Kill(bool /*flag*/) { m_isPause = true; }
    void Play() { m_isPause = false; }
    void SetTimeScale(float s) { m_timeScale = s; }
    float GetTimeScale() const { return m_timeScale; }
    void SetDelay(float d) { m_Delay = d; }
    void SetPathMode(std::int32_t mode) { m_pathMode = mode; }
    void SetLockRotationAxis(std::int32_t axis) { m_lockRotationAxis = axis; }
    // Leaves the path and travels to `point` at `speed` units per second, along the spherical
    // interpolation of the start and target positions about the origin; ends paused with
    // onFinished.
    void StartMoveOut(const Vector3& point, float speed);

    void Awake() override;
    void Update() override;

    // State, readable for tools and tests.
    float runTime() const { return m_runTime; }
    int pointID() const { return m_pointID; }
    bool isPaused() const { return m_isPause; }
    float delay() const { return m_Delay; }
    bool isMoveOut() const { return m_isMoveOut; }
    const std::shared_ptr<PathData>& pathData() const { return m_pathData; }
    PathCurve* pathCurve() const { return m_pathCurve.get(); }

private:
    void Step();
    void MoveTrans(Vector3 pos, float dt);
    void MoveOutStep(float dt);
    // Turns towards `pos` by `factor`; `up` serves 3D paths.
    void Turn(Transform* t, const Vector3& pos, float factor, const Vector3& up);
    Quaternion Heading2D(const Vector3& pos) const;
    void SendWaypointEvent();
    void Finish();

    // The own object's transform; it lives as long as this component.
    Transform* m_trans = nullptr;
    Vector3 m_lastPosOnCurve;
    float m_runTime = 0;
    float m_allRunTime = 0;
    int m_pointID = 0;
    std::shared_ptr<PathData> m_pathData;
    bool m_isPause = false;
    float m_timeScale = 1;
    float m_Delay = 0;
    std::int32_t m_pathMode = PathMode::TopDown2D;
    std::int32_t m_lockRotationAxis = 0;
    Quaternion m_preLocRot;
    std::unique_ptr<PathCurve> m_pathCurve;
    // Wall-clock stamp of the last update, seconds since start (double: a float stamp loses
    // milliseconds after a few hours).
    double m_unscaledDeltaTime = 0;
    bool m_isReachFirstPoint = false;
    int m_pathLen = 0;
    bool m_isMoveOut = false;
    Vector3 m_moveOutStartPos;
    Vector3 m_moveOutPoint;
    float m_moveOutSpeed = 0;
};

}  // namespace reef
