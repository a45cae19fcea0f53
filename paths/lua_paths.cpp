/*
 * Exposes the path classes to Lua, so that scripts can build curves and path records, fill the
 * shared path manager, steer the components that follow a path and receive their callbacks.
 * BindPaths registers each class by pointer to member where the signature fits and through lambdas
 * elsewhere. Arrays reach scripts as references to the C++ vectors, through ArrayGet or Shared.
 * Script functions go another way: Hold wraps one in a small callable stored in the component's
 * std::function, and Held recovers it from there for a read.
 */
#include "paths/lua_paths.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "binding/array_ref.h"
#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/runtime.h"
#include "paths/catmull_rom_curve.h"
#include "paths/curve.h"
#include "paths/path_comp.h"
#include "paths/path_curve.h"
#include "paths/path_data.h"
#include "paths/path_mgr.h"
#include "paths/path_tag.h"

namespace reef {

namespace {

// Script callbacks kept inside the component's std::function members; the function is released
// with the std::function (replaced, cleared or destroyed with the component).
struct WaypointCallback {
    // The callable lives in a member of the component that comp points to, so the plain pointer
    // stays valid; a copy of the std::function kept elsewhere could outlive it.
    ScriptFunction fn;
    const PathComp* comp;  // the component holding the callback
    void operator()(int pointID, float animSpeed, const std::optional<std::string>& event,
                    const std::vector<Vector3>& wayPoints) const {
        // The path's own array, shared as it is with the scripts; anything else as a copy.
        const std::shared_ptr<PathData>& d = comp->pathData();
        // Compares addresses, not contents: only an array that is a member of the current record
        // has d as the owner to hand over with it. An equal array from elsewhere is copied. The
        // const_cast is sound because d points to a non-const PathData.
        if (d && (&wayPoints == &d->wayPoints || &wayPoints == &d->flipWayPoints))
            fn.Call(pointID, animSpeed, event,
                    lua::ArrayRef<Vector3>(d, const_cast<std::vector<Vector3>&>(wayPoints)));
        else
            fn.Call(pointID, animSpeed, event, wayPoints);
    }
};
struct FinishedCallback {
    ScriptFunction fn;
    void operator()() const { fn.Call(); }
};
struct DirectionCallback {
    ScriptFunction fn;
    void operator()(float angle) const { fn.Call(angle); }
};

// The script function held by `slot`, or an empty handle (nil) when it holds none.
template <class Cb, class F>
ScriptFunction Held(const std::function<F>& slot) {
    // target gives null for an empty slot and also for one filled with another type of callable,
    // such as a C++ lambda, so a script reads nil in either case.
    const Cb* cb = slot.template target<Cb>();
    return cb ? cb->fn : ScriptFunction{};
}
// Counterpart of Held. Cb is built by aggregate initialisation, so extra must follow the order of
// the members after fn: for WaypointCallback that is the component pointer.
template <class Cb, class F, class... Extra>
void Hold(std::function<F>& slot, ScriptFunction fn, Extra... extra) {
    // An empty handle must leave the slot itself empty: PathComp tests the std::function before
    // calling it, and a callable wrapped round nil would pass that test.
    if (fn)
        slot = Cb{std::move(fn), extra...};
    else
        slot = nullptr;
}

// The array a PathData method hands out, shared with the record.
lua::ArrayRef<Vector3> Shared(PathData& d, const std::vector<Vector3>& member) {
    return lua::RefTo(d, const_cast<std::vector<Vector3>&>(member));
}

}  // namespace

void BindPaths(lua_State* L) {
    lua::OpenArrayRefs(L);

    // The arrays are writable, so a script can fill a table by hand and give it to
    // Curve.SetPoints, which uses it as it is. The sizes then have to agree: 3 segments with
    // accuracy 5 need 15 entries in subSegLength and 16 in subSegPos.
    lua::Class<CurveLength>(L, "CurveLength")
        .Static("New", lua::Ctor<CurveLength>{})
        .Property("subSegLength", lua::ArrayGet(&CurveLength::subSegLength),
                  lua::ArraySet(&CurveLength::subSegLength))
        .Property("subSegPos", lua::ArrayGet(&CurveLength::subSegPos),
                  lua::ArraySet(&CurveLength::subSegPos))
        .Property("nodePosInCurve", lua::ArrayGet(&CurveLength::nodePosInCurve),
                  lua::ArraySet(&CurveLength::nodePosInCurve))
        .Field("lengthOfCurve", &CurveLength::lengthOfCurve)
        .Method("CalculateLength", &CurveLength::CalculateLength);

    // Writing the node array or the closing flag through the members does not rebuild the length
    // table; SetPoints without a table, or CurveLength.CalculateLength, does.
    lua::Class<Curve>(L, "Curve")
        .Static("New", lua::Ctor<Curve, int>{},
                [](bool autoClose, InterpolationMode mode, std::vector<Vector3> wayPoints,
                   int interpolateAccracy) {
                    return std::make_shared<Curve>(autoClose, mode, wayPoints, interpolateAccracy);
                })
        .Static("RecalcVectors",
                [](Vector3 P0, Vector3 P1, Vector3 P2, Vector3 P3) {
                    // The C++ function overwrites its last two arguments. The lambda takes all
                    // four by value, so only its own copies change and the results go back as two
                    // return values.
                    Curve::RecalcVectors(P0, P1, P2, P3);
                    return std::tuple<Vector3, Vector3>(P2, P3);  // the new P2 and P3
                })
        .Property("m_controlNodesPosition", lua::ArrayGet(&Curve::m_controlNodesPosition),
                  lua::ArraySet(&Curve::m_controlNodesPosition))
        .Field("m_autoClose", &Curve::m_autoClose)
        .Field("m_interpolationMode", &Curve::m_interpolationMode)
        .Field("interpolateAccracy", &Curve::interpolateAccracy)
        .Field("curveLength", &Curve::curveLength)
        .Field("m_last_index", &Curve::m_last_index)
        .Field("p0", &Curve::p0)
        .Field("p1", &Curve::p1)
        .Field("p2", &Curve::p2)
        .Field("p3", &Curve::p3)
        .Property("interpolationMode", &Curve::interpolationMode, &Curve::set_interpolationMode)
        .Property("autoClose", &Curve::autoClose, &Curve::set_autoClose)
        .Property("controlNodeCount", &Curve::controlNodeCount)
        .Property("segmentCount", &Curve::segmentCount)
        .Method("SetPoints",
                [](Curve& c, std::vector<Vector3> points, bool isClonePoints,
                   std::shared_ptr<CurveLength> cvlen) {
                    // A null cvlen makes the curve compute its own table. A given one is shared,
                    // so a later change to it, by a script or through another curve, alters this
                    // curve's positions too.
                    c.SetPoints(points, isClonePoints, std::move(cvlen));
                })
        .Method("GetPositionOnCurve", &Curve::GetPositionOnCurve)
        .Method("getSegmentLengthIn", &Curve::getSegmentLengthIn);

    // A script has to call FinalizePath before the tables exist, and once more after changing wps
    // or subdivisionsXSegment. For constant speed it passes the fraction through
    // ConvertToConstantPathPerc first, because GetPoint takes the curve parameter and not a
    // fraction of length.
    lua::Class<CatmullRomCurve>(L, "CatmullRomCurve")
        .Static("New",
                [](std::vector<Vector3> points, int subdivisionsXSegment) {
                    return std::make_shared<CatmullRomCurve>(points, subdivisionsXSegment);
                })
        .Property("wps", lua::ArrayGet(&CatmullRomCurve::wps), lua::ArraySet(&CatmullRomCurve::wps))
        .Property("controlPoints", lua::ArrayGet(&CatmullRomCurve::controlPoints),
                  lua::ArraySet(&CatmullRomCurve::controlPoints))
        .Field("subdivisionsXSegment", &CatmullRomCurve::subdivisionsXSegment)
        .Property("timesTable", lua::ArrayGet(&CatmullRomCurve::timesTable),
                  lua::ArraySet(&CatmullRomCurve::timesTable))
        .Property("lengthsTable", lua::ArrayGet(&CatmullRomCurve::lengthsTable),
                  lua::ArraySet(&CatmullRomCurve::lengthsTable))
        .Field("length", &CatmullRomCurve::length)
        .Property("wpLengths", lua::ArrayGet(&CatmullRomCurve::wpLengths),
                  lua::ArraySet(&CatmullRomCurve::wpLengths))
        .Method("FinalizePath", &CatmullRomCurve::FinalizePath)
        .Method("GetPoint", &CatmullRomCurve::GetPoint)
        .Method("ConvertToConstantPathPerc", &CatmullRomCurve::ConvertToConstantPathPerc);

    // Problem returns a text that is empty for a record PathComp::InitPathData will take, so a
    // script that edits a record by hand can ask it before starting a path.
    lua::Class<PathData>(L, "PathData")
        .Static("New", lua::Ctor<PathData>{})
        .Field("id", &PathData::id)
        .Field("pathTime", &PathData::pathTime)
        .Property("wayPoints", lua::ArrayGet(&PathData::wayPoints),
                  lua::ArraySet(&PathData::wayPoints))
        .Property("pathEvents", lua::ArrayGet(&PathData::pathEvents),
                  lua::ArraySet(&PathData::pathEvents))
        .Property("animSpeeds", lua::ArrayGet(&PathData::animSpeeds),
                  lua::ArraySet(&PathData::animSpeeds))
        .Field("is3D", &PathData::is3D)
        .Property("flipWayPoints", lua::ArrayGet(&PathData::flipWayPoints),
                  lua::ArraySet(&PathData::flipWayPoints))
        .Field("curve", &PathData::curve)
        .Field("flipCurve", &PathData::flipCurve)
        .Field("catmullCurve", &PathData::catmullCurve)
        .Field("flipCatMullCurve", &PathData::flipCatMullCurve)
        .Method("GetCurWayPoints", [](PathData& d) { return Shared(d, d.GetCurWayPoints()); })
        .Method("GetFlipWayPoints", [](PathData& d) { return Shared(d, d.GetFlipWayPoints()); })
        .Method("GetCurve", &PathData::GetCurve)
        .Method("GetCatmullRomCurve", &PathData::GetCatmullRomCurve)
        .Method("Problem", &PathData::Problem);

    // There is no New: scripts work on the one manager behind Instance. The m_pathDataDic getter
    // returns by value, so adding to or removing from its result leaves the manager as it was;
    // AddPath and Clear change the real one.
    lua::Class<PathMgr>(L, "PathMgr")
        .StaticProperty("Instance", [] { return &PathMgr::Instance(); })
        .StaticField("s_upSideDown", &PathMgr::s_upSideDown)
        .StaticField("curveInterpolationMode", &PathMgr::curveInterpolationMode)
        .StaticField("subdivisionsXSegment", &PathMgr::subdivisionsXSegment)
        .StaticField("screenRatio", &PathMgr::screenRatio)
        .StaticField("isStretchPath", &PathMgr::isStretchPath)
        .StaticField("faceCamera", &PathMgr::faceCamera)
        .Property("m_pathDataDic", [](const PathMgr& m) { return m.m_pathDataDic; })
        .Property("IsInit", &PathMgr::IsInit)
        .Method("InitData", &PathMgr::InitData)
        .Method("InitByBytes", [](PathMgr& m, std::string_view bytes) { m.InitByBytes(bytes); })
        .Method("GetPathData", &PathMgr::GetPathData)
        .Method("AddPath",
                [](PathMgr& m, std::int32_t id, float pathTime, std::vector<Vector3> waypoints,
                   std::vector<std::optional<std::string>> events, std::vector<float> speeds,
                   bool is3D) {
                    // The lambda owns its three arrays, so they are moved on instead of copied. A
                    // waypoint may have no event, hence the optional strings.
                    return m.AddPath(id, pathTime, std::move(waypoints), std::move(events),
                                     std::move(speeds), is3D);
                })
        .Method("Clear", &PathMgr::Clear);

    // Run state such as runTime and pointID has getters only and changes through the methods;
    // UpdateRunTime sets the clock, for instance. is2DPath can be written, but a successful
    // InitPathData sets it again from the record.
    lua::Class<PathComp>(L, "PathComp")
        .Base<Component>()
        .StaticField("curveType", &PathComp::curveType)
        .StaticField("s_RotSpeed", &PathComp::s_RotSpeed)
        .StaticField("extraRot", &PathComp::extraRot)
        .StaticField("s_DirUpZ", &PathComp::s_DirUpZ)
        .StaticField("s_DirUpZOf2D", &PathComp::s_DirUpZOf2D)
        .Field("is2DPath", &PathComp::is2DPath)
        .Property(
            "onWaypointChange",
            [](const PathComp& c) { return Held<WaypointCallback>(c.onWaypointChange); },
            [](PathComp& c, ScriptFunction fn) {
                Hold<WaypointCallback>(c.onWaypointChange, std::move(fn), &std::as_const(c));
            })
        .Property(
            "onFinished", [](const PathComp& c) { return Held<FinishedCallback>(c.onFinished); },
            [](PathComp& c, ScriptFunction fn) {
                Hold<FinishedCallback>(c.onFinished, std::move(fn));
            })
        .Property(
            "onInitDirection",
            [](const PathComp& c) { return Held<DirectionCallback>(c.onInitDirection); },
            [](PathComp& c, ScriptFunction fn) {
                // Has to be set before InitPathData, which calls it once at its end; a function
                // assigned later waits for the next path.
                Hold<DirectionCallback>(c.onInitDirection, std::move(fn));
            })
        .Method("InitPathData", &PathComp::InitPathData)
        .Method("UpdateRunTime", &PathComp::UpdateRunTime)
        .Method("Pause", &PathComp::Pause)
        .Method("Kill", &PathComp::Kill)
        .Method("Play", &PathComp::Play)
        .Method("SetTimeScale", &PathComp::SetTimeScale)
        .Method("GetTimeScale", &PathComp::GetTimeScale)
        .Method("SetDelay", &PathComp::SetDelay)
        .Method("SetPathMode", &PathComp::SetPathMode)
        .Method("SetLockRotationAxis", &PathComp::SetLockRotationAxis)
        .Method("StartMoveOut", &PathComp::StartMoveOut)
        .Property("runTime", &PathComp::runTime)
        .Property("pointID", &PathComp::pointID)
        .Property("isPaused", &PathComp::isPaused)
        .Property("delay", &PathComp::delay)
        .Property("isMoveOut", &PathComp::isMoveOut)
        .Property("pathData", [](const PathComp& c) { return c.pathData(); });

    lua::Class<PathNodeParam>(L, "PathNodeParam")
        .Static("New", lua::Ctor<PathNodeParam>{})
        .Field("timeScale", &PathNodeParam::timeScale)
        .Field("eventTrigger", &PathNodeParam::eventTrigger);
    lua::Class<PathTag>(L, "PathTag").Base<Component>().Field("nodeParam", &PathTag::nodeParam);
    // Opens the same class a second time, so that the fields from PathTag's own registration join
    // nodeParam without being listed here.
    lua::BindRegisteredFields(L, lua::Class<PathTag>(L, "PathTag"));

    lua::Enum(L, "PathMode",
              {{"Ignore", PathMode::Ignore},
               {"Full3D", PathMode::Full3D},
               {"TopDown2D", PathMode::TopDown2D},
               {"Sidescroller2D", PathMode::Sidescroller2D}});
    // PathComp tests these values with a bitwise and, so one setting can carry several locks at
    // once.
    lua::Enum(L, "RotationLock",
              {{"X", RotationLock::X}, {"Y", RotationLock::Y}, {"Z", RotationLock::Z}});
    lua::Enum<InterpolationMode>(L, "InterpolationMode",
                                 {{"Hermite", InterpolationMode::Hermite},
                                  {"Bezier", InterpolationMode::Bezier},
                                  {"BSpline", InterpolationMode::BSpline},
                                  {"Linear", InterpolationMode::Linear},
                                  {"CustomMatrix", InterpolationMode::CustomMatrix}});
    // InitPathData reads PathComp.curveType only while the component has no curve object yet, so a
    // script sets it before that component's first path.
    lua::Enum<CurveType>(L, "CurveType",
                         {{"BSpine", CurveType::BSpine}, {"CatmullRom", CurveType::CatmullRom}});
}

// Takes no lua_State: BindPaths is only recorded here, and scripts see the classes once it has
// been run on their state.
void RegisterPathsBindings() {
    lua::Bindings::Add("paths", &BindPaths);
}

}  // namespace reef
