#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <iterator>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/base/math.h"
#include "tests/binding/binding_fixture.h"
#include "tests/support/math_cases.h"

namespace reef {
namespace {

using ValueTypesTest = test::BindingTest;

// Every case of the shared math table, evaluated by the scripts' value types.
TEST_F(ValueTypesTest, TheSharedMathCases) {
    static const char* const kInputs[] = {"a", "b", "c", "d"};
    for (const test::MathCase& c : test::MathCases()) {
        SCOPED_TRACE(test::Describe(c));
        // A case with more inputs than there are names would lose the extra ones silently, so it
        // stops the test.
        ASSERT_LE(c.in.size(), std::size(kInputs));
        for (std::size_t i = 0; i < std::size(kInputs); ++i) {
            // Names the case does not use are set to nil, so an expression cannot pick up an input
            // left by the case before. With two inputs, a and b get values while c and d are
            // cleared.
            if (i < c.in.size())
                std::visit([&](const auto& v) { lua::Push(L(), v); }, c.in[i]);
            else
                lua_pushnil(L());
            lua_setglobal(L(), kInputs[i]);
        }
        const std::string code = std::string("return ") + c.expr;
        // These cases must fail in Lua. Once the scripts gain the operation the check fails, which
        // shows that the case can be compared on both sides.
        if (c.sides == test::Sides::CppOnly) {
            EXPECT_NE(ErrorOf(code), "") << "the value types have this now: make the case one of "
                                            "both";
            continue;
        }
        // A case may carry a separate expected value for Lua, and below a separate tolerance,
        // where the two sides differ.
        const test::MathValue& want = c.lua ? *c.lua : c.expected;
        // An exception is recorded as a failure of this case, and the loop goes on with the next.
        try {
            // The alternative held by the wanted value decides the C++ type the result is read as.
            const test::MathValue got = std::visit(
                [&](const auto& w) {
                    return test::MathValue(Eval<std::decay_t<decltype(w)>>(code));
                },
                want);
            EXPECT_TRUE(test::Matches(got, want, c.match,
                                      c.luaTolerance > 0 ? c.luaTolerance : c.tolerance));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// What only the scripts' side has: text forms and fresh values.
TEST_F(ValueTypesTest, TextFormsAndFreshConstants) {
    // rawequal ignores __eq and compares identity, so two reads of Vector3.zero must give two
    // tables. A script that changes one then leaves the constant intact.
    ExpectFacts({"tostring(Vector3.New(1, 2, 3)) == '(1.00, 2.00, 3.00)'",
                 "rawequal(Vector3.zero, Vector3.zero) == false"});
}

TEST_F(ValueTypesTest, ConversionKeepsTheMetatableBothWays) {
    // this-> is needed: in its own initializer the plain name L would already mean the local
    // variable.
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
    // An alpha left out becomes 1. The other components have exact binary forms, so they can be
    // compared with ==.
    EXPECT_EQ(Eval<Color>("return Color.New(0.5, 0.25, 0)"), Color(0.5f, 0.25f, 0, 1));
    // A quaternion holds half the angle: for 90 degrees about y, y is sin 45 and w is cos 45, both
    // about 0.7071.
    const Quaternion q = Eval<Quaternion>("return Quaternion.Euler(0, 90, 0)");
    EXPECT_NEAR(q.y, 0.70710678f, 1e-6);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6);
    // A missing component counts as 0, but one of the wrong type is refused, and so is a value
    // that is no table.
    EXPECT_THROW(Eval<Vector3>("return {x = 'one'}"), lua::ArgError);
    EXPECT_THROW(Eval<Vector3>("return 5"), lua::ArgError);

    // Without the base scripts the values are plain tables.
    lua::State bare;
    lua::Push(bare.L(), Vector3(1, 2, 3));
    // lua_getmetatable pushes nothing when there is no metatable, so index -1 is still the vector
    // on the next line.
    EXPECT_FALSE(lua_getmetatable(bare.L(), -1));
    EXPECT_EQ(lua::Get<Vector3>(bare.L(), -1), Vector3(1, 2, 3));
}

}  // namespace
}  // namespace reef
