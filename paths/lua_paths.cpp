#include "paths/lua_paths.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "paths/curve.h"
#include "paths/path_comp.h"
#include "paths/path_curve.h"
#include "paths/path_data.h"
#include "paths/path_mgr.h"
#include "paths/path_tag.h"
#include "binding/bindings.h"
#include "binding/class.h"
#include "binding/lua_engine.h"
#include "binding/runtime.h"
#include "binding/script_ref.h"

namespace reef {

namespace {

// Script callbacks kept inside the component's std::function members; the function is released
// with the std::function (replaced, cleared or destroyed with the component).
struct WaypointCallback {
    ScriptFunction fn;
    void operator()(int pointID, float animSpeed, const std::optional<std::string>& event,
                    const std::vector<Vector3>& wayPoints) const {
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
    const Cb* cb = slot.template target<Cb>();
    return cb ? cb->fn : ScriptFunction{};
}
template <class Cb, class F>
void Hold(std::function<F>& slot, ScriptFunction fn) {
    if (fn)
        slot = Cb{std::move(fn)};
    else
        slot = nullptr;
}

}  // namespace

void BindPaths(lua_State* L) {
    if (!lua::Runtime::From(L)->FindClass(typeid(Component))) lua::BindEngine(L);

    lua::Class<PathData>(L, "PathData")
        .Static("New", lua::Ctor<PathData>{})
        .Field("id", &PathData::id)
        .Field("pathTime", &PathData::pathTime)
        .Field("wayPoints", &PathData::wayPoints)
        .Field("pathEvents", &PathData::pathEvents)
        .Field("animSpeeds", &PathData::animSpeeds)
        .Field("is3D", &PathData::is3D)
        .Method("GetCurWayPoints", [](PathData& d) { return d.GetCurWayPoints(); })
        .Method("GetFlipWayPoints", [](PathData& d) { return d.GetFlipWayPoints(); })
        .Method("Problem", &PathData::Problem);

    lua::Class<PathMgr>(L, "PathMgr")
        .StaticProperty("Instance", [] { return &PathMgr::Instance(); })
        .StaticField("s_upSideDown", &PathMgr::s_upSideDown)
        .StaticField("curveInterpolationMode", &PathMgr::curveInterpolationMode)
        .StaticField("subdivisionsXSegment", &PathMgr::subdivisionsXSegment)
        .StaticField("screenRatio", &PathMgr::screenRatio)
        .StaticField("isStretchPath", &PathMgr::isStretchPath)
        .StaticField("faceCamera", &PathMgr::faceCamera)
        .Property("m_pathDataDic", [](const PathMgr& m) { return m.m_pathDataDic; })
        .Method("IsInit", &PathMgr::IsInit)
        .Method("InitData", &PathMgr::InitData)
        .Method("InitByBytes", [](PathMgr& m, std::string_view bytes) { m.InitByBytes(bytes); })
        .Method("GetPathData", &PathMgr::GetPathData)
        .Method("AddPath",
                [](PathMgr& m, std::int32_t id, float pathTime, std::vector<Vector3> waypoints,
                   std::vector<std::optional<std::string>> events, std::vector<float> speeds,
                   bool is3D) {
                    return m.AddPath(id, pathTime, std::move(waypoints), std::move(events),
                                     std::move(speeds), is3D);
                })
        .Method("Clear", &PathMgr::Clear);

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
                Hold<WaypointCallback>(c.onWaypointChange, std::move(fn));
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
    lua::Class<PathTag>(L, "PathTag")
        .Base<Component>()
        .Field("nodeParam", &PathTag::nodeParam)
        .Field("is3D", &PathTag::is3D)
        .Field("remarks", &PathTag::remarks)
        .Field("pathName", &PathTag::pathName);

    lua::Enum(L, "PathMode",
              {{"Ignore", PathMode::Ignore},
               {"Full3D", PathMode::Full3D},
               {"TopDown2D", PathMode::TopDown2D},
               {"Sidescroller2D", PathMode::Sidescroller2D}});
    lua::Enum(L, "RotationLock",
              {{"X", RotationLock::X}, {"Y", RotationLock::Y}, {"Z", RotationLock::Z}});
    lua::Enum<InterpolationMode>(L, "InterpolationMode",
                                 {{"Hermite", InterpolationMode::Hermite},
                                  {"Bezier", InterpolationMode::Bezier},
                                  {"BSpline", InterpolationMode::BSpline},
                                  {"Linear", InterpolationMode::Linear},
                                  {"CustomMatrix", InterpolationMode::CustomMatrix}});
    lua::Enum<CurveType>(L, "CurveType",
                         {{"BSpine", CurveType::BSpine}, {"CatmullRom", CurveType::CatmullRom}});
}

void RegisterPathsBindings() {
    lua::Bindings::Add("paths", &BindPaths);
}

}  // namespace reef
