#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/transform.h"
#include "paths/path_comp.h"
#include "tests/paths/paths_fixture.h"

namespace reef::test {
namespace {

::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                        float degrees = 0.05f) {
    const float angle = Quaternion::Angle(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    const Vector3 ea = a.eulerAngles(), eb = b.eulerAngles();
    return ::testing::AssertionFailure()
           << "rotations differ by " << angle << " degrees: euler (" << ea.x << ", " << ea.y << ", "
           << ea.z << ") vs (" << eb.x << ", " << eb.y << ", " << eb.z << ")";
}

// One follower on its own object, recording its callbacks with the frame they came in.
class PathCompTest : public PathsTest {
protected:
    struct Waypoint {
        int frame, pointID;
        float speed;
        std::optional<std::string> event;
        std::size_t waypoints;
    };

    void SetUp() override {
        PathsTest::SetUp();
        go = GameObject::Create("fish");
        comp = go->AddComponent<PathComp>();
        comp->onWaypointChange = [this](int id, float speed, const std::optional<std::string>& e,
                                        const std::vector<Vector3>& w) {
            waypoints.push_back({frame, id, speed, e, w.size()});
        };
        comp->onFinished = [this] { finished.push_back(frame); };
        comp->onInitDirection = [this](float a) { headings.push_back(a); };
    }
    void Frame(double dt) {
        ++frame;
        Loop::Step(dt);
    }
    Transform* t() const { return go->transform(); }
    Vector3 pos() const { return go->transform()->position(); }
    // The straight two-point path (0,0,0) -> (10,0,0) in 2 s.
    void TwoPointPath(int id = 1) {
        ASSERT_NE(PathMgr::Instance().AddPath(id, 2, {{0, 0, 0}, {10, 0, 0}}, {"spawn", ""},
                                              {0.5f, 0.7f}, false),
                  nullptr);
    }
    // A straight path from the origin in the direction `degrees` in the x-y plane.
    void Heading(int id, float degrees, bool is3D = false) {
        const float r = degrees * kDeg2Rad;
        PathMgr::Instance().AddPath(id, 2, {{0, 0, 0}, {10 * std::cos(r), 10 * std::sin(r), 0}}, {},
                                    {1, 1}, is3D);
    }

    GameObject* go = nullptr;
    PathComp* comp = nullptr;
    int frame = 0;
    std::vector<Waypoint> waypoints;
    std::vector<int> finished;
    std::vector<float> headings;
};

class PathCompStrategyTest : public PathCompTest,
                             public ::testing::WithParamInterface<CurveType> {};

TEST_P(PathCompStrategyTest, FollowsTheTwoPointPathAndReportsItsWaypoints) {
    PathComp::curveType = GetParam();
    TwoPointPath();
    comp->InitPathData(1, PathMode::TopDown2D);
    EXPECT_EQ(pos(), Vector3(0, 0, 0));
    ASSERT_EQ(headings, std::vector<float>{0});

    for (int i = 0; i < 4; ++i) Frame(0.25);  // 1 s of scaled time
    ExpectNear(pos(), {5, 0, 0}, 0.05f);
    ASSERT_EQ(waypoints.size(), 1u);  // the first waypoint, at the first update
    EXPECT_EQ(waypoints[0].frame, 1);
    EXPECT_EQ(waypoints[0].pointID, 0);
    EXPECT_EQ(waypoints[0].speed, 0.5f);
    EXPECT_EQ(waypoints[0].event, "spawn");
    EXPECT_EQ(waypoints[0].waypoints, 2u);

    for (int i = 0; i < 4; ++i) Frame(0.25);  // the run time reaches 2 s
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(waypoints[1].pointID, 1);
    EXPECT_EQ(waypoints[1].speed, 0.7f);
    EXPECT_FALSE(waypoints[1].event.has_value());
    EXPECT_EQ(finished, std::vector<int>{waypoints[1].frame});  // in the same frame
    EXPECT_EQ(frame, 8);
    EXPECT_TRUE(comp->isPaused());
    ExpectNear(pos(), {10, 0, 0}, 1e-3f);

    Frame(0.25);  // paused: nothing more
    EXPECT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(finished.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothCurves, PathCompStrategyTest,
                         ::testing::Values(CurveType::CatmullRom, CurveType::BSpine),
                         [](const auto& info) {
                             return info.param == CurveType::CatmullRom ? "CatmullRom" : "BSpine";
                         });

TEST_F(PathCompTest, ADelayHoldsTheObjectAndCarriesItsOvershoot) {
    TwoPointPath();
    comp->InitPathData(1, PathMode::TopDown2D);
    comp->SetDelay(0.5f);
    for (int i = 0; i < 3; ++i) {
        Frame(0.2);
        EXPECT_EQ(pos(), Vector3(0, 0, 0)) << "frame " << frame;
    }
    EXPECT_NEAR(comp->runTime(), 0.1f, 1e-6);
    EXPECT_EQ(comp->delay(), 0.0f);
    EXPECT_TRUE(waypoints.empty());
    Frame(0.2);
    EXPECT_NEAR(comp->runTime(), 0.3f, 1e-6);
    EXPECT_GT(pos().x, 0.0f);
    EXPECT_EQ(waypoints.size(), 1u);
}

TEST_F(PathCompTest, TimeScaleAndPauseWorkOnWallClockTime) {
    TwoPointPath();
    comp->InitPathData(1, PathMode::TopDown2D);
    comp->SetTimeScale(2);
    EXPECT_EQ(comp->GetTimeScale(), 2.0f);
    Time::setTimeScale(0);  // the engine's time scale does not matter
    for (int i = 0; i < 4; ++i) Frame(0.25);
    EXPECT_EQ(finished, std::vector<int>{4});  // half the wall-clock time

    // A new path resets the time scale; a pause makes up no time.
    TwoPointPath(2);
    comp->InitPathData(2, PathMode::TopDown2D);
    EXPECT_EQ(comp->GetTimeScale(), 1.0f);
    Frame(0.25);
    Frame(0.25);
    comp->Pause();
    for (int i = 0; i < 40; ++i) Frame(0.25);  // 10 s paused
    EXPECT_EQ(comp->runTime(), 0.5f);
    comp->Play();
    Frame(0.25);
    EXPECT_EQ(comp->runTime(), 0.75f);

    // UpdateRunTime places an object that has been under way for a while.
    comp->UpdateRunTime(1);
    ExpectNear(pos(), {5, 0, 0}, 0.05f);
}

TEST_F(PathCompTest, SidescrollerHeadingsMirrorInsteadOfTurningUpsideDown) {
    Heading(1, 135);
    comp->InitPathData(1, PathMode::Sidescroller2D);
    comp->InitPathData(1, PathMode::TopDown2D);
    EXPECT_NEAR(headings.at(0), 45, 1e-3);
    EXPECT_NEAR(headings.at(1), 135, 1e-3);
    EXPECT_TRUE(SameRotation(t()->localRotation, Quaternion::Euler(0, 0, 135)));

    // Moving left along 170 degrees: mirrored about y, tilted by 10.
    Heading(2, 170);
    comp->InitPathData(2, PathMode::Sidescroller2D);
    Frame(0.1);
    EXPECT_TRUE(SameRotation(t()->localRotation, Quaternion::Euler(0, 180, 10)));
    comp->InitPathData(2, PathMode::TopDown2D);
    Frame(0.1);
    EXPECT_TRUE(SameRotation(t()->localRotation, Quaternion::Euler(0, 0, 170)));
}

TEST_F(PathCompTest, ThreeDPathsLookAlongTheStepThenApplyTheExtraRotation) {
    PathMgr::Instance().AddPath(1, 2, {{0, 0, 0}, {10, 10, 0}}, {}, {1, 1}, true);
    comp->InitPathData(1, PathMode::Full3D);
    EXPECT_FALSE(comp->is2DPath);
    Frame(0.1);
    const Quaternion look = Quaternion::LookRotation({1, 1, 0}, Vector3::up());
    EXPECT_TRUE(SameRotation(t()->localRotation, look * PathComp::extraRot));
}

TEST_F(PathCompTest, WaypointsAreCountedOnePerFrame) {
    PathMgr::Instance().AddPath(1, 1, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {}, {1, 2, 3}, false);
    comp->InitPathData(1, PathMode::TopDown2D);
    Frame(2);  // far past the end
    Frame(0.1);
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(waypoints[0].pointID, 1);
    EXPECT_EQ(waypoints[0].frame, 1);
    EXPECT_EQ(waypoints[1].pointID, 2);
    EXPECT_EQ(waypoints[1].speed, 3.0f);
    EXPECT_EQ(finished, std::vector<int>{2});
}

TEST_F(PathCompTest, MoveOutTurnsAboutTheOriginAndEndsWithOnFinished) {
    PathMgr::Instance().AddPath(1, 4, {{10, 0, 0}, {20, 0, 0}}, {}, {1, 1}, false);
    comp->InitPathData(1, PathMode::TopDown2D);
    const Vector3 target(0, 10, 0);
    comp->StartMoveOut(target, std::sqrt(200.0f));  // the distance in one second
    Frame(0.25);
    Frame(0.25);
    // Halfway along the spherical interpolation: 45 degrees at radius 10, not (5, 5, 0).
    ExpectNear(pos(), {7.0711f, 7.0711f, 0}, 1e-3f);
    EXPECT_TRUE(finished.empty());
    // The distance is covered after 1 s (give or take rounding of the run time): once there,
    // the follower stops.
    for (int i = 0; i < 3; ++i) Frame(0.25);
    ExpectNear(pos(), target, 1e-4f);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_GE(finished[0], 4);
    EXPECT_TRUE(comp->isPaused());
}

TEST_F(PathCompTest, MoveOutToTheCurrentPositionFinishesAtOnceAndKeepsTheHeading) {
    for (bool is3D : {false, true}) {
        SCOPED_TRACE(is3D ? "3D" : "2D");
        finished.clear();
        Heading(1, 170, is3D);
        comp->InitPathData(1, PathMode::Sidescroller2D);
        Frame(0.1);
        const Quaternion heading = t()->localRotation;
        const Vector3 here = pos();
        comp->StartMoveOut(here, 5);
        Frame(0.1);
        EXPECT_EQ(finished.size(), 1u);
        EXPECT_TRUE(comp->isPaused());
        EXPECT_EQ(pos(), here);
        // A step without a direction does not turn the object.
        EXPECT_TRUE(SameRotation(t()->localRotation, heading));
    }
}

// A step without a direction (in the screen plane for 2D paths, in space for 3D ones) keeps
// the heading: a 2D path does not snap to 0 degrees, a 3D path keeps its look direction instead
// of turning by extraRot once more every frame.
TEST_F(PathCompTest, AStepWithoutADirectionKeepsTheHeading) {
    struct Case {
        const char* name;
        float degrees;
        bool is3D;
        std::int32_t mode;
    };
    for (const Case& c :
         std::vector<Case>{{"2D", 135, false, PathMode::TopDown2D},
                           {"2D side-scroller", 170, false, PathMode::Sidescroller2D},
                           {"3D", 30, true, PathMode::Full3D}}) {
        SCOPED_TRACE(c.name);
        Heading(1, c.degrees, c.is3D);
        comp->InitPathData(1, c.mode);
        Frame(0.1);
        const Quaternion heading = t()->localRotation;
        // Leaving at speed 0: the object stays where it is, frame after frame.
        comp->StartMoveOut({100, 100, 0}, 0);
        for (int i = 0; i < 3; ++i) {
            const Vector3 here = pos();
            Frame(0.1);
            EXPECT_EQ(pos(), here);
            EXPECT_TRUE(SameRotation(t()->localRotation, heading));
        }
    }
    // A 2D path that only moves in depth keeps its initial heading while it follows the path.
    PathMgr::Instance().AddPath(2, 2, {{5, 5, 0}, {5, 5, 10}}, {}, {1, 1}, false);
    comp->InitPathData(2, PathMode::TopDown2D);
    EXPECT_NEAR(headings.back(), 90, 1e-3);
    for (int i = 0; i < 4; ++i) Frame(0.25);
    EXPECT_GT(pos().z, 2.0f);
    EXPECT_TRUE(SameRotation(t()->localRotation, Quaternion::Euler(0, 0, 90)));
}

TEST_F(PathCompTest, UnknownAndUnusablePathsLeaveTheFollowerIdle) {
    comp->InitPathData(42, PathMode::TopDown2D);
    EXPECT_TRUE(LoggedContaining(LogType::Error, "InitPathData data is null id = 42"));
    // A record put straight into the registry: one speed for two waypoints.
    PathMgr::Instance().m_pathDataDic[9] = std::make_shared<PathData>(
        9, 1.0f, std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}},
        std::vector<std::optional<std::string>>{}, std::vector<float>{1}, false);
    comp->InitPathData(9, PathMode::TopDown2D);
    EXPECT_TRUE(LoggedContaining(LogType::Error, "InitPathData path id = 9 refused"));
    for (int i = 0; i < 5; ++i) Frame(0.5);
    EXPECT_EQ(pos(), Vector3(0, 0, 0));
    EXPECT_TRUE(waypoints.empty());
    EXPECT_TRUE(finished.empty());

    // Entries removed while following are never read past the end.
    TwoPointPath(3);
    comp->InitPathData(3, PathMode::TopDown2D);
    comp->pathData()->animSpeeds.clear();
    comp->pathData()->pathEvents.resize(1);
    for (int i = 0; i < 10; ++i) Frame(0.25);
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(waypoints[1].speed, 0.0f);
    EXPECT_FALSE(waypoints[1].event.has_value());
}

TEST_F(PathCompTest, ACallbackThatThrowsIsLoggedAndTheFollowerCarriesOn) {
    TwoPointPath();
    comp->onWaypointChange = [](int, float, const std::optional<std::string>&,
                                const std::vector<Vector3>&) { throw std::runtime_error("boom"); };
    comp->InitPathData(1, PathMode::TopDown2D);
    for (int i = 0; i < 8; ++i) Frame(0.25);
    EXPECT_TRUE(LoggedContaining(LogType::Error, "PathComp onWaypointChange: boom"));
    EXPECT_EQ(finished, std::vector<int>{8});
}

}  // namespace
}  // namespace reef::test
