#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/math.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ValueTypesTest = test::BindingTest;

TEST_F(ValueTypesTest, Vector3Arithmetic) {
    Run(R"(
        function near(a, b) return math.abs(a - b) < 1e-5 end
        a = Vector3.New(1, 2, 3)
        b = Vector3.New(4, 5, 6)
    )");
    const char* truths[] = {
        "a + b == Vector3.New(5, 7, 9)",
        "b - a == Vector3.New(3, 3, 3)",
        "a * 2 == 2 * a and a * 2 == Vector3.New(2, 4, 6)",
        "b / 2 == Vector3.New(2, 2.5, 3)",
        "-a == Vector3.New(-1, -2, -3)",
        "Vector3.Dot(a, b) == 32",
        "Vector3.Cross(Vector3.right, Vector3.up) == Vector3.forward",
        "near(Vector3.New(3, 4, 0):Magnitude(), 5) and Vector3.New(3, 4, 0).magnitude == 5",
        "Vector3.Normalize(Vector3.New(0, 0, 9)) == Vector3.forward",
        "Vector3.Normalize(Vector3.zero) == Vector3.zero",
        "Vector3.Lerp(a, b, 0.5) == Vector3.New(2.5, 3.5, 4.5)",
        "Vector3.Lerp(a, b, 2) == b",
        "near(Vector3.Distance(Vector3.zero, Vector3.New(0, 3, 4)), 5)",
        "near(Vector3.Angle(Vector3.right, Vector3.up), 90)",
        // Equality tolerates a squared distance below 1e-10, not more.
        "Vector3.New(1, 1, 1) == Vector3.New(1 + 5e-6, 1, 1)",
        "Vector3.New(1, 1, 1) ~= Vector3.New(1 + 2e-5, 1, 1)",
        "tostring(a) == '(1.00, 2.00, 3.00)'",
        "rawequal(Vector3.zero, Vector3.zero) == false",  // a fresh vector each time
        "Vector2.New(3, 4).magnitude == 5 and Vector2.up + Vector2.right == Vector2.one",
        "Vector4.New(1, 2, 3, 4) * 2 == Vector4.New(2, 4, 6, 8)",
        "Color.New(1, 0.5, 0) * 2 == Color.New(2, 1, 0, 2) and Color.red.a == 1",
        "Color.Lerp(Color.black, Color.white, 0.5) == Color.New(0.5, 0.5, 0.5, 1)",
    };
    for (const char* t : truths) EXPECT_TRUE(Eval<bool>(std::string("return ") + t)) << t;
}

TEST_F(ValueTypesTest, QuaternionRotations) {
    Run("function near(a, b) return math.abs(a - b) < 1e-4 end");
    const char* truths[] = {
        // Yaw turns forward into right; pitch turns forward down.
        "Quaternion.Euler(0, 90, 0) * Vector3.forward == Vector3.right",
        "Quaternion.Euler(90, 0, 0) * Vector3.forward == Vector3.down",
        "Quaternion.Euler(0, 0, 90) * Vector3.right == Vector3.up",
        // z first, then x, then y, about the fixed axes.
        "Quaternion.Euler(30, 45, 60) == Quaternion.Euler(0, 45, 0) * Quaternion.Euler(30, 0, 0)"
        " * Quaternion.Euler(0, 0, 60)",
        "Quaternion.Euler(Vector3.New(10, 20, 30)) == Quaternion.Euler(10, 20, 30)",
        "Quaternion.AngleAxis(90, Vector3.up) == Quaternion.Euler(0, 90, 0)",
        "Quaternion.identity * Vector3.New(1, 2, 3) == Vector3.New(1, 2, 3)",
        "near(Quaternion.Angle(Quaternion.identity, Quaternion.Euler(0, 0, 30)), 30)",
        "Quaternion.Inverse(Quaternion.Euler(10, 20, 30)) * Quaternion.Euler(10, 20, 30)"
        " == Quaternion.identity",
        // Round trip through Euler angles.
        "Quaternion.Euler(30, 45, 60).eulerAngles == Vector3.New(30, 45, 60)",
        "Quaternion.Euler(-30, 300, 0):ToEulerAngles() == Vector3.New(330, 300, 0)",
        // Slerp: clamped, and along the shorter arc even when the target has the other sign.
        "Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 0.5)"
        " == Quaternion.Euler(0, 45, 0)",
        "Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 7)"
        " == Quaternion.Euler(0, 90, 0)",
        "Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), -1) == "
        "Quaternion.identity",
        "near(Quaternion.Angle(Quaternion.Slerp(Quaternion.identity, "
        "    (function(q) return Quaternion.New(-q.x, -q.y, -q.z, -q.w) end)(Quaternion.Euler(0, "
        "90, 0)),"
        "    0.5), Quaternion.identity), 45)",
    };
    for (const char* t : truths) EXPECT_TRUE(Eval<bool>(std::string("return ") + t)) << t;
}

TEST_F(ValueTypesTest, ConversionKeepsTheMetatableBothWays) {
    lua_State* L = this->L();
    lua::Push(L, Vector3(1, 2, 3));
    lua_setglobal(L, "v");
    lua::Push(L, Quaternion(0, 0, 0, 1));
    lua_setglobal(L, "q");
    lua::Push(L, Color(1, 0, 0, 0.5f));
    lua_setglobal(L, "c");
    lua::Push(L, Vector2(5, 6));
    lua_setglobal(L, "v2");
    ExpectFacts({"getmetatable(v) == Vector3", "v + v == Vector3.New(2, 4, 6)",
                 "q * Vector3.up == Vector3.up", "c.a == 0.5", "v2.magnitude > 7"});

    EXPECT_EQ(Eval<Vector3>("return Vector3.New(1, 2, 3) * 2"), Vector3(2, 4, 6));
    EXPECT_EQ(Eval<Vector3>("return {x = 1, y = 2}"), Vector3(1, 2, 0));  // z absent
    EXPECT_EQ(Eval<Vector2>("return Vector2.New(7, 8)"), Vector2(7, 8));
    EXPECT_EQ(Eval<Vector4>("return Vector4.New(1, 2, 3, 4)"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(Eval<Color>("return Color.New(0.5, 0.25, 0)"), Color(0.5f, 0.25f, 0, 1));
    const Quaternion q = Eval<Quaternion>("return Quaternion.Euler(0, 90, 0)");
    EXPECT_NEAR(q.y, 0.70710678f, 1e-6);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6);
    EXPECT_THROW(Eval<Vector3>("return {x = 'one'}"), lua::ArgError);
    EXPECT_THROW(Eval<Vector3>("return 5"), lua::ArgError);

    // Without the base scripts the values are plain tables.
    lua::State bare;
    lua::Push(bare.L(), Vector3(1, 2, 3));
    EXPECT_FALSE(lua_getmetatable(bare.L(), -1));
    EXPECT_EQ(lua::Get<Vector3>(bare.L(), -1), Vector3(1, 2, 3));
}

}  // namespace
}  // namespace reef
