#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/ui_color.h"

// One table of math cases for both implementations of the value types: the engine's C++ math
// (tests/engine/math_test.cpp) and the scripts' Vector2/3/4, Quaternion and Color
// (tests/binding/value_types_test.cpp). A case is a Lua expression over the inputs a, b, c, d,
// the inputs and the expected result; the C++ side implements every expression under the same
// text. Where the two sides legitimately differ the case says so, and each side checks that
// the difference still holds.
namespace reef::test {

using MathValue = std::variant<bool, float, Vector2, Vector3, Vector4, Quaternion, Color>;

enum class Match {
    Equal,     // the type's own ==: vectors within a squared distance of 1e-10; floats exactly
    Near,      // floats, and every component of a vector or colour, within `tolerance`
    Rotation,  // quaternions: the same rotation (q or -q) within `tolerance` degrees
};

// The side that has the operation, when only one has it.
enum class Sides { Both, CppOnly, LuaOnly };

struct MathCase {
    const char* expr;
    std::vector<MathValue> in;
    MathValue expected;
    Match match = Match::Equal;
    float tolerance = 0;
    Sides sides = Sides::Both;
    std::optional<MathValue> lua = {};  // the value types' result, where it is another
    float luaTolerance = 0;             // a tighter tolerance for the value types (0: the same)
    const char* why = "";               // why the sides differ
};

// Modifiers for the table's rows.
inline MathCase Near(MathCase c, float tolerance) {
    c.match = Match::Near;
    c.tolerance = tolerance;
    return c;
}
inline MathCase Rotation(MathCase c, float degrees) {
    c.match = Match::Rotation;
    c.tolerance = degrees;
    return c;
}
inline MathCase OnlyIn(Sides sides, MathCase c, const char* why) {
    c.sides = sides;
    c.why = why;
    return c;
}
inline MathCase LuaGives(MathValue lua, MathCase c, const char* why) {
    c.lua = lua;
    c.why = why;
    return c;
}
inline MathCase LuaTolerance(float tolerance, MathCase c, const char* why) {
    c.luaTolerance = tolerance;
    c.why = why;
    return c;
}

inline const std::vector<MathCase>& MathCases() {
    using V2 = Vector2;
    using V3 = Vector3;
    using V4 = Vector4;
    using Q = Quaternion;
    const V3 a(1, 2, 3), b(4, 5, 6);
    const Q quarter = Q::Euler(0, 90, 0);  // a quarter turn about y
    const Q minusQuarter(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    constexpr auto Cpp = Sides::CppOnly;
    constexpr auto Lua = Sides::LuaOnly;
    static const std::vector<MathCase> cases = {
        // Constants.
        {"Vector2.zero", {}, V2(0, 0)},
        {"Vector2.one", {}, V2(1, 1)},
        {"Vector2.up", {}, V2(0, 1)},
        {"Vector2.down", {}, V2(0, -1)},
        {"Vector2.left", {}, V2(-1, 0)},
        {"Vector2.right", {}, V2(1, 0)},
        {"Vector3.zero", {}, V3(0, 0, 0)},
        {"Vector3.one", {}, V3(1, 1, 1)},
        {"Vector3.up", {}, V3(0, 1, 0)},
        {"Vector3.down", {}, V3(0, -1, 0)},
        {"Vector3.left", {}, V3(-1, 0, 0)},
        {"Vector3.right", {}, V3(1, 0, 0)},
        {"Vector3.forward", {}, V3(0, 0, 1)},
        {"Vector3.back", {}, V3(0, 0, -1)},
        {"Quaternion.identity", {}, Q(0, 0, 0, 1)},
        {"Color.white", {}, Color(1, 1, 1, 1)},
        {"Color.black", {}, Color(0, 0, 0, 1)},
        {"Color.clear", {}, Color(0, 0, 0, 0)},
        OnlyIn(Lua, {"Color.red", {}, Color(1, 0, 0, 1)},
               "the engine's Color names only white, black and clear"),

        // Vector arithmetic.
        {"a + b", {a, b}, V3(5, 7, 9)},
        {"a - b", {b, a}, V3(3, 3, 3)},
        {"a * b", {2.0f, a}, V3(2, 4, 6)},
        {"a * b", {a, 2.0f}, V3(2, 4, 6)},
        {"a / b", {b, 2.0f}, V3(2, 2.5f, 3)},
        {"-a", {a}, V3(-1, -2, -3)},
        {"Vector3.Dot(a, b)", {a, b}, 32.0f},
        {"Vector3.Cross(a, b)", {V3(1, 0, 0), V3(0, 1, 0)}, V3(0, 0, 1)},
        {"a.magnitude", {V3(3, 4, 0)}, 5.0f},
        Near({"a:Magnitude()", {V3(3, 4, 0)}, 5.0f}, 1e-5f),
        {"a.normalized", {V3(0, 0, 9)}, V3(0, 0, 1)},
        {"a.normalized", {V3(0, 0, 1e-6f)}, V3(0, 0, 0)},  // shorter than 1e-5: zero
        {"Vector3.Normalize(a)", {V3(0, 0, 9)}, V3(0, 0, 1)},
        {"Vector3.Normalize(a)", {V3(0, 0, 0)}, V3(0, 0, 0)},
        {"Vector3.Distance(a, b)", {a, b}, std::sqrt(27.0f)},
        Near({"Vector3.Distance(a, b)", {V3(0, 0, 0), V3(0, 3, 4)}, 5.0f}, 1e-5f),
        {"a + b", {V2(0, 1), V2(1, 0)}, V2(1, 1)},
        {"a.magnitude", {V2(3, 4)}, 5.0f},
        {"a.normalized", {V2(3, 4)}, V2(0.6f, 0.8f)},
        {"a * b", {V4(1, 2, 3, 4), 2.0f}, V4(2, 4, 6, 8)},
        OnlyIn(Lua, {"a * b", {Color(1, 0.5f, 0), 2.0f}, Color(2, 1, 0, 2)},
               "the engine's Color has no arithmetic"),

        // Interpolation: factors are clamped; the unclamped form extrapolates.
        {"Vector3.Lerp(a, b, c)", {a, b, 0.5f}, V3(2.5f, 3.5f, 4.5f)},
        {"Vector3.Lerp(a, b, c)", {a, b, 2.0f}, b},
        {"Vector3.Lerp(a, b, c)", {a, b, -1.0f}, a},
        {"Vector3.LerpUnclamped(a, b, c)", {a, b, 2.0f}, V3(7, 8, 9)},
        {"Vector2.Lerp(a, b, c)", {V2(0, 0), V2(2, 4), 3.0f}, V2(2, 4)},
        OnlyIn(Lua,
               {"Color.Lerp(a, b, c)",
                {Color(0, 0, 0), Color(1, 1, 1), 0.5f},
                Color(0.5f, 0.5f, 0.5f, 1)},
               "the engine's Color has no Lerp"),

        // Equal when the squared length of the difference is below 1e-10.
        {"a == b", {V3(1, 1, 1), V3(1 + 5e-6f, 1, 1)}, true},
        {"a == b", {V3(1, 1, 1), V3(1 + 2e-5f, 1, 1)}, false},
        {"a == b", {V2(1, 1), V2(1, 1 + 5e-6f)}, true},
        {"a == b", {V2(1, 1), V2(1, 1 + 2e-5f)}, false},
        {"a == b", {V4(1, 2, 3, 4), V4(1, 2, 3, 4 + 5e-6f)}, true},
        {"a == b", {V4(1, 2, 3, 4), V4(1, 2, 3, 4.001f)}, false},
        LuaGives(true, {"a == b", {Color(1, 1, 1, 1), Color(1, 1, 1, 1 + 5e-6f)}, false},
                 "the engine's Color compares exactly; the value types' within a squared "
                 "distance of 1e-10"),
        LuaGives(true, {"a == b", {Q(0, 0, 0, 1), Q(0, 0, 1e-4f, 1)}, false},
                 "the engine's Quaternion compares components exactly; the value types' "
                 "when the dot product is above 1 - 1e-6"),
        // q and -q are one rotation, yet equal on neither side; Angle tells.
        {"a == b", {quarter, minusQuarter}, false},
        {"Quaternion.Angle(a, b)", {quarter, minusQuarter}, 0.0f},

        // Unsigned angles in degrees; 0 for a zero vector.
        Near({"Vector3.Angle(a, b)", {V3(1, 0, 0), V3(1, 1, 0)}, 45.0f}, 1e-4f),
        Near({"Vector3.Angle(a, b)", {V3(1, 0, 0), V3(-1, 0, 0)}, 180.0f}, 1e-4f),
        Near({"Vector3.Angle(a, b)", {V3(1, 0, 0), V3(0, 1, 0)}, 90.0f}, 1e-5f),
        {"Vector3.Angle(a, b)", {V3(0, 0, 0), V3(0, 1, 0)}, 0.0f},

        // Euler angles apply z, then x, then y, about fixed axes.
        {"Quaternion.Euler(a, b, c) * d", {0.0f, 90.0f, 0.0f, V3(0, 0, 1)}, V3(1, 0, 0)},
        {"Quaternion.Euler(a, b, c) * d", {90.0f, 0.0f, 0.0f, V3(0, 0, 1)}, V3(0, -1, 0)},
        {"Quaternion.Euler(a, b, c) * d", {0.0f, 0.0f, 90.0f, V3(1, 0, 0)}, V3(0, 1, 0)},
        // z first: right turns to up about z, then x = 90 turns up to forward.
        {"Quaternion.Euler(a, b, c) * d", {90.0f, 0.0f, 90.0f, V3(1, 0, 0)}, V3(0, 0, 1)},
        Near({"Quaternion.Angle(Quaternion.Euler(a, b, c), Quaternion.Euler(0, b, 0) * "
              "Quaternion.Euler(a, 0, 0) * Quaternion.Euler(0, 0, c))",
              {30.0f, 45.0f, 60.0f},
              0.0f},
             0.01f),
        {"Quaternion.Angle(Quaternion.Euler(a), Quaternion.Euler(a.x, a.y, a.z))",
         {V3(10, 20, 30)},
         0.0f},
        Rotation({"Quaternion.AngleAxis(a, b)", {90.0f, V3(0, 1, 0)}, quarter}, 0.01f),
        Rotation({"Quaternion.AngleAxis(a, b)", {30.0f, V3(0, 0, 5)}, Q::Euler(0, 0, 30)}, 0.01f),
        {"Quaternion.identity * a", {a}, a},
        Near({"Quaternion.Angle(a, b)", {Q::identity(), Q::Euler(0, 0, 30)}, 30.0f}, 1e-4f),

        // eulerAngles gives the angles back, each in [0, 360).
        LuaTolerance(
            1e-5f,
            Near({"Quaternion.Euler(a).eulerAngles", {V3(30, 45, 60)}, V3(30, 45, 60)}, 2e-3f),
            "the value types compute in double precision"),
        LuaTolerance(
            1e-5f,
            Near({"Quaternion.Euler(a):ToEulerAngles()", {V3(-30, 300, 0)}, V3(330, 300, 0)},
                 2e-3f),
            "the value types compute in double precision"),
        Near({"Quaternion.Euler(a).eulerAngles", {V3(0, 180, 10)}, V3(0, 180, 10)}, 2e-3f),
        Near({"Quaternion.Euler(a).eulerAngles", {V3(10, -20, 370)}, V3(10, 340, 10)}, 2e-3f),
        // At x = 90 only the combination of y and z is defined: the rotation survives.
        Near({"Quaternion.Angle(Quaternion.Euler(Quaternion.Euler(a).eulerAngles), "
              "Quaternion.Euler(a))",
              {V3(90, 30, 20)},
              0.0f},
             0.05f),

        // Composition and inverse.
        Near({"((a * b) * c - a * (b * c)).magnitude",
              {Q::Euler(10, 20, 30), Q::Euler(-40, 5, 70), V3(1, -2, 3)},
              0.0f},
             1e-4f),
        Near({"Quaternion.Angle(Quaternion.Inverse(a) * a, Quaternion.identity)",
              {Q::Euler(10, 20, 30)},
              0.0f},
             0.01f),
        Near({"(Quaternion.Inverse(a) * (a * b) - b).magnitude",
              {Q::Euler(10, 20, 30), V3(1, -2, 3)},
              0.0f},
             1e-4f),

        // Slerp takes the shorter arc and clamps its factor.
        Rotation({"Quaternion.Slerp(a, b, c)", {Q::identity(), quarter, 0.5f}, Q::Euler(0, 45, 0)},
                 0.01f),
        Rotation({"Quaternion.Slerp(a, b, c)", {Q::identity(), quarter, 7.0f}, quarter}, 0.01f),
        Rotation({"Quaternion.Slerp(a, b, c)", {Q::identity(), quarter, -1.0f}, Q::identity()},
                 0.01f),
        OnlyIn(Cpp,
               Rotation({"Quaternion.SlerpUnclamped(a, b, c)",
                         {Q::identity(), quarter, 2.0f},
                         Q::Euler(0, 180, 0)},
                        0.01f),
               "the value types have no SlerpUnclamped"),
        // -quarter is the same rotation as quarter: halfway is still 45 degrees away, not 135.
        Near({"Quaternion.Angle(Quaternion.Slerp(a, b, c), a)",
              {Q::identity(), minusQuarter, 0.5f},
              45.0f},
             0.01f),
        // 10 and 350 degrees about z meet at 0, not at 180.
        Rotation({"Quaternion.Slerp(a, b, c)",
                  {Q::Euler(0, 0, 10), Q::Euler(0, 0, 350), 0.5f},
                  Q::identity()},
                 0.01f),

        // LookRotation points forward and keeps up in the plane of forward and the hint.
        OnlyIn(Cpp, Rotation({"Quaternion.LookRotation(a)", {V3(0, 0, 1)}, Q::identity()}, 0.01f),
               "the value types have no LookRotation"),
        OnlyIn(Cpp,
               {"Quaternion.LookRotation(a, b) * c",
                {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)},
                V3(1, 0, 0)},
               "the value types have no LookRotation"),
        OnlyIn(Cpp,
               {"Quaternion.LookRotation(a, b) * c",
                {V3(1, 0, 0), V3(0, 1, 0), V3(0, 1, 0)},
                V3(0, 1, 0)},
               "the value types have no LookRotation"),
        OnlyIn(Cpp,
               Near({"Quaternion.LookRotation(a, b) * c",
                     {V3(3, 4, 0), V3(0, 0, -1), V3(0, 0, 1)},
                     V3(0.6f, 0.8f, 0)},
                    1e-4f),
               "the value types have no LookRotation"),
        OnlyIn(Cpp,
               Near({"Vector3.Dot(Quaternion.LookRotation(a, b) * Vector3.up, a)",
                     {V3(3, 4, 0), V3(0, 0, -1)},
                     0.0f},
                    1e-5f),
               "the value types have no LookRotation"),
        // The hint is already perpendicular to forward: up follows it.
        OnlyIn(Cpp,
               {"Vector3.Dot(Quaternion.LookRotation(a, b) * Vector3.up, b) > 0.99",
                {V3(3, 4, 0), V3(0, 0, -1)},
                true},
               "the value types have no LookRotation"),
        // Degenerate input still gives a rotation: up parallel to forward, zero forward.
        OnlyIn(Cpp,
               {"Quaternion.LookRotation(a, b) * c",
                {V3(0, 1, 0), V3(0, 1, 0), V3(0, 0, 1)},
                V3(0, 1, 0)},
               "the value types have no LookRotation"),
        OnlyIn(Cpp, Rotation({"Quaternion.LookRotation(a)", {V3(0, 0, 0)}, Q::identity()}, 0.01f),
               "the value types have no LookRotation"),

        // Vector Slerp turns about the origin and blends the lengths: a quarter turn from
        // length 1 to length 2 is at 45 degrees and length 1.5 halfway.
        OnlyIn(Cpp,
               Near({"Vector3.Slerp(a, b, c).magnitude", {V3(1, 0, 0), V3(0, 2, 0), 0.5f}, 1.5f},
                    1e-5f),
               "the value types have no Vector3.Slerp"),
        OnlyIn(Cpp,
               Near({"Vector3.Angle(Vector3.Slerp(a, b, c), Vector3.New(1, 1, 0))",
                     {V3(1, 0, 0), V3(0, 2, 0), 0.5f},
                     0.0f},
                    0.01f),
               "the value types have no Vector3.Slerp"),
        OnlyIn(Cpp, {"Vector3.Slerp(a, b, c)", {V3(1, 0, 0), V3(0, 2, 0), 3.0f}, V3(0, 2, 0)},
               "the value types have no Vector3.Slerp"),
        // Opposite directions turn about some perpendicular axis, keeping the length.
        OnlyIn(Cpp,
               Near({"Vector3.Slerp(a, b, c).magnitude", {V3(2, 0, 0), V3(-2, 0, 0), 0.5f}, 2.0f},
                    1e-5f),
               "the value types have no Vector3.Slerp"),
        OnlyIn(Cpp,
               Near({"Vector3.Slerp(a, b, c).x", {V3(2, 0, 0), V3(-2, 0, 0), 0.5f}, 0.0f}, 1e-5f),
               "the value types have no Vector3.Slerp"),
        // From the origin there is no direction: a straight line.
        OnlyIn(Cpp, {"Vector3.Slerp(a, b, c)", {V3(0, 0, 0), V3(4, 0, 0), 0.25f}, V3(1, 0, 0)},
               "the value types have no Vector3.Slerp"),
    };
    return cases;
}

// The components of a value, for messages and Near.
inline std::vector<float> Components(const MathValue& v) {
    return std::visit(
        [](const auto& x) -> std::vector<float> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>)
                return {x ? 1.0f : 0.0f};
            else if constexpr (std::is_same_v<T, float>)
                return {x};
            else if constexpr (std::is_same_v<T, Vector2>)
                return {x.x, x.y};
            else if constexpr (std::is_same_v<T, Vector3>)
                return {x.x, x.y, x.z};
            else if constexpr (std::is_same_v<T, Color>)
                return {x.r, x.g, x.b, x.a};
            else
                return {x.x, x.y, x.z, x.w};
        },
        v);
}

inline std::string Describe(const MathValue& v) {
    static const char* const kNames[] = {"bool",    "float",      "Vector2", "Vector3",
                                         "Vector4", "Quaternion", "Color"};
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    std::ostringstream out;
    out.precision(9);
    const auto parts = Components(v);
    if (parts.size() == 1) {
        out << parts[0];
        return out.str();
    }
    out << kNames[v.index()] << "(";
    for (std::size_t i = 0; i < parts.size(); ++i) out << (i ? ", " : "") << parts[i];
    out << ")";
    return out.str();
}

// The row, for traces: "a + b with Vector3(1, 2, 3), Vector3(4, 5, 6)".
inline std::string Describe(const MathCase& c) {
    std::string out = c.expr;
    for (std::size_t i = 0; i < c.in.size(); ++i) out += (i ? ", " : " with ") + Describe(c.in[i]);
    if (*c.why) out += std::string(" [") + c.why + "]";
    return out;
}

inline ::testing::AssertionResult Matches(const MathValue& got, const MathValue& want, Match match,
                                          float tolerance) {
    auto failure = [&] {
        return ::testing::AssertionFailure()
               << "got " << Describe(got) << ", want " << Describe(want)
               << (match == Match::Near       ? " within " + std::to_string(tolerance)
                   : match == Match::Rotation ? " within " + std::to_string(tolerance) + " degrees"
                                              : std::string());
    };
    if (got.index() != want.index()) return failure();
    bool ok = false;
    if (match == Match::Rotation) {
        ok = Quaternion::Angle(std::get<Quaternion>(got), std::get<Quaternion>(want)) <= tolerance;
    } else if (match == Match::Near) {
        const auto g = Components(got), w = Components(want);
        ok = true;
        for (std::size_t i = 0; i < g.size(); ++i) ok = ok && std::fabs(g[i] - w[i]) <= tolerance;
    } else {
        ok = got == want;
    }
    return ok ? ::testing::AssertionSuccess() : failure();
}

}  // namespace reef::test
