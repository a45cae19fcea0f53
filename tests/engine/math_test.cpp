#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/math_json.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace reef {
namespace {

std::string Str(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

// Same rotation (q and -q included), within a small angle.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                        float degrees = 0.01f) {
    float angle = Quaternion::Angle(a, b);
    // A NaN angle fails this comparison and so ends as a failure.
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rotations differ by " << angle << " degrees: (" << a.x << ", " << a.y << ", " << a.z
           << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, VectorArithmeticAndTheEqualityRule) {
    const Vector3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vector3(5, 7, 9));
    EXPECT_EQ(b - a, Vector3(3, 3, 3));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(b / 2, Vector3(2, 2.5f, 3));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(Vector3::Dot(a, b), 32);
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3(3, 4, 0).magnitude(), 5);
    EXPECT_EQ(Vector3(0, 0, 9).normalized(), Vector3::forward());
    EXPECT_EQ(Vector3(0, 0, 1e-6f).normalized(), Vector3::zero());
    EXPECT_EQ(Vector3::Distance(a, b), std::sqrt(27.0f));
    // Factors are clamped; the unclamped form extrapolates.
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(2.5f, 3.5f, 4.5f));
    EXPECT_EQ(Vector3::Lerp(a, b, 2), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2), Vector3(7, 8, 9));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 3), Vector2(2, 4));
    EXPECT_EQ(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));

    // Equal when the squared length of the difference is below 1e-10.
    EXPECT_EQ(Vector3(1, 1, 1), Vector3(1 + 5e-6f, 1, 1));
    EXPECT_NE(Vector3(1, 1, 1), Vector3(1 + 2e-5f, 1, 1));
    EXPECT_EQ(Vector2(1, 1), Vector2(1, 1 + 5e-6f));
    EXPECT_NE(Vector2(1, 1), Vector2(1, 1 + 2e-5f));
    EXPECT_EQ(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4 + 5e-6f));
    EXPECT_NE(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.001f));

    EXPECT_NEAR(Vector3::Angle(Vector3::right(), Vector3(1, 1, 0)), 45, 1e-4);
    EXPECT_NEAR(Vector3::Angle(Vector3::right(), Vector3(-1, 0, 0)), 180, 1e-4);
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0);
}

TEST(MathTest, EulerAnglesApplyZThenXThenYAboutFixedAxes) {
    EXPECT_EQ(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    EXPECT_EQ(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    EXPECT_EQ(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    // z first: right turns to up about z, then x = 90 turns up to forward.
    EXPECT_EQ(Quaternion::Euler(90, 0, 90) * Vector3::right(), Vector3::forward());
    EXPECT_TRUE(SameRotation(
        Quaternion::Euler(30, 45, 60),
        Quaternion::Euler(0, 45, 0) * Quaternion::Euler(30, 0, 0) * Quaternion::Euler(0, 0, 60)));
    // The template loader reads Euler angles the same way.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(30, 45, 60), QuaternionFromEuler(30, 45, 60)));
    EXPECT_TRUE(
        SameRotation(Quaternion::AngleAxis(90, Vector3::up()), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(30, {0, 0, 5}), Quaternion::Euler(0, 0, 30)));

    // eulerAngles gives the angles back, each in [0, 360).
    struct Case {
        Vector3 in, out;
    };
    for (const Case& c : std::vector<Case>{{{30, 45, 60}, {30, 45, 60}},
                                           {{-30, 300, 0}, {330, 300, 0}},
                                           {{0, 180, 10}, {0, 180, 10}},
                                           {{10, -20, 370}, {10, 340, 10}}}) {
        SCOPED_TRACE(Str(c.in));
        ExpectNear(Quaternion::Euler(c.in).eulerAngles(), c.out, 2e-3f);
    }
    // At x = 90 only the combination of y and z is defined: the rotation survives.
    const Quaternion gimbal = Quaternion::Euler(90, 30, 20);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(gimbal.eulerAngles()), gimbal, 0.05f));
}

TEST(MathTest, CompositionAndInverse) {
    const Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 5, 70);
    const Vector3 v(1, -2, 3);
    ExpectNear((a * b) * v, a * (b * v));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(a) * a, Quaternion::identity()));
    ExpectNear(Quaternion::Inverse(a) * (a * v), v);
}

TEST(MathTest, SlerpTakesTheShorterArcAndClampsItsFactor) {
    const Quaternion start = Quaternion::identity(), end = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, 7), end));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, -1), start));
    EXPECT_TRUE(
        SameRotation(Quaternion::SlerpUnclamped(start, end, 2), Quaternion::Euler(0, 180, 0)));
    // -end is the same rotation as end: halfway is still 45 degrees away, not 135.
    const Quaternion negated(-end.x, -end.y, -end.z, -end.w);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(start, negated, 0.5f), start), 45, 0.01);
    // 10 and 350 degrees about z meet at 0, not at 180.
    EXPECT_TRUE(SameRotation(
        Quaternion::Slerp(Quaternion::Euler(0, 0, 10), Quaternion::Euler(0, 0, 350), 0.5f),
        Quaternion::identity()));
}

TEST(MathTest, LookRotationPointsForwardAndKeepsUpInPlane) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity()));
    const Quaternion r = Quaternion::LookRotation(Vector3::right(), Vector3::up());
    EXPECT_EQ(r * Vector3::forward(), Vector3::right());
    EXPECT_EQ(r * Vector3::up(), Vector3::up());

    const Vector3 dir(3, 4, 0), upHint(0, 0, -1);
    const Quaternion q = Quaternion::LookRotation(dir, upHint);
    ExpectNear(q * Vector3::forward(), dir.normalized());
    const Vector3 up = q * Vector3::up();
    EXPECT_NEAR(Vector3::Dot(up, dir), 0, 1e-5);
    EXPECT_GT(Vector3::Dot(up, upHint), 0.99f);  // the hint is already perpendicular

    // Degenerate input still gives a rotation: up parallel to forward, zero forward.
    const Quaternion straightUp = Quaternion::LookRotation(Vector3::up(), Vector3::up());
    EXPECT_EQ(straightUp * Vector3::forward(), Vector3::up());
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
}

TEST(MathTest, VectorSlerpTurnsAboutTheOriginAndBlendsLengths) {
    // A quarter turn from length 1 to length 2: halfway is 45 degrees at length 1.5.
    const Vector3 mid = Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
    EXPECT_NEAR(mid.magnitude(), 1.5f, 1e-5);
    EXPECT_NEAR(Vector3::Angle(mid, {1, 1, 0}), 0, 0.01);
    EXPECT_EQ(Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 3), Vector3(0, 2, 0));
    // Opposite directions turn about some perpendicular axis, keeping the length.
    const Vector3 across = Vector3::Slerp({2, 0, 0}, {-2, 0, 0}, 0.5f);
    EXPECT_NEAR(across.magnitude(), 2, 1e-5);
    EXPECT_NEAR(across.x, 0, 1e-5);
    // From the origin there is no direction: a straight line.
    EXPECT_EQ(Vector3::Slerp(Vector3::zero(), {4, 0, 0}, 0.25f), Vector3(1, 0, 0));
}

class TransformMathTest : public ::testing::Test {
protected:
    void SetUp() override { MainThread::Claim(); }
    void TearDown() override { World::Get().Clear(); }
};

TEST_F(TransformMathTest, LocalAndWorldRoundTripUnderARotatedScaledParent) {
    Transform* parent = GameObject::Create("parent")->transform();
    parent->localPosition = {10, 0, 0};
    parent->localRotation = Quaternion::Euler(0, 0, 90);
    parent->localScale = {2, 3, 4};
    Transform* child = GameObject::Create("child")->transform();
    child->SetParent(parent);
    child->localPosition = {1, 0, 0};
    child->localRotation = Quaternion::Euler(0, 30, 0);
    child->localScale = {0.5f, 0.5f, 0.5f};

    // Scale, then rotate, then move: local x of the parent is world y, scaled by 2.
    EXPECT_EQ(parent->TransformPoint({1, 0, 0}), Vector3(10, 2, 0));
    // (0, 1, 0) is scaled to (0, 3, 0), turned by 90 degrees about z to (-3, 0, 0), then moved by
    // 10 to (7, 0, 0).
    EXPECT_EQ(parent->TransformPoint({0, 1, 0}), Vector3(7, 0, 0));
    EXPECT_EQ(child->position(), Vector3(10, 2, 0));
    EXPECT_TRUE(
        SameRotation(child->rotation(), Quaternion::Euler(0, 0, 90) * Quaternion::Euler(0, 30, 0)));
    // Directions rotate only, vectors are scaled too.
    ExpectNear(parent->TransformDirection({1, 0, 0}), {0, 1, 0});
    // Scale and turn apply but not the parent's position, or x would be 10 here.
    ExpectNear(parent->TransformVector({1, 0, 0}), {0, 2, 0});
    ExpectNear(parent->InverseTransformVector({0, 2, 0}), {1, 0, 0});
    ExpectNear(child->InverseTransformDirection(child->TransformDirection({1, 2, 3})), {1, 2, 3});

    // The child's turn under the parent's unequal scale skews its space, which no single position,
    // rotation and scale can describe. The round trips therefore test the inverse of the whole
    // chain, in both directions.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, -2, 3), Vector3(-40, 7, 0.5f)}) {
        SCOPED_TRACE(Str(p));
        ExpectNear(child->InverseTransformPoint(child->TransformPoint(p)), p);
        ExpectNear(child->TransformPoint(child->InverseTransformPoint(p)), p);
    }

    // Setting world values keeps them under the parent.
    child->set_position({-3, 5, 7});
    ExpectNear(child->position(), {-3, 5, 7});
    // Recomputes the world point from the stored local one. Undoing move, turn and scale takes
    // (-3, 5, 7) to (-13, 5, 7), then (5, 13, 7), then about (2.5, 4.33, 1.75).
    ExpectNear(parent->TransformPoint(child->localPosition), {-3, 5, 7});
    const Quaternion world = Quaternion::Euler(15, -60, 120);
    child->set_rotation(world);
    // World rotation is the parent's times the local one, so the setter has to store the parent's
    // inverse times this value.
    EXPECT_TRUE(SameRotation(child->rotation(), world));
    ExpectNear(child->up(), world * Vector3::up());

    // Without skew the lossy scale is the product along the child's own axes: the parent's x
    // scale lies along the world y axis after its quarter turn.
    child->localRotation = Quaternion::identity();
    // The products are 2 * 0.5, 3 * 0.5 and 4 * 0.5.
    ExpectNear(child->lossyScale(), {1, 1.5f, 2});
}

TEST_F(TransformMathTest, ZeroScaleMapsBackToZero) {
    Transform* t = GameObject::Create("flat")->transform();
    t->localScale = {1, 0, 1};
    EXPECT_EQ(t->TransformPoint({1, 5, 1}), Vector3(1, 0, 1));
    // The flattened y cannot be recovered: dividing 5 by the scale of 0 would give infinity, and
    // the inverse gives 0 instead. The x and z values come back unchanged.
    EXPECT_EQ(t->InverseTransformPoint({1, 5, 1}), Vector3(1, 0, 1));
}

}  // namespace
}  // namespace reef
