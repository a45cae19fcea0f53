/*
 * Moves an object along a path and turns it to face its way. InitPathData fetches and checks the
 * record, places the object on the first waypoint and resets the run state; it must succeed before
 * anything moves. Step, driven by Update or UpdateRunTime, then advances the clock, takes the
 * position from the path curve, moves the object, reports waypoints and calls Finish at the last
 * one. StartMoveOut switches the same steps to a run towards a single point. m_lastPosOnCurve
 * links the steps, as directions are measured from it.
 */
#include "paths/path_comp.h"

#include <cmath>
#include <exception>

#include "engine/base/error.h"
#include "engine/core/time.h"
#include "log/log.h"
#include "paths/path_mgr.h"

namespace reef {

namespace {
// Runs a script callback; what it throws is logged, so the follower's state stays whole.
template <class F>
void Guard(const char* name, F&& f) {
    try {
        f();
    } catch (...) {
        LOG::Error(std::string("PathComp ") + name + ": " +
                   ExceptionText(std::current_exception()));
    }
}
}  // namespace

void PathComp::Awake() {
    m_trans = transform();
}

void PathComp::InitPathData(std::int32_t id, std::int32_t mode) {
    if (!m_trans) m_trans = transform();
    m_pathMode = mode;
    m_pathData = PathMgr::Instance().GetPathData(id);
    if (!m_pathData) {
        LOG::Error("InitPathData data is null id = " + std::to_string(id));
        return;
    }
    if (std::string problem = m_pathData->Problem(); !problem.empty()) {
        LOG::Error("InitPathData path id = " + std::to_string(id) + " refused: " + problem);
        m_pathData.reset();
        return;
    }
    m_allRunTime = m_pathData->pathTime;
    // An existing curve object is reused for the next path, so curveType counts only when there is
    // none. An unknown type drops the record again, and Step does nothing without one.
    if (!m_pathCurve) {
        switch (curveType) {
            case CurveType::CatmullRom:
                m_pathCurve = std::make_unique<PathCatmullRomCurve>();
                break;
            case CurveType::BSpine: m_pathCurve = std::make_unique<PathSplineCurve>(); break;
            default:
                LOG::Error("NOT SUPPORT CURVETYPE " + std::to_string(int(curveType)));
                m_pathData.reset();
                return;
        }
    }
    m_pathCurve->Init(m_pathData);
    m_runTime = 0;
    m_pointID = 0;
    m_isPause = false;
    m_timeScale = 1;
    m_Delay = 0;

    // Both w[0] and w[1] are read below, so a record with fewer than two waypoints has to be
    // turned away by Problem above.
    const std::vector<Vector3>& w = m_pathData->GetCurWayPoints();
    float heading = Vector3::Angle(w[1] - w[0], Vector3::right());
    if (m_pathMode == PathMode::Sidescroller2D && heading > 90 && heading < 270)
        heading = 180 - heading;
    if (m_trans) {
        m_trans->localRotation = Quaternion::AngleAxis(heading, Vector3::forward());
        m_trans->set_position(w[0]);
        m_preLocRot = m_trans->localRotation;
    }
    m_lastPosOnCurve = w[0];
    m_unscaledDeltaTime = Time::realtimeSinceStartup();
    m_isReachFirstPoint = false;
    is2DPath = !m_pathData->is3D;
    m_isMoveOut = false;
    m_pathLen = int(w.size());
    // Comes last, so that the script finds the state complete and nothing it changes is reset
    // afterwards.
    if (onInitDirection) Guard("onInitDirection", [&] { onInitDirection(heading); });
}

void PathComp::UpdateRunTime(float t) {
    m_runTime = t;
    if (t > 0) Step();
}

void PathComp::Update() {
    Step();
}

void PathComp::Step() {
    const double now = Time::realtimeSinceStartup();
    const float elapsed = float(now - m_unscaledDeltaTime);
    // Holds the time of the last step, not a difference. It moves on even while paused, so that
    // ten paused seconds are not made up in one jump on resuming.
    m_unscaledDeltaTime = now;
    if (!m_pathData || !m_pathCurve || m_isPause) return;
    const float dt = elapsed * m_timeScale;
    if (m_Delay > 0) {
        m_Delay -= dt;
        if (m_Delay < 0) {
            // m_Delay is negative here, so the subtraction adds the overshoot to the clock: 0.05
            // left and a dt of 0.08 give -0.03, and the run starts 0.03 in. The object itself
            // first moves on the next step.
            m_runTime -= m_Delay;
            m_Delay = 0;
        }
        return;
    }
    if (m_isMoveOut) {
        MoveOutStep(dt);
        return;
    }
    m_runTime += dt;
    const Vector3 pos = m_pathCurve->UpateRunTime(m_runTime, m_pointID);
    MoveTrans(pos, dt);
    if (m_pathCurve->isPointChange) {
        ++m_pointID;
        SendWaypointEvent();
    } else if (!m_isReachFirstPoint) {
        SendWaypointEvent();
    }
    // Reads the members afresh: a callback that started another path has set m_pointID to 0 and
    // m_pathLen to the new count.
    if (m_pointID >= m_pathLen - 1) Finish();
}

void PathComp::SendWaypointEvent() {
    m_isReachFirstPoint = true;
    if (!onWaypointChange || !m_pathData) return;
    // The record is public to scripts: index it only where it has entries.
    const auto& speeds = m_pathData->animSpeeds;
    const auto& events = m_pathData->pathEvents;
    const std::size_t i = std::size_t(m_pointID);
    const float speed = m_pointID >= 0 && i < speeds.size() ? speeds[i] : 0.0f;
    std::optional<std::string> event;
    if (m_pointID >= 0 && i < events.size()) event = events[i];
    std::shared_ptr<PathData> keep = m_pathData;  // the callback may start another path
    Guard("onWaypointChange",
          [&] { onWaypointChange(m_pointID, speed, event, keep->GetCurWayPoints()); });
}

void PathComp::Finish() {
    // Paused before the callback runs, since onFinished may start the next path and InitPathData
    // then clears the pause; setting it afterwards would stop that path.
    m_isPause = true;
    if (onFinished) Guard("onFinished", [&] { onFinished(); });
}

Quaternion PathComp::Heading2D(const Vector3& pos) const {
    const float dx = pos.x - m_lastPosOnCurve.x, dy = pos.y - m_lastPosOnCurve.y;
    float a = dx == 0 && dy == 0 ? 0.0f : std::atan2(dy, dx) * kRad2Deg;
    if (a < 0) a += 360;
    // Adding 360 to a tiny negative angle such as -0.000001 rounds to exactly 360 in single
    // precision, which is brought back to 0.
    if (a >= 360) a -= 360;
    if (m_pathMode == PathMode::Sidescroller2D) {
        const float y = pos.x < m_lastPosOnCurve.x ? 180.0f : 0.0f;
        // Leftward steps get a half turn about y plus a mirrored tilt: a step at 150 degrees gives
        // y 180 and z 30, one at 210 gives y 180 and z -30.
        const float z = a > 90 && a < 270 ? 180 - a : a;
        return Quaternion::Euler(0, y, z);
    }
    return Quaternion::AngleAxis(a, Vector3::forward());
}

void PathComp::Turn(Transform* t, const Vector3& pos, float factor, const Vector3& up) {
    // A step too short for a direction (squared length below 1e-10, the engine's test for equal
    // vectors) keeps the heading, in 2D and in 3D alike:
    // - a 2D path measures the step in the screen plane and keeps its rotation, instead of
    //   turning to the 0 degrees of a step without a direction;
    // - a 3D path keeps its smoothed look direction, the forward of m_preLocRot, instead of the
    //   object's forward, which has extraRot in it: looking along that would add extraRot once
    //   more on every such step.
    const Vector3 step = pos - m_lastPosOnCurve;
    if (is2DPath) {
        if (step.x * step.x + step.y * step.y < 1e-10f) return;
        t->localRotation = Quaternion::Slerp(t->localRotation, Heading2D(pos), factor);
        return;
    }
    const Vector3 look = step.sqrMagnitude() < 1e-10f ? m_preLocRot * Vector3::forward() : step;
    m_preLocRot = Quaternion::Slerp(m_preLocRot, Quaternion::LookRotation(look, up), factor);
    t->localRotation = m_preLocRot * extraRot;
}

void PathComp::MoveTrans(Vector3 pos, float dt) {
    Transform* t = m_trans;
    if (!t) {
        LOG::Error("PathComp MoveTrans m_trans is null");
        return;
    }
    Vector3 up = t->up();
    if (m_lockRotationAxis & RotationLock::X) {
        Vector3 local = t->InverseTransformPoint(pos);
        local.y = 0;
        pos = t->TransformPoint(local);
        up = Vector3::up();
    }
    if (m_lockRotationAxis & RotationLock::Y) {
        const Vector3 local = t->InverseTransformPoint(pos);
        pos = t->TransformPoint({0, local.y, std::fabs(local.z)});
    }
    if (m_lockRotationAxis & RotationLock::Z) {
        up = t->up();
        up.z = 0;
    }
    Turn(t, pos, s_RotSpeed * dt * m_timeScale, up);
    // Turn measures the step from the old m_lastPosOnCurve, so this has to follow it. The position
    // kept is the one after the locks, which may differ from the curve's.
    m_lastPosOnCurve = pos;
    t->set_position(pos);
}

void PathComp::StartMoveOut(const Vector3& point, float speed) {
    m_isMoveOut = true;
    m_Delay = 0;
    m_isPause = false;
    m_moveOutStartPos = m_trans ? m_trans->position() : m_lastPosOnCurve;
    m_moveOutPoint = point;
    m_moveOutSpeed = speed;
    m_runTime = 0;
    // From here m_runTime and m_allRunTime count distance, not seconds: with 10 units to go, speed
    // 2 and dt 0.5, MoveOutStep reaches 1 of 10, a fraction of 0.1.
    m_allRunTime = Vector3::Distance(m_moveOutStartPos, m_moveOutPoint);
}

void PathComp::MoveOutStep(float dt) {
    Transform* t = m_trans;
    if (!t) {
        LOG::Error("PathComp MoveTrans m_trans is null");
        return;
    }
    m_runTime += m_moveOutSpeed * dt;
    // No distance to cover: there already.
    const float f = m_allRunTime > 0 ? m_runTime / m_allRunTime : 1.0f;
    const Vector3 pos = Vector3::Slerp(m_moveOutStartPos, m_moveOutPoint, f);
    Turn(t, pos, s_RotSpeed * dt, t->up());
    m_lastPosOnCurve = pos;
    t->set_position(pos);
    if (f >= 1) Finish();
}

}  // namespace reef
