#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paths/catmull_rom_curve.h"
#include "paths/curve.h"
#include "paths/path_curve.h"
#include "tests/paths/paths_fixture.h"

namespace reef::test {
namespace {

using CurveTest = PathsTest;

const std::vector<Vector3> kLine{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
const std::vector<Vector3> kWave{{0, 0, 0}, {10, 5, 0}, {20, -5, 0}, {30, 0, 0}, {35, 10, 2}};

TEST_F(CurveTest, HermitePassesThroughItsNodes) {
    Curve c(false, InterpolationMode::Hermite, kLine, 5);
    ExpectNear(c.GetPositionOnCurve(0.5f), {10, 0, 0}, 1e-4f);
    const Vector3 end = c.GetPositionOnCurve(1);
    EXPECT_EQ(end.x, 20.0f);  // exactly the last node
    EXPECT_EQ(end.y, 0.0f);
    EXPECT_EQ(end.z, 0.0f);
    // Out of range: the first segment at 0, the last at 1.
    EXPECT_EQ(c.GetPositionOnCurve(-3).x, 0.0f);
    EXPECT_EQ(c.GetPositionOnCurve(7).x, 20.0f);
    // Along a straight line the position grows with the length fraction.
    float previous = -1;
    for (int i = 0; i <= 200; ++i) {
        const Vector3 p = c.GetPositionOnCurve(float(i) / 200);
        ASSERT_TRUE(std::isfinite(p.x)) << i;
        EXPECT_GE(p.x, previous) << i;
        previous = p.x;
    }
}

TEST_F(CurveTest, BSplineStartsNearNotAtTheFirstNode) {
    Curve c(false, InterpolationMode::BSpline, kLine, 5);
    // 0.16667 * N[-1 -> 0] + 0.66667 * N[0] + 0.16667 * N[1]
    ExpectNear(c.GetPositionOnCurve(0), {1.6667f, 0, 0}, 1e-3f);
    EXPECT_EQ(c.GetPositionOnCurve(-1), c.GetPositionOnCurve(0));
    ExpectNear(c.GetPositionOnCurve(1), {18.3333f, 0, 0}, 1e-3f);
    EXPECT_EQ(Curve(4).interpolationMode(), InterpolationMode::BSpline);  // a new curve's mode
}

TEST_F(CurveTest, NodePositionsSpanTheOpenCurveAndStopBeforeTheClosingSegment) {
    Curve open(false, InterpolationMode::Hermite, kWave, 5);
    const auto& node = open.curveLength->nodePosInCurve;
    ASSERT_EQ(node.size(), kWave.size());
    EXPECT_EQ(node.front(), 0.0f);
    EXPECT_EQ(node.back(), 1.0f);  // set exactly, whatever the running sum gave
    for (std::size_t i = 1; i < node.size(); ++i) EXPECT_GT(node[i], node[i - 1]);
    EXPECT_EQ(open.curveLength->subSegLength.size(), 4u * 5u);
    EXPECT_EQ(open.curveLength->subSegPos.size(), 4u * 5u + 1);

    Curve closed(true, InterpolationMode::Hermite, kWave, 5);
    EXPECT_EQ(closed.segmentCount(), 5);
    ASSERT_EQ(closed.curveLength->nodePosInCurve.size(), kWave.size());
    EXPECT_LT(closed.curveLength->nodePosInCurve.back(), 1.0f);  // the closing segment follows
    ExpectNear(closed.GetPositionOnCurve(1), kWave.front(), 1e-3f);
}

TEST_F(CurveTest, TheSegmentCacheNeverMixesLayouts) {
    // One curve shared by several followers: positions (Hermite layout) interleaved with
    // lengths (always the B-spline layout) and with other segments give what a fresh curve
    // gives.
    Curve shared(false, InterpolationMode::Hermite, kWave, 5);
    const std::vector<float> params{0.1f, 0.6f, 0.1f, 0.95f, 0.35f};
    for (float p : params) {
        Curve fresh(false, InterpolationMode::Hermite, kWave, 5);
        const Vector3 expected = fresh.GetPositionOnCurve(p);
        shared.getSegmentLengthIn(0, 0, 1, 0);
        shared.getSegmentLengthIn(3, 0.2f, 0.4f, 0);
        EXPECT_EQ(shared.GetPositionOnCurve(p), expected) << p;
        EXPECT_EQ(shared.GetPositionOnCurve(p), expected) << p;  // served from the cache
    }
    EXPECT_NEAR(shared.getSegmentLengthIn(1, 0, 1, 0),
                Curve(false, InterpolationMode::Hermite, kWave, 5).getSegmentLengthIn(1, 0, 1, 0),
                1e-5);
}

TEST_F(CurveTest, DegenerateCurvesStayInRange) {
    // All nodes at one place: no length to share out, the fractions spread evenly.
    const std::vector<Vector3> still(3, Vector3(3, 3, 3));
    Curve c(false, InterpolationMode::BSpline, still, 5);
    EXPECT_EQ(c.curveLength->lengthOfCurve, 0.0f);
    for (float f : c.curveLength->subSegLength) EXPECT_FLOAT_EQ(f, 0.1f);
    ASSERT_EQ(c.curveLength->nodePosInCurve.size(), 3u);
    EXPECT_FLOAT_EQ(c.curveLength->nodePosInCurve[1], 0.5f);
    EXPECT_EQ(c.curveLength->nodePosInCurve[2], 1.0f);
    ExpectNear(c.GetPositionOnCurve(0.3f), {3, 3, 3}, 1e-3f);  // the weights sum to 1.00001

    // Empty sub-segments (a B-spline segment whose four points are all at the origin) are never
    // chosen, not even for a value equal to their boundaries: it goes to the next one.
    Curve gap(false, InterpolationMode::BSpline,
              {{-10, 5, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 5, 0}}, 5);
    const auto& bounds = gap.curveLength->subSegPos;
    ASSERT_EQ(bounds[10], bounds[15]);  // segment 2 has no length
    for (float b : bounds) {
        const Vector3 p = gap.GetPositionOnCurve(b);
        EXPECT_TRUE(std::isfinite(p.x)) << b;
        EXPECT_TRUE(std::isfinite(p.y)) << b;
    }
    ExpectNear(gap.GetPositionOnCurve(bounds[10]), {0, 0, 0}, 1e-4f);

    // Fewer than two points are refused; the curve keeps what it had.
    c.SetPoints({{1, 1, 1}}, false, nullptr);
    EXPECT_TRUE(LoggedContaining(LogType::Error, "Curves:SetPoints: points.Length < 2"));
    EXPECT_EQ(c.m_controlNodesPosition.size(), 3u);
    Curve empty(5);
    empty.SetPoints({{1, 1, 1}}, false, nullptr);
    EXPECT_EQ(empty.GetPositionOnCurve(0.5f), Vector3::zero());

    // Modes that are not evaluated give the zero vector.
    Curve linear(false, InterpolationMode::Linear, kLine, 5);
    EXPECT_EQ(linear.GetPositionOnCurve(0.5f), Vector3::zero());
}

TEST_F(CurveTest, TwoPointCatmullRomStartsAtRestAndEndsOnTheLastPoint) {
    CatmullRomCurve c({{0, 0, 0}, {10, 0, 0}}, 10);
    c.FinalizePath(false);
    ASSERT_EQ(c.controlPoints.size(), 2u);
    EXPECT_EQ(c.controlPoints[0], Vector3(10, 0, 0));
    EXPECT_EQ(c.controlPoints[1], Vector3(20, 0, 0));
    EXPECT_EQ(c.GetPoint(0), Vector3(0, 0, 0));
    EXPECT_EQ(c.GetPoint(1), Vector3(10, 0, 0));
    EXPECT_EQ(c.timesTable.size(), 20u);
    EXPECT_NEAR(c.length, 10, 1e-4);
    ASSERT_EQ(c.wpLengths.size(), 2u);
    EXPECT_EQ(c.wpLengths[0], 0.0f);
    EXPECT_NEAR(c.wpLengths[1], 10, 1e-4);

    CatmullRomCurve loop(kWave, 10);
    loop.FinalizePath(true);
    EXPECT_EQ(loop.controlPoints[0], kWave[3]);
    EXPECT_EQ(loop.controlPoints[1], kWave[1]);
}

TEST_F(CurveTest, ConstantPathPercentIsMonotonicAndEvensOutTheSpeed) {
    CatmullRomCurve c(kWave, 10);
    c.FinalizePath(false);
    EXPECT_EQ(c.ConvertToConstantPathPerc(0), 0.0f);
    EXPECT_EQ(c.ConvertToConstantPathPerc(-2), 0.0f);
    EXPECT_EQ(c.ConvertToConstantPathPerc(1), 1.0f);
    EXPECT_EQ(c.ConvertToConstantPathPerc(3), 1.0f);
    float previous = 0;
    for (int i = 0; i <= 2000; ++i) {
        const float p = c.ConvertToConstantPathPerc(float(i) / 2000);
        ASSERT_GE(p, previous) << i;
        ASSERT_LE(p, 1.0f) << i;
        previous = p;
    }
    // A fraction that rounds up to the full length finds no entry beyond it: the end.
    const float justBelow = std::nextafter(1.0f, 0.0f);
    EXPECT_GE(c.ConvertToConstantPathPerc(justBelow), c.ConvertToConstantPathPerc(0.999f));
    EXPECT_LE(c.ConvertToConstantPathPerc(justBelow), 1.0f);

    // Equal fractions of time cover (nearly) equal lengths; the raw parameter does not.
    auto spread = [&](bool constant) {
        float lo = 1e30f, hi = 0;
        for (int i = 1; i <= 50; ++i) {
            auto at = [&](int k) {
                const float f = float(k) / 50;
                return c.GetPoint(constant ? c.ConvertToConstantPathPerc(f) : f);
            };
            const float d = Vector3::Distance(at(i - 1), at(i));
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        return hi / lo;
    };
    EXPECT_LT(spread(true), 1.1f);
    EXPECT_GT(spread(false), 2.0f);

    float sum = 0;
    for (float l : c.wpLengths) sum += l;
    EXPECT_NEAR(sum, c.length, c.length * 0.01f);

    // Zero length: no entry lies beyond the wanted length; the lookup answers 1.
    CatmullRomCurve still(std::vector<Vector3>(3, Vector3(1, 2, 3)), 10);
    still.FinalizePath(false);
    EXPECT_EQ(still.length, 0.0f);
    EXPECT_EQ(still.ConvertToConstantPathPerc(0.5f), 1.0f);
}

TEST_F(CurveTest, StrategiesMapRunTimeToPositionsAndWaypoints) {
    auto data =
        std::make_shared<PathData>(1, 4.0f, kWave, std::vector<std::optional<std::string>>{},
                                   std::vector<float>(5, 1.0f), false);
    PathSplineCurve spline;
    spline.Init(data);
    EXPECT_EQ(spline.m_perSegTime, 1.0f);
    const auto& node = spline.m_pointInCurve;
    // Every segment takes one second; a waypoint's time gives its node position.
    EXPECT_FLOAT_EQ(spline.CalcPathPercent(2), node[2]);
    EXPECT_FLOAT_EQ(spline.CalcPathPercent(2.5f), (node[2] + node[3]) / 2);
    EXPECT_FLOAT_EQ(spline.CalcPathPercent(-0.5f), -0.5f * node[1]);  // fmod keeps the sign
    EXPECT_EQ(spline.CalcPathPercent(-1), 1.0f);
    EXPECT_EQ(spline.CalcPathPercent(4), 1.0f);
    EXPECT_EQ(spline.CalcPathPercent(NAN), 1.0f);
    EXPECT_TRUE(spline.CheckIfReachNextKeyPoint(1, node[2], 0));
    EXPECT_FALSE(spline.CheckIfReachNextKeyPoint(1, node[2] - 1e-4f, 0));
    EXPECT_FALSE(spline.CheckIfReachNextKeyPoint(4, 1, 0));

    PathCatmullRomCurve cr;
    cr.Init(data);
    const float len = cr.m_curve->length;
    const float first = cr.m_wpLengths[1] / len;  // fraction of the length at waypoint 1
    EXPECT_EQ(cr.GetWaypointIndexFromPerc(0, true), 0);
    EXPECT_EQ(cr.GetWaypointIndexFromPerc(first * 0.5f, true), 0);
    EXPECT_EQ(cr.GetWaypointIndexFromPerc(first * 0.5f, false), 1);
    EXPECT_EQ(cr.GetWaypointIndexFromPerc(first * 1.02f, true), 1);
    EXPECT_EQ(cr.GetWaypointIndexFromPerc(1, true), 4);
    EXPECT_EQ(cr.GetWaypointIndexFromPerc(NAN, true), 0);
    ExpectNear(cr.UpateRunTime(4, 4), kWave.back(), 1e-4f);
    EXPECT_FALSE(cr.isPointChange);
    cr.UpateRunTime(4, 3);
    EXPECT_TRUE(cr.isPointChange);
}

}  // namespace
}  // namespace reef::test
