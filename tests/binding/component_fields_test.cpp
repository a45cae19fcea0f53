#include "binding/component_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ui_color.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Probe : Component {
    std::string TypeName() const override { return "Probe"; }
    int count = 1;
    float speed = 0.5f;
    std::string label = "field";
    bool on = false;
    Vector3 offset{1, 2, 3};
    Color tint{1, 0, 0, 1};
    std::vector<std::string> tags{"a"};
    std::vector<Vector2> points;
    std::map<std::string, int> limits{{"max", 9}};
};
struct OtherProbe : Probe {
    std::string TypeName() const override { return "OtherProbe"; }
};

template <class T>
void Describe(const char* name) {
    ComponentRegistry::Register<T>(name)
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("on", &Probe::on)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint, "Color")
        .Field("tags", &Probe::tags)
        .Field("points", &Probe::points)
        .Field("limits", &Probe::limits);
}

class ComponentFieldsTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        Describe<Probe>("Probe");
        Describe<OtherProbe>("OtherProbe");
        // A hand-written property of a registered name wins over the field.
        lua::BindRegisteredFields(
            L(), lua::Class<Probe>(L(), "Probe").Base<Component>().Property("label", [](Probe&) {
                return std::string("hand-written");
            }));
        probe = GameObject::Create("p")->AddComponent<Probe>();
        lua::Push(L(), probe);
        lua_setglobal(L(), "probe");
    }
    Probe* probe = nullptr;
};

TEST_F(ComponentFieldsTest, FieldsReadAsScriptValues) {
    ExpectFacts({
        "probe.count == 1",
        "probe.speed == 0.5",
        "probe.on == false",
        "probe.label == 'hand-written'",
        "probe.offset.z == 3",
        "probe.offset.magnitude > 3.7",
        "probe.tint.r == 1",
        "probe.tint.a == 1",
        "getmetatable(probe.tint) == Color",
        "probe.tags[1] == 'a'",
        "#probe.points == 0",
        "probe.limits.max == 9",
    });
}

TEST_F(ComponentFieldsTest, WritesConvertBackAndBadValuesChangeNothing) {
    Run(R"(
        probe.count = 4
        probe.speed = 2
        probe.on = true
        probe.offset = Vector3.New(7, 8, 9)
        probe.tint = Color.New(0, 1, 0, 0.5)
        probe.tags = {"x", "y"}
        probe.points = {Vector2.New(1, 2), {x = 3}}
        probe.limits = {min = 1}
    )");
    EXPECT_EQ(probe->count, 4);
    EXPECT_EQ(probe->speed, 2);
    EXPECT_TRUE(probe->on);
    EXPECT_EQ(probe->offset, Vector3(7, 8, 9));
    EXPECT_EQ(probe->tint, Color(0, 1, 0, 0.5f));
    EXPECT_THAT(probe->tags, ElementsAre("x", "y"));
    EXPECT_THAT(probe->points, ElementsAre(Vector2(1, 2), Vector2(3, 0)));
    EXPECT_EQ(probe->limits, (std::map<std::string, int>{{"min", 1}}));
    Run("probe.tags = {}");
    EXPECT_TRUE(probe->tags.empty());

    EXPECT_THAT(ErrorOf("probe.count = 2.5"),
                HasSubstr("component 'Probe' field 'count' expects int"));
    EXPECT_THAT(ErrorOf("probe.tags = {'ok', 3}"), HasSubstr("field 'tags'"));
    EXPECT_THAT(ErrorOf("probe.on = 'yes'"), HasSubstr("field 'on' expects bool"));
    EXPECT_THAT(ErrorOf("probe.label = 'x'"), HasSubstr("read-only"));
    EXPECT_EQ(probe->count, 4);
    EXPECT_TRUE(probe->tags.empty());

    GameObject::DestroyImmediate(probe->gameObject());
    EXPECT_THAT(ErrorOf("return probe.count"), HasSubstr("attempt to use a destroyed Probe"));
}

TEST_F(ComponentFieldsTest, EveryBoundRegisteredClassGetsItsFieldsOnce) {
    lua::Class<OtherProbe>(L(), "OtherProbe").Base<Component>().Property("count", [](OtherProbe&) {
        return 42;
    });
    // Probe has its fields already and the engine's Transform keeps its own properties.
    EXPECT_EQ(lua::BindAllRegisteredFields(L()), 8);
    EXPECT_EQ(lua::BindAllRegisteredFields(L()), 0);
    lua::Push(L(), GameObject::Create("o")->AddComponent<OtherProbe>());
    lua_setglobal(L(), "other");
    ExpectFacts({"other.count == 42", "other.label == 'field'", "other.tags[1] == 'a'"});
}

}  // namespace
}  // namespace reef
