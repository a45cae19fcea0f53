/*
 * Tests how the registered fields of a component become properties in Lua. Fields are first
 * described to ComponentRegistry, then BindRegisteredFields adds them to one Lua class, or
 * BindAllRegisteredFields to the bound classes that still lack them. The fixtures follow that
 * order and then publish a live component as a Lua global, so a test can write from a script and
 * read the C++ member, or the other way round. Probe covers containers and a hand-written
 * property, Dial the types converted in place, and the last test reads the registry with no Lua
 * involved.
 */
#include "binding/component_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/ui_color.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Probe : Component {
    std::string TypeName() const override { return "Probe"; }
    int count = 1;
    float speed = 0.5f;
    // Differs from the text of the hand-written property, so a read shows which of the two
    // answered.
    std::string label = "field";
    bool on = false;
    Vector3 offset{1, 2, 3};
    Color tint{1, 0, 0, 1};
    std::vector<std::string> tags{"a"};
    std::vector<Vector2> points;
    std::map<std::string, int> limits{{"max", 9}};
};
// Has the same fields under a type of its own, which lets one test bind it separately from Probe.
struct OtherProbe : Probe {
    std::string TypeName() const override { return "OtherProbe"; }
};

// Registers T with pointers to members of Probe, so T must be Probe or a class derived from it.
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
        // Registered but not bound to a Lua class here; the test that needs the class opens it
        // itself.
        Describe<OtherProbe>("OtherProbe");
        // A hand-written property of a registered name wins over the field.
        lua::BindRegisteredFields(
            L(), lua::Class<Probe>(L(), "Probe").Base<Component>().Property("label", [](Probe&) {
                return std::string("hand-written");
            }));
        // The component needs a game object to live on; destroying that object later destroys the
        // component too.
        probe = GameObject::Create("p")->AddComponent<Probe>();
        lua::Push(L(), probe);
        lua_setglobal(L(), "probe");
    }
    // Not owned: the pointer must not be used once its game object is destroyed.
    Probe* probe = nullptr;
};

TEST_F(ComponentFieldsTest, FieldsReadAsScriptValues) {
    // The magnitude of (1, 2, 3) is the root of 14, about 3.74. Reading it, like the metatable
    // check on tint, shows that the values arrive as script classes and not as bare tables.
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
    // Containers are replaced as a whole, and a point may be a plain table instead of a Vector2.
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
    // The table {x = 3} has no y, which becomes 0.
    EXPECT_THAT(probe->points, ElementsAre(Vector2(1, 2), Vector2(3, 0)));
    // The old "max" entry is gone: assignment does not merge.
    EXPECT_EQ(probe->limits, (std::map<std::string, int>{{"min", 1}}));
    // An empty Lua table does not tell a list from a map, yet it must clear the vector.
    Run("probe.tags = {}");
    EXPECT_TRUE(probe->tags.empty());

    EXPECT_THAT(ErrorOf("probe.count = 2.5"),
                HasSubstr("component 'Probe' field 'count' expects int"));
    // The first element is fine and the second is not. The whole list is refused, so tags must
    // still be empty below and not hold 'ok'.
    EXPECT_THAT(ErrorOf("probe.tags = {'ok', 3}"), HasSubstr("field 'tags'"));
    EXPECT_THAT(ErrorOf("probe.on = 'yes'"), HasSubstr("field 'on' expects bool"));
    // The hand-written property has no setter, and the registered field does not lend it one.
    EXPECT_THAT(ErrorOf("probe.label = 'x'"), HasSubstr("read-only"));
    EXPECT_EQ(probe->count, 4);
    EXPECT_TRUE(probe->tags.empty());

    // The script's global still holds its handle, and using it must raise an error instead of
    // reading a dead component.
    GameObject::DestroyImmediate(probe->gameObject());
    EXPECT_THAT(ErrorOf("return probe.count"), HasSubstr("attempt to use a destroyed Probe"));
}

TEST_F(ComponentFieldsTest, EveryBoundRegisteredClassGetsItsFieldsOnce) {
    // OtherProbe is registered with nine fields. With count written by hand, eight are left for
    // the first call to add and none for the second.
    lua::Class<OtherProbe>(L(), "OtherProbe").Base<Component>().Property("count", [](OtherProbe&) {
        return 42;
    });
    // Probe has its fields already and the engine's Transform keeps its own properties.
    EXPECT_EQ(lua::BindAllRegisteredFields(L()), 8);
    EXPECT_EQ(lua::BindAllRegisteredFields(L()), 0);
    lua::Push(L(), GameObject::Create("o")->AddComponent<OtherProbe>());
    lua_setglobal(L(), "other");
    // The hand-written count wins over the member's 1, while label, with no property of its own
    // here, shows the field.
    ExpectFacts({"other.count == 42", "other.label == 'field'", "other.tags[1] == 'a'"});
}

// The underlying type matters: the registry reports such a field as UInt8.
enum class FieldMode : std::uint8_t { Off, On, Auto };

// One member of every value type the properties convert in place.
struct Dial : Component {
    std::string TypeName() const override { return "Dial"; }
    bool on = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    FieldMode mode = FieldMode::Off;
    float f = 0;
    double d = 0;
    std::string s;
    Vector2 v2;
    Vector3 v3;
    Quaternion q;
    Color c;
    std::vector<int> list;
};

class DirectFieldsTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // The list member is left out, as it has no direct value type; the last test registers it.
        ComponentRegistry::Register<Dial>("Dial")
            .Field("on", &Dial::on)
            .Field("i8", &Dial::i8)
            .Field("u8", &Dial::u8)
            .Field("i16", &Dial::i16)
            .Field("u16", &Dial::u16)
            .Field("i32", &Dial::i32)
            .Field("u32", &Dial::u32)
            .Field("i64", &Dial::i64)
            .Field("u64", &Dial::u64)
            .Field("mode", &Dial::mode)
            .Field("f", &Dial::f)
            .Field("d", &Dial::d)
            .Field("s", &Dial::s)
            .Field("v2", &Dial::v2)
            .Field("v3", &Dial::v3)
            .Field("q", &Dial::q)
            .Field("c", &Dial::c, "Color");
        lua::BindRegisteredFields(L(), lua::Class<Dial>(L(), "Dial").Base<Component>());
        dial = GameObject::Create("d")->AddComponent<Dial>();
        lua::Push(L(), dial);
        lua_setglobal(L(), "dial");
    }
    Dial* dial = nullptr;
};

TEST_F(DirectFieldsTest, EveryValueTypeIsReadAndWrittenInPlace) {
    // One row is a good write, an expression that proves it, and a bad write that has to be
    // refused.
    struct Case {
        const char* field;
        const char* value;     // written from the script
        const char* readBack;  // true after the write, and still after the bad write
        const char* bad;       // refused
        const char* type;      // named in the error
    };
    // Several rows sit on the edge of the type: int8_t takes -128 and refuses 128, uint16_t takes
    // 65535 and refuses 65536. The 64-bit rows stop at 2^53 because a Lua number is a double,
    // which holds every whole number only up to there.
    const Case cases[] = {
        {"on", "true", "dial.on == true", "'yes'", "bool"},
        {"i8", "-128", "dial.i8 == -128", "128", "int"},
        {"u8", "255", "dial.u8 == 255", "-1", "int"},
        {"i16", "-32768", "dial.i16 == -32768", "32768", "int"},
        {"u16", "65535", "dial.u16 == 65535", "65536", "int"},
        {"i32", "-5", "dial.i32 == -5", "2.5", "int"},
        {"u32", "4294967295", "dial.u32 == 4294967295", "-1", "int"},
        {"i64", "-2^53", "dial.i64 == -2^53", "0.5", "int"},
        {"u64", "2^53", "dial.u64 == 2^53", "-1", "int"},
        {"mode", "2", "dial.mode == 2", "1.5", "int"},
        {"f", "0.5", "dial.f == 0.5", "{}", "float"},
        {"d", "0.1", "dial.d == 0.1", "false", "double"},
        {"s", "'text'", "dial.s == 'text'", "{}", "string"},
        {"v2", "Vector2.New(1, 2)", "getmetatable(dial.v2) == Vector2 and dial.v2.y == 2", "5",
         "Vector2"},
        {"v3", "Vector3.New(1, 2, 3)", "getmetatable(dial.v3) == Vector3 and dial.v3.z == 3", "'x'",
         "Vector3"},
        {"q", "Quaternion.New(0, 0, 1, 0)",
         "getmetatable(dial.q) == Quaternion and dial.q.z == 1 and dial.q.w == 0", "true",
         "Quaternion"},
        {"c", "Color.New(0, 1, 0, 0.5)", "getmetatable(dial.c) == Color and dial.c.a == 0.5", "3",
         "Color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Run(std::string("dial.") + c.field + " = " + c.value);
        ExpectFacts({c.readBack});
        // The message names the Lua property as well as the component's field, and says "int" for
        // each integer width and for the enum.
        EXPECT_THAT(
            ErrorOf(std::string("dial.") + c.field + " = " + c.bad),
            HasSubstr(std::string("bad value for 'Dial.") + c.field +
                      "' (component 'Dial' field '" + c.field + "' expects " + c.type + ", got "));
        // The same check again: a refused write must leave the earlier value in place.
        ExpectFacts({c.readBack});
    }
    // The members themselves hold what the scripts wrote.
    EXPECT_TRUE(dial->on);
    EXPECT_EQ(dial->i8, -128);
    EXPECT_EQ(dial->u32, 4294967295u);
    // The 1 is widened first, since shifting a 32-bit int by 53 is undefined.
    EXPECT_EQ(dial->i64, -(std::int64_t(1) << 53));
    EXPECT_EQ(dial->mode, FieldMode::Auto);
    EXPECT_EQ(dial->d, 0.1);
    EXPECT_EQ(dial->s, "text");
    EXPECT_EQ(dial->v3, Vector3(1, 2, 3));
    EXPECT_EQ(dial->c, Color(0, 1, 0, 0.5f));

    // Converted as a hand-bound data member is: numeric strings count as numbers, nil as false.
    Run("dial.f = '1.5'; dial.s = 7; dial.on = nil");
    EXPECT_EQ(dial->f, 1.5f);
    EXPECT_EQ(dial->s, "7");
    EXPECT_FALSE(dial->on);
    // A whole number, but above the int8_t maximum of 127, so it is refused and not cut down to
    // fit.
    EXPECT_THAT(ErrorOf("dial.i8 = 300"), HasSubstr("expects int, got number 300"));
    GameObject::DestroyImmediate(dial->gameObject());
    EXPECT_THAT(ErrorOf("dial.f = 1"), HasSubstr("attempt to use a destroyed Dial"));
}

TEST(ComponentRegistryDirectAccess, MemberIsTheFieldsAddressAndValueItsType) {
    // Registers the type itself, so the test does not depend on DirectFieldsTest having run
    // earlier.
    ComponentRegistry::Register<Dial>("Dial")
        .Field("mode", &Dial::mode)
        .Field("v2", &Dial::v2)
        .Field("list", &Dial::list);
    const ComponentType* type = ComponentRegistry::Find("Dial");
    // Fatal when null, because the checks below go through this pointer.
    ASSERT_NE(type, nullptr);
    Dial& d = *GameObject::Create("d")->AddComponent<Dial>();
    EXPECT_EQ(type->FindField("mode")->value, FieldValue::UInt8);
    // The address lies inside this very instance, which is what allows a property to read and
    // write without a conversion through JSON.
    EXPECT_EQ(type->FindField("mode")->Member(d), &d.mode);
    EXPECT_EQ(type->FindField("v2")->value, FieldValue::Vector2);
    EXPECT_EQ(type->FindField("v2")->Member(d), &d.v2);
    EXPECT_TRUE(type->FindField("v2")->owner == typeid(Dial));
    EXPECT_EQ(type->FindField("list")->value, FieldValue::None);  // through JSON only
}

}  // namespace
}  // namespace reef
