/*
 * Checks the engine's vectors, quaternions and colors against a shared table of cases, and
 * transforms against worked numbers and a plain recomputation. A shared case holds an expression
 * as text with its inputs; CppForms maps that text and the input types to a C++ lambda, and the
 * first test runs the lambda and matches its result. The transform tests build small hierarchies
 * and read points, vectors and rotations back through them. The last one changes a hierarchy step
 * by step, so each step starts from the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/math_json.h"
#include "engine/core/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/math_cases.h"

namespace reef {
namespace {

std::string Str(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

// Same rotation (q and -q included), within a small angle.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                        float degrees = 0.01f) {
    // The angle is compared instead of the four components, because q and -q differ in every sign
    // and yet turn alike. A NaN angle fails as well, since the comparison is then false.
    float angle = Quaternion::Angle(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rotations differ by " << angle << " degrees: (" << a.x << ", " << a.y << ", " << a.z
           << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    // The tolerance is absolute and applies to each component, so large coordinates get no extra
    // room.
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The engine's form of every expression of the shared math cases, by the types of its inputs.
class CppForms {
public:
    using Args = std::vector<test::MathValue>;
    using Eval = std::function<test::MathValue(const Args&)>;

    // The input types A are named by the caller and F is deduced, so a constant's form is written
    // without a type list. The types are stored as variant indexes for Find, and again inside the
    // lambda, which unpacks the inputs with them. Returning the object lets the definitions be
    // chained.
    template <class... A, class F>
    CppForms& Def(std::string expr, F f) {
        forms_.push_back({std::move(expr), {IndexOf<A>()...}, [f](const Args& in) {
                              return Apply<A...>(f, in, std::index_sequence_for<A...>{});
                          }});
        return *this;
    }
    // The form for the expression and the inputs' types, or null.
    const Eval* Find(const std::string& expr, const Args& in) const {
        // The types must match exactly, without conversion: "a * b" has separate forms for float
        // times vector and vector times float. If two forms were equal, the one defined first
        // would win. The returned pointer leads into forms_, so a later Def may invalidate it.
        for (const auto& f : forms_) {
            // The sizes are compared first because the loop below indexes f.types by the number of
            // inputs.
            if (f.expr != expr || f.types.size() != in.size()) continue;
            bool fits = true;
            for (std::size_t i = 0; i < in.size(); ++i) fits = fits && in[i].index() == f.types[i];
            if (fits) return &f.eval;
        }
        return nullptr;
    }

private:
    struct Form {
        std::string expr;
        std::vector<std::size_t> types;
        Eval eval;
    };
    template <class T, std::size_t I = 0>
    static constexpr std::size_t IndexOf() {
        // Walks the variant's alternatives at compile time until one is T. A type that is not
        // among them runs past the end and fails to compile, so a form cannot be defined for an
        // input that no case could hold.
        if constexpr (std::is_same_v<std::variant_alternative_t<I, test::MathValue>, T>)
            return I;
        else
            return IndexOf<T, I + 1>();
    }
    template <class... A, class F, std::size_t... I>
    static test::MathValue Apply(const F& f, const Args& in, std::index_sequence<I...>) {
        // The two packs expand together: the first input is read as the first type, and so on.
        // std::get would throw on a wrong type, which the check in Find rules out.
        return test::MathValue(f(std::get<A>(in[I])...));
    }
    std::vector<Form> forms_;
};

const CppForms& EngineForms() {
    using V2 = Vector2;
    using V3 = Vector3;
    using V4 = Vector4;
    using Q = Quaternion;
    // Built on the first call and constant afterwards, so the pointers that Find returns stay
    // valid for the rest of the run.
    static const CppForms forms = [] {
        CppForms f;
        // Constants have no inputs, so their type list is empty and they fit cases with an empty
        // input list.
        f.Def("Vector2.zero", [] { return V2::zero(); })
            .Def("Vector2.one", [] { return V2::one(); })
            .Def("Vector2.up", [] { return V2::up(); })
            .Def("Vector2.down", [] { return V2::down(); })
            .Def("Vector2.left", [] { return V2::left(); })
            .Def("Vector2.right", [] { return V2::right(); })
            .Def("Vector3.zero", [] { return V3::zero(); })
            .Def("Vector3.one", [] { return V3::one(); })
            .Def("Vector3.up", [] { return V3::up(); })
            .Def("Vector3.down", [] { return V3::down(); })
            .Def("Vector3.left", [] { return V3::left(); })
            .Def("Vector3.right", [] { return V3::right(); })
            .Def("Vector3.forward", [] { return V3::forward(); })
            .Def("Vector3.back", [] { return V3::back(); })
            .Def("Quaternion.identity", [] { return Q::identity(); })
            .Def("Color.white", [] { return Color::white(); })
            .Def("Color.black", [] { return Color::black(); })
            .Def("Color.clear", [] { return Color::clear(); });
        // The letters in the text stand for the inputs by position, whatever the lambda calls
        // them. The text must equal the case's character for character; two spellings of one
        // operation, such as a.magnitude and a:Magnitude(), need an entry each.
        f.Def<V3, V3>("a + b", [](V3 a, V3 b) { return a + b; })
            .Def<V2, V2>("a + b", [](V2 a, V2 b) { return a + b; })
            .Def<V3, V3>("a - b", [](V3 a, V3 b) { return a - b; })
            .Def<float, V3>("a * b", [](float a, V3 b) { return a * b; })
            .Def<V3, float>("a * b", [](V3 a, float b) { return a * b; })
            .Def<V4, float>("a * b", [](V4 a, float b) { return a * b; })
            .Def<V3, float>("a / b", [](V3 a, float b) { return a / b; })
            .Def<V3>("-a", [](V3 a) { return -a; })
            .Def<V3, V3>("Vector3.Dot(a, b)", [](V3 a, V3 b) { return V3::Dot(a, b); })
            .Def<V3, V3>("Vector3.Cross(a, b)", [](V3 a, V3 b) { return V3::Cross(a, b); })
            .Def<V3>("a.magnitude", [](V3 a) { return a.magnitude(); })
            .Def<V2>("a.magnitude", [](V2 a) { return a.magnitude(); })
            .Def<V3>("a:Magnitude()", [](V3 a) { return a.magnitude(); })
            .Def<V3>("a.normalized", [](V3 a) { return a.normalized(); })
            .Def<V2>("a.normalized", [](V2 a) { return a.normalized(); })
            .Def<V3>("Vector3.Normalize(a)", [](V3 a) { return V3::Normalize(a); })
            .Def<V3, V3>("Vector3.Distance(a, b)", [](V3 a, V3 b) { return V3::Distance(a, b); })
            .Def<V3, V3, float>("Vector3.Lerp(a, b, c)",
                                [](V3 a, V3 b, float t) { return V3::Lerp(a, b, t); })
            .Def<V3, V3, float>("Vector3.LerpUnclamped(a, b, c)",
                                [](V3 a, V3 b, float t) { return V3::LerpUnclamped(a, b, t); })
            .Def<V2, V2, float>("Vector2.Lerp(a, b, c)",
                                [](V2 a, V2 b, float t) { return V2::Lerp(a, b, t); })
            .Def<V3, V3>("a == b", [](V3 a, V3 b) { return a == b; })
            .Def<V2, V2>("a == b", [](V2 a, V2 b) { return a == b; })
            .Def<V4, V4>("a == b", [](V4 a, V4 b) { return a == b; })
            .Def<Q, Q>("a == b", [](Q a, Q b) { return a == b; })
            .Def<Color, Color>("a == b", [](Color a, Color b) { return a == b; })
            .Def<V3, V3>("Vector3.Angle(a, b)", [](V3 a, V3 b) { return V3::Angle(a, b); });
        f.Def<float, float, float, V3>(
             "Quaternion.Euler(a, b, c) * d",
             [](float x, float y, float z, V3 v) { return Q::Euler(x, y, z) * v; })
            .Def<float, float, float>(
                "Quaternion.Angle(Quaternion.Euler(a, b, c), Quaternion.Euler(0, b, 0) * "
                "Quaternion.Euler(a, 0, 0) * Quaternion.Euler(0, 0, c))",
                [](float x, float y, float z) {
                    // The product applies its right factor first: a vector is turned about z, then
                    // x, then y. The angle between the two sides is zero when Euler uses that same
                    // order.
                    return Q::Angle(Q::Euler(x, y, z),
                                    Q::Euler(0, y, 0) * Q::Euler(x, 0, 0) * Q::Euler(0, 0, z));
                })
            .Def<V3>("Quaternion.Angle(Quaternion.Euler(a), Quaternion.Euler(a.x, a.y, a.z))",
                     [](V3 e) { return Q::Angle(Q::Euler(e), Q::Euler(e.x, e.y, e.z)); })
            .Def<float, V3>("Quaternion.AngleAxis(a, b)",
                            [](float angle, V3 axis) { return Q::AngleAxis(angle, axis); })
            .Def<V3>("Quaternion.identity * a", [](V3 v) { return Q::identity() * v; })
            .Def<Q, Q>("Quaternion.Angle(a, b)", [](Q a, Q b) { return Q::Angle(a, b); })
            .Def<V3>("Quaternion.Euler(a).eulerAngles",
                     [](V3 e) { return Q::Euler(e).eulerAngles(); })
            .Def<V3>("Quaternion.Euler(a):ToEulerAngles()",
                     [](V3 e) { return Q::Euler(e).eulerAngles(); })
            .Def<V3>(
                "Quaternion.Angle(Quaternion.Euler(Quaternion.Euler(a).eulerAngles), "
                "Quaternion.Euler(a))",
                [](V3 e) { return Q::Angle(Q::Euler(Q::Euler(e).eulerAngles()), Q::Euler(e)); })
            .Def<Q, Q, V3>("((a * b) * c - a * (b * c)).magnitude",
                           [](Q a, Q b, V3 v) { return ((a * b) * v - a * (b * v)).magnitude(); })
            .Def<Q>("Quaternion.Angle(Quaternion.Inverse(a) * a, Quaternion.identity)",
                    [](Q a) { return Q::Angle(Q::Inverse(a) * a, Q::identity()); })
            .Def<Q, V3>("(Quaternion.Inverse(a) * (a * b) - b).magnitude",
                        [](Q a, V3 v) { return (Q::Inverse(a) * (a * v) - v).magnitude(); })
            .Def<Q, Q, float>("Quaternion.Slerp(a, b, c)",
                              [](Q a, Q b, float t) { return Q::Slerp(a, b, t); })
            .Def<Q, Q, float>("Quaternion.SlerpUnclamped(a, b, c)",
                              [](Q a, Q b, float t) { return Q::SlerpUnclamped(a, b, t); })
            .Def<Q, Q, float>("Quaternion.Angle(Quaternion.Slerp(a, b, c), a)",
                              [](Q a, Q b, float t) { return Q::Angle(Q::Slerp(a, b, t), a); })
            .Def<V3>("Quaternion.LookRotation(a)", [](V3 f) { return Q::LookRotation(f); })
            .Def<V3, V3, V3>("Quaternion.LookRotation(a, b) * c",
                             [](V3 f, V3 up, V3 v) { return Q::LookRotation(f, up) * v; })
            .Def<V3, V3>("Vector3.Dot(Quaternion.LookRotation(a, b) * Vector3.up, a)",
                         [](V3 f, V3 up) { return V3::Dot(Q::LookRotation(f, up) * V3::up(), f); })
            .Def<V3, V3>(
                "Vector3.Dot(Quaternion.LookRotation(a, b) * Vector3.up, b) > 0.99",
                [](V3 f, V3 up) { return V3::Dot(Q::LookRotation(f, up) * V3::up(), up) > 0.99f; })
            .Def<V3, V3, float>("Vector3.Slerp(a, b, c)",
                                [](V3 a, V3 b, float t) { return V3::Slerp(a, b, t); })
            .Def<V3, V3, float>("Vector3.Slerp(a, b, c).magnitude",
                                [](V3 a, V3 b, float t) { return V3::Slerp(a, b, t).magnitude(); })
            .Def<V3, V3, float>("Vector3.Slerp(a, b, c).x",
                                [](V3 a, V3 b, float t) { return V3::Slerp(a, b, t).x; })
            .Def<V3, V3, float>(
                "Vector3.Angle(Vector3.Slerp(a, b, c), Vector3.New(1, 1, 0))",
                [](V3 a, V3 b, float t) { return V3::Angle(V3::Slerp(a, b, t), V3(1, 1, 0)); });
        return f;
    }();
    return forms;
}

TEST(MathTest, TheSharedCases) {
    for (const test::MathCase& c : test::MathCases()) {
        SCOPED_TRACE(test::Describe(c));
        const CppForms::Eval* eval = EngineForms().Find(c.expr, c.in);
        if (c.sides == test::Sides::LuaOnly) {
            // A case marked for Lua alone must have no form here, so adding one to the table
            // without changing the case's mark fails the test.
            EXPECT_EQ(eval, nullptr) << "the engine has this now: make the case one of both";
            continue;
        }
        // An assertion and not an expectation, because the pointer is used next. It also ends the
        // loop at the first case without a form.
        ASSERT_NE(eval, nullptr) << "no engine form of this expression for these inputs";
        EXPECT_TRUE(test::Matches((*eval)(c.in), c.expected, c.match, c.tolerance));
    }
}

TEST(MathTest, TemplatesReadEulerAnglesAsTheEngineDoes) {
    // Templates convert angles with a function of their own. Three different angles make a swapped
    // axis or another order of turning show up.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(30, 45, 60), QuaternionFromEuler(30, 45, 60)));
}

class TransformMathTest : public test::EngineTest {
protected:
    TransformMathTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override { EngineTest::SetUp(); }
    void TearDown() override { EngineTest::TearDown(); }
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
    // The point is scaled to (0, 3, 0), turned to (-3, 0, 0) and moved to (7, 0, 0).
    EXPECT_EQ(parent->TransformPoint({0, 1, 0}), Vector3(7, 0, 0));
    EXPECT_EQ(child->position(), Vector3(10, 2, 0));
    EXPECT_TRUE(
        SameRotation(child->rotation(), Quaternion::Euler(0, 0, 90) * Quaternion::Euler(0, 30, 0)));
    // Directions rotate only, vectors are scaled too.
    ExpectNear(parent->TransformDirection({1, 0, 0}), {0, 1, 0});
    ExpectNear(parent->TransformVector({1, 0, 0}), {0, 2, 0});
    // The inverse undoes the steps backwards: (0, 2, 0) turns back to (2, 0, 0) and is then
    // divided by the scale of 2.
    ExpectNear(parent->InverseTransformVector({0, 2, 0}), {1, 0, 0});
    ExpectNear(child->InverseTransformDirection(child->TransformDirection({1, 2, 3})), {1, 2, 3});

    // The child is turned by 30 degrees inside a parent with unequal x and z scales, which skews
    // its space. One position, rotation and scale could not describe that, so the round trips need
    // the inverse of the whole chain, in both directions.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, -2, 3), Vector3(-40, 7, 0.5f)}) {
        SCOPED_TRACE(Str(p));
        ExpectNear(child->InverseTransformPoint(child->TransformPoint(p)), p);
        ExpectNear(child->TransformPoint(child->InverseTransformPoint(p)), p);
    }

    // Setting world values keeps them under the parent.
    child->set_position({-3, 5, 7});
    ExpectNear(child->position(), {-3, 5, 7});
    // The local position is what gets stored, so passing it through the parent has to give the
    // requested world point again.
    ExpectNear(parent->TransformPoint(child->localPosition), {-3, 5, 7});
    const Quaternion world = Quaternion::Euler(15, -60, 120);
    child->set_rotation(world);
    EXPECT_TRUE(SameRotation(child->rotation(), world));
    ExpectNear(child->up(), world * Vector3::up());

    // Without skew the lossy scale is the product along the child's own axes: the parent's x
    // scale lies along the world y axis after its quarter turn.
    child->localRotation = Quaternion::identity();
    // Each axis is the parent's scale times the child's: 2 * 0.5, 3 * 0.5 and 4 * 0.5.
    ExpectNear(child->lossyScale(), {1, 1.5f, 2});
}

TEST_F(TransformMathTest, ZeroScaleMapsBackToZero) {
    Transform* t = GameObject::Create("flat")->transform();
    t->localScale = {1, 0, 1};
    EXPECT_EQ(t->TransformPoint({1, 5, 1}), Vector3(1, 0, 1));
    // Dividing by the zero scale would give an infinite or NaN y. The inverse returns 0 on that
    // axis and leaves the other two as they are.
    EXPECT_EQ(t->InverseTransformPoint({1, 5, 1}), Vector3(1, 0, 1));
}

// World placements are cached: every kind of change below must show on the next read, on the
// changed object and on everything under it. Each step reads all objects first (warm caches) and
// is checked against the placement composed the slow way from the local values.
TEST_F(TransformMathTest, CachedWorldPlacementFollowsEveryChange) {
    std::vector<Transform*> t;
    for (const char* name : {"a", "b", "c", "d", "other"}) {
        t.push_back(GameObject::Create(name)->transform());
        // The size already counts the new object, so a gets x 1 and a 10 degree turn, and other
        // gets x 5 and 50 degrees. Differing values keep a mixed-up parent from passing unnoticed.
        t.back()->localPosition = {float(t.size()), 2, -1};
        t.back()->localRotation = Quaternion::Euler(10.f * float(t.size()), 0, 25);
        t.back()->localScale = {2, 0.5f, 1};
    }
    // Makes the chain a, b, c, d, each under the one before, and leaves other on its own as a
    // later parent.
    for (int i = 1; i < 4; ++i) t[i]->SetParent(t[i - 1]);
    // Starts in the object's own space and climbs to the root, at each level scaling, then
    // turning, then moving. It reads nothing but local values and parent links, so a stale cache
    // cannot hide in the expected result.
    auto slow = [](const Transform* x, Vector3 p) {
        for (; x; x = x->parent())
            p = x->localPosition + x->localRotation * Vector3::Scale(x->localScale, p);
        return p;
    };
    auto slowRotation = [](const Transform* x) {
        Quaternion q = Quaternion::identity();
        // The parent's turn goes on the left, so d ends up as a * b * c * d. Scale plays no part
        // in it.
        for (; x; x = x->parent()) q = x->localRotation * q;
        return q;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in this order and build on each other: the scale is zeroed and put back before
    // the reparenting, and the last ones act on c as a root with d below it.
    const Step steps[] = {
        {"nothing", [] {}},
        {"the root moved",
         [&] {
             t[0]->localPosition = {5, -5, 3};
         }},
        {"a middle object turned", [&] { t[1]->localRotation = Quaternion::Euler(0, 90, 0); }},
        {"a local written with +=", [&] { t[3]->localPosition += Vector3(1, 1, 1); }},
        {"a scale to zero",
         [&] {
             // Flattens b and, through it, c and d, while a and other keep a usable inverse.
             t[1]->localScale = {0, 1, 1};
         }},
        {"and back",
         [&] {
             t[1]->localScale = {2, 0.5f, 1};
         }},
        {"moved to another parent", [&] { t[2]->SetParent(t[4]); }},
        {"the old parent moved",
         [&] {
             // By now c hangs under other, so b moves alone, and c and d must stay where they are.
             t[1]->localPosition = {-9, 0, 0};
         }},
        {"the new parent moved",
         [&] {
             // The opposite case: c and d have to follow their new parent.
             t[4]->localPosition = {0, 9, 0};
         }},
        {"to the scene root", [&] { t[2]->SetParent(nullptr); }},
        {"world position set",
         [&] {
             // Written in world space under c, so the stored local position has to change along
             // with what the next read returns.
             t[3]->set_position({1, 2, 3});
         }},
        {"a template field",
         [&] {
             // Writes the scale by way of the registered field, as a template does, and not
             // through the member. The new scale of c must also reach d.
             const auto* type = ComponentRegistry::Find("Transform");
             type->FindField("scale")->set(*t[2], nlohmann::json::array({3, 3, 3}));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The inverse is read as well as the forward placement, so that both are warm and a stale
        // one of either kind is caught.
        for (auto* x : t) (void)x->TransformPoint({1, 2, 3}), (void)x->InverseTransformPoint({});
        step.change();
        for (auto* x : t) {
            SCOPED_TRACE(x->gameObject()->name);
            ExpectNear(x->position(), slow(x, {}));
            ExpectNear(x->TransformPoint({1, 2, 3}), slow(x, {1, 2, 3}));
            // The difference of two transformed points cancels the translation and leaves what a
            // vector should become.
            ExpectNear(x->TransformVector({0, 1, 0}), slow(x, {0, 1, 0}) - slow(x, {}));
            EXPECT_TRUE(SameRotation(x->rotation(), slowRotation(x)));
            // Under a flat object only the points of its plane map back.
            const bool flat = std::string(step.what) == "a scale to zero" && x != t[0] && x != t[4];
            if (!flat) ExpectNear(x->InverseTransformPoint(slow(x, {1, 2, 3})), {1, 2, 3});
        }
    }
}

}  // namespace
}  // namespace reef
