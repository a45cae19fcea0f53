/*
 * Runs small Lua chunks against the bound path classes and checks each effect from both sides. The
 * fixture registers one path record, holds it in C++ as `data` and in Lua as the global `d`, so a
 * write through one can be read through the other. The tests go from the record's arrays and their
 * error messages, through lifetime and curve caches, to followers that move objects while the loop
 * is stepped. Globals set by one chunk stay for the next within a test, and each test starts with
 * a new Lua state.
 */
#include "paths/lua_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/binding.h"
#include "binding/lua_engine.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "paths/path_comp.h"
#include "paths/path_mgr.h"
#include "paths/register_paths.h"
#include "tests/paths/paths_fixture.h"
#include "tests/support/lua_run.h"

namespace reef::test {
namespace {

// A started state with the path classes bound, and a registered path 1:
// (0,0,0) -> (10,0,0) -> (20,0,0) in 2 s, speeds 1, 2, 3, no events.
class LuaPathsTest : public PathsTest {
protected:
    void SetUp() override {
        PathsTest::SetUp();
        RegisterPaths();
        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        state->Start();
        BindPaths(state->L());
        // The path has to be in the registry before the chunk below looks up id 1.
        data = PathMgr::Instance().AddPath(1, 2, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {}, {1, 2, 3},
                                           false);
        // Both names are globals on purpose: later chunks use them, and `d` is a script-side
        // reference to the record.
        Run("mgr = PathMgr.Instance; d = mgr:GetPathData(1)");
    }
    // The Lua state goes first, which ends the scripts' references, then the C++ one, and only
    // then does the base fixture clean up.
    void TearDown() override {
        state.reset();
        data.reset();
        PathsTest::TearDown();
    }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    // The chunk has to `return` its result, which is converted to R.
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*state, code); }
    // Looks for `part` anywhere in the error text, so a case may quote just the piece that
    // matters. On failure both the chunk and the text raised are printed.
    void ExpectError(const std::string& code, const std::string& part) {
        const std::string e = ErrorOf(code);
        EXPECT_NE(e.find(part), std::string::npos) << code << "\n  raised: " << e;
    }

    std::unique_ptr<lua::State> state;
    // The C++ reference to path 1. It keeps the record alive by itself, so a test about lifetime
    // must drop it first.
    std::shared_ptr<PathData> data;
};

TEST_F(LuaPathsTest, ArraysAreTheRecordsOwnAndKeepElementWrites) {
    // The same object on every read, from the field and from the methods.
    EXPECT_TRUE(Eval<bool>("return rawequal(d.wayPoints, d.wayPoints)"));
    EXPECT_TRUE(Eval<bool>("return rawequal(d:GetCurWayPoints(), d.wayPoints)"));
    EXPECT_TRUE(Eval<bool>("return d.animSpeeds == d.animSpeeds"));
    EXPECT_EQ(Eval<int>("return #d.wayPoints"), 3);
    EXPECT_EQ(Eval<int>("return #d.pathEvents"), 0);

    // Element writes reach the record (they used to land in a throw-away table).
    Run("d.wayPoints[2] = Vector3.New(5, 5, 0); d.animSpeeds[3] = 0.25");
    // Lua counts from 1 and the vector from 0: script element 2 is `wayPoints[1]`, and script
    // element 3 is `animSpeeds[2]`.
    EXPECT_EQ(data->wayPoints[1], Vector3(5, 5, 0));
    EXPECT_EQ(data->animSpeeds[2], 0.25f);
    EXPECT_EQ(Eval<float>("return d.wayPoints[2].y"), 5.0f);
    EXPECT_EQ(Eval<float>("local w = d.wayPoints; return w[#w].x"), 20.0f);

    // ipairs and pairs walk views in order (and tables as before).
    EXPECT_EQ(Eval<std::string>(R"(
        local s = ""
        for i, p in ipairs(d.wayPoints) do s = s .. i .. ":" .. p.x .. " " end
        for i, v in pairs(d.animSpeeds) do s = s .. i .. "=" .. v .. " " end
        for i, v in ipairs({7, 8}) do s = s .. v end
        for k, v in pairs({a = 9}) do s = s .. k .. v end
        return s)"),
              "1:0 2:5 3:20 1=1 2=2 3=0.25 78a9");

    // Assigning a table, or another record's array, copies the elements in.
    Run(R"(
        local other = PathData.New()
        other.wayPoints = {Vector3.New(1, 2, 3), Vector3.New(4, 5, 6)}
        other.animSpeeds = d.animSpeeds
        other.animSpeeds[1] = 9
        other.pathEvents = {"a", nil}
        keep = other)");
    auto other = Eval<std::shared_ptr<PathData>>("return keep");
    EXPECT_EQ(other->wayPoints, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
    // The assignment copied {1, 2, 0.25}, and the later write of 9 went to the copy's first
    // element. The next check shows that the source still has 1.
    EXPECT_EQ(other->animSpeeds, (std::vector<float>{9, 2, 0.25f}));
    EXPECT_EQ(data->animSpeeds[0], 1.0f);
    // The trailing nil in {"a", nil} adds no element, so one event is left.
    ASSERT_EQ(other->pathEvents.size(), 1u);
    EXPECT_EQ(other->pathEvents[0], "a");

    // Views are accepted where the host takes a list, as a copy.
    Run("copy = mgr:AddPath(2, 1, d.wayPoints, d.pathEvents, d.animSpeeds, false)");
    auto copy = PathMgr::Instance().GetPathData(2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->wayPoints, data->wayPoints);
    // Equal contents at a different address: path 2 has its own storage, and later writes to one
    // path do not reach the other.
    EXPECT_NE(&copy->wayPoints, &data->wayPoints);

    // Upside down, the current waypoints are the flipped array, built once.
    Run("PathMgr.s_upSideDown = true");
    EXPECT_TRUE(Eval<bool>("return rawequal(d:GetCurWayPoints(), d.flipWayPoints)"));
    EXPECT_TRUE(Eval<bool>("return rawequal(d:GetFlipWayPoints(), d.flipWayPoints)"));
    // Element 2 was set to (5, 5, 0) earlier in this test, so its flipped x is -5. The flipped
    // array therefore reflects the edited waypoints, not the 10 from the set-up.
    EXPECT_EQ(Eval<float>("return d:GetCurWayPoints()[2].x"), -5.0f);
}

TEST_F(LuaPathsTest, ArrayMisuseRaisesClearErrors) {
    struct Case {
        const char* code;
        const char* message;
    };
    // All cases run on the same record, so a write wrongly accepted by one of them would still be
    // visible in the checks after the loop. Index 4 is one past the end, 0 is one before Lua's
    // first element, and 1.5 is refused rather than rounded. A value of the wrong kind is refused
    // as a whole, while a table or array of the wrong element type is refused at its first
    // element.
    for (const Case& c : std::vector<Case>{
             {"return d.wayPoints[4]", "index 4 out of range for a Vector3 array of 3 (1..3)"},
             {"return d.wayPoints[0]", "index 0 out of range"},
             {"return d.wayPoints[1.5]", "index 1.5 out of range"},
             {"d.wayPoints[4] = Vector3.New(0, 0, 0)", "index 4 out of range"},
             {"return d.pathEvents[1]", "index 1 out of range for an empty string array"},
             {"return d.wayPoints.x", "a Vector3 array is indexed by integers, not by 'x'"},
             {"d.wayPoints[1] = 'east'",
              "bad value for element 1 of a Vector3 array (Vector3 expected, got string)"},
             {"d.animSpeeds[2] = {}", "bad value for element 2 of a number array"},
             {"d.wayPoints = 5", "bad value for 'PathData.wayPoints' (table expected, got number)"},
             {"d.wayPoints = {1, 2}", "element [1]"},
             {"d.animSpeeds = d.wayPoints", "element [1]"},
             {"d.curve = 5", "bad value for 'PathData.curve' (Curve expected, got number)"},
             {"setmetatable(d.wayPoints, nil)", "table expected"},
         }) {
        ExpectError(c.code, c.message);
    }
    // Nothing was changed by the refused writes.
    EXPECT_EQ(data->wayPoints, (std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}));
    EXPECT_EQ(data->animSpeeds, (std::vector<float>{1, 2, 3}));
}

TEST_F(LuaPathsTest, AnArrayKeepsItsRecordAlive) {
    // Removes the script's name for the record and empties the registry, leaving `w` as the
    // script's only way to it.
    Run("w = d.wayPoints; d = nil; mgr:Clear()");
    // Taken while `data` still owns the record; the weak pointer then watches it without keeping
    // it alive.
    std::weak_ptr<PathData> weak = data;
    data.reset();
    // Setting `d` to nil only makes its handle garbage. The collection really releases it, so that
    // the next check depends on `w` alone.
    state->Collect();
    ASSERT_FALSE(weak.expired());  // held by the array
    EXPECT_EQ(Eval<float>("return w[3].x"), 20.0f);
    Run("w[3] = Vector3.New(1, 1, 1)");
    EXPECT_EQ(weak.lock()->wayPoints[2], Vector3(1, 1, 1));
    Run("w = nil");
    state->Collect();
    // Expiry here also proves that neither the registry nor a leftover handle still owned the
    // record.
    EXPECT_TRUE(weak.expired());
}

TEST_F(LuaPathsTest, IsInitIsAReadOnlyBoolean) {
    EXPECT_EQ(Eval<std::string>("return type(mgr.IsInit)"), "boolean");
    // Tests the value in a condition because a bound function would count as true in Lua; only a
    // real boolean false skips the branch.
    EXPECT_FALSE(Eval<bool>("if mgr.IsInit then return true end return false"));
    ExpectError("mgr.IsInit = true", "property 'PathMgr.IsInit' is read-only");
    EXPECT_FALSE(PathMgr::Instance().IsInit());
}

TEST_F(LuaPathsTest, CurvesAreTheRecordsCachesAndCanBeEvaluated) {
    // Built on first use, then the same object from the method and the field.
    test::ExpectFacts(*state, {"d.curve == nil", "d.catmullCurve == nil"});
    // GetCurve is the first argument because the field is nil until it has run. The nil checks
    // above must likewise come before any call that builds a curve.
    EXPECT_TRUE(Eval<bool>("return rawequal(d:GetCurve(), d.curve)"));
    EXPECT_TRUE(Eval<bool>("return rawequal(d:GetCatmullRomCurve(), d.catmullCurve)"));
    EXPECT_EQ(Eval<std::shared_ptr<Curve>>("return d.curve"), data->curve);

    // The spline: Hermite through (0,0,0), (10,0,0), (20,0,0) is a straight line.
    ExpectNear(Eval<Vector3>("return d.curve:GetPositionOnCurve(0.5)"), {10, 0, 0}, 1e-3f);
    EXPECT_EQ(Eval<Vector3>("return d.curve:GetPositionOnCurve(1)"), Vector3(20, 0, 0));
    // (Its length table follows the B-spline speed whatever the mode: shorter at the ends.)
    EXPECT_EQ(Eval<float>("return d.curve.curveLength.lengthOfCurve"),
              data->curve->curveLength->lengthOfCurve);
    // A loose lower bound: on these nodes the B-spline runs from about x = 1.67 to 18.33, roughly
    // 16.7 long, against 20 for the straight line.
    EXPECT_GT(data->curve->curveLength->lengthOfCurve, 15.0f);
    EXPECT_EQ(Eval<int>("return d.curve.interpolationMode"), int(InterpolationMode::Hermite));
    // An open curve has one segment fewer than nodes: 3 waypoints give 2.
    EXPECT_EQ(Eval<int>("return d.curve.segmentCount"), 2);
    EXPECT_EQ(Eval<float>("local n = d.curve.curveLength.nodePosInCurve; return n[#n]"), 1.0f);

    // The Catmull-Rom curve: its length, points and per-waypoint lengths.
    EXPECT_NEAR(Eval<float>("return d.catmullCurve.length"), 20.0f, 0.01f);
    ExpectNear(Eval<Vector3>("return d.catmullCurve:GetPoint(1)"), {20, 0, 0}, 1e-4f);
    // Script element 2 is the stretch from the first waypoint to the second, half of the total of
    // 20.
    EXPECT_NEAR(Eval<float>("return d.catmullCurve.wpLengths[2]"), 10.0f, 0.01f);
    // 2 lies beyond the end of the path and is clamped to 1.
    EXPECT_EQ(Eval<float>("return d.catmullCurve:ConvertToConstantPathPerc(2)"), 1.0f);

    // New curves made by scripts.
    ExpectNear(Eval<Vector3>(R"(
        local c = CatmullRomCurve.New({Vector3.New(0, 0, 0), Vector3.New(10, 0, 0)}, 10)
        c:FinalizePath(false)
        return c.controlPoints[2])"),
               {20, 0, 0}, 1e-6f);
    // A new curve starts in B-spline mode, so the script selects Hermite before it sets the
    // points. Halfway between y = 0 and y = 8 is 4.
    ExpectNear(Eval<Vector3>(R"(
        local c = Curve.New(5)
        c.interpolationMode = InterpolationMode.Hermite
        c:SetPoints({Vector3.New(0, 0, 0), Vector3.New(0, 8, 0)}, false, nil)
        return c:GetPositionOnCurve(0.5))"),
               {0, 4, 0}, 1e-3f);
    // The call gives two vectors as two Lua results; joining their x values lets one string check
    // both.
    EXPECT_EQ(Eval<std::string>(R"(
        local a, b = Curve.RecalcVectors(Vector3.New(0, 0, 0), Vector3.New(4, 0, 0),
                                         Vector3.New(2, 0, 0), Vector3.New(6, 0, 0))
        return a.x .. " " .. b.x)"),
              "1 3");
}

// A curve put on the record by a script is the one a follower moves along.
TEST_F(LuaPathsTest, AFollowerUsesACurveTheScriptsPutOnThePath) {
    struct Case {
        CurveType type;
        const char* replace;
    };
    // Each case replaces just the curve that its follower type uses. The Catmull-Rom one is
    // finalized before it is put on the record.
    for (const Case& c : std::vector<Case>{
             {CurveType::CatmullRom, R"(
                local c = CatmullRomCurve.New({Vector3.New(0, 0, 0), Vector3.New(0, 10, 0)}, 10)
                c:FinalizePath(false)
                d.catmullCurve = c)"},
             {CurveType::BSpine, R"(
                d.curve = Curve.New(false, InterpolationMode.Hermite,
                                    {Vector3.New(0, 0, 0), Vector3.New(0, 10, 0)}, 5))"},
         }) {
        SCOPED_TRACE(int(c.type));
        // Clears both fields so that a curve left by the previous case cannot affect this one.
        Run("d.curve = nil; d.catmullCurve = nil");
        Run(c.replace);
        // The curve type is set before InitPathData starts the follower. The raw string begins
        // with a line break, which separates the number from the next statement.
        Run("PathComp.curveType = " + std::to_string(int(c.type)) + R"(
            fish = GameObject.New("fish")
            comp = fish:AddComponent(PathComp)
            comp:InitPathData(1, PathMode.TopDown2D))");
        // Four steps of 0.25 s make 1 s of the path's 2 s.
        for (int i = 0; i < 4; ++i) Loop::Step(0.25);  // half the path time
        // Along the new curve (up), not along the waypoints (right); each waypoint is still
        // reported at most once per frame.
        const Vector3 at = Eval<Vector3>("return fish.transform.position");
        EXPECT_NEAR(at.x, 0.0f, 1e-3f);
        // The replacement curve is 10 high, so a follower at half time is well above 2; on the
        // original waypoints y would stay 0.
        EXPECT_GT(at.y, 2.0f);
        // Removes this case's follower at once, before the next case creates another under the
        // same global name.
        Run("GameObject.DestroyImmediate(fish)");
    }
}

TEST_F(LuaPathsTest, OnWaypointChangeGetsThePathsOwnArray) {
    // The callback stores the array's length when it was handed the very object that
    // GetCurWayPoints returns, and false otherwise. One entry thus checks both identity and size.
    Run(R"(
        fish = GameObject.New("fish")
        comp = fish:AddComponent(PathComp)
        seen = {}
        comp.onWaypointChange = function(id, speed, event, w)
            seen[#seen + 1] = rawequal(w, d:GetCurWayPoints()) and #w
        end
        comp:InitPathData(1, PathMode.TopDown2D))");
    Loop::Step(0.1);
    // From here GetCurWayPoints returns the flipped array, so the second entry is compared with
    // that one. Starting the path again makes its first waypoint be reported once more.
    PathMgr::s_upSideDown = true;
    Run("comp:InitPathData(1, PathMode.TopDown2D)");
    Loop::Step(0.1);
    // tostring keeps a false or missing entry printable, so a mismatch shows up as text instead of
    // a concatenation error.
    EXPECT_EQ(Eval<std::string>("return tostring(seen[1]) .. ' ' .. tostring(seen[2])"), "3 3");
}

}  // namespace
}  // namespace reef::test
