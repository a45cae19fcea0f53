/*
 * Tests the listing of the classes and tables reachable from a Lua state's globals, with the kind
 * of each member and the value of constants. SetUp notes the global names first and binds its
 * classes and enums afterwards, so the noted names can be passed to ListBound as the ones to skip.
 * Listing() narrows the result to the paths these tests create, and Lines() turns it into text, so
 * that a whole listing is compared in one step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding/class_listing.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = lua::BoundMember::Kind;

struct Shape {
    virtual ~Shape() = default;
    int sides = 0;
    std::string Name() const { return "shape"; }
};
// Inherits sides and Name, which must show up under Geo.Shape and not again under Geo.Circle.
struct Circle : Shape {
    double radius = 1;
    double Area() const { return 3 * radius * radius; }
};
// Both are bound with StaticField; being const is what makes the second one list as read-only.
inline int circleCount = 0;
inline const int circleLimit = 9;

// Without a default case, a compiler that checks switches can point out a Kind not handled here. A
// value outside the enum gives "?".
std::string KindName(Kind k) {
    switch (k) {
        case Kind::Method: return "method";
        case Kind::Property: return "property";
        case Kind::ReadOnlyProperty: return "read-only property";
        case Kind::StaticMethod: return "static method";
        case Kind::StaticProperty: return "static property";
        case Kind::ReadOnlyStaticProperty: return "read-only static property";
        case Kind::Constant: return "constant";
        case Kind::EnumValue: return "enum value";
        case Kind::Table: return "table";
    }
    return "?";
}

// "<path> <name>: <kind>[ = value]" for each member of each listed table, in listing order.
std::vector<std::string> Lines(const std::vector<lua::BoundTable>& listing) {
    // A text value is quoted and others are bare, so the string 'round' and the number 3 can't be
    // confused. For example, Label gives "Geo.Circle Label: constant = 'round'". A member with an
    // empty value gets no " = " part.
    std::vector<std::string> out;
    for (const auto& t : listing)
        for (const auto& m : t.members)
            out.push_back(t.path + " " + m.name + ": " + KindName(m.kind) +
                          (m.value.empty() ? ""
                                           : " = " + std::string(m.text ? "'" : "") + m.value +
                                                 (m.text ? "'" : "")));
    return out;
}

class ClassListingTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // Must come before the bindings below: a name already global at this point is skipped by
        // Listing().
        before = lua::GlobalNames(L());
        lua::Class<Shape>(L(), "Geo.Shape")
            .Static("New", [] { return std::make_shared<Shape>(); })
            .Method("Name", &Shape::Name)
            .Field("sides", &Shape::sides);
        // The members cover the kinds by how they are bound: a getter alone lists as read-only, a
        // getter with a setter as a plain property, and the same split holds for statics.
        lua::Class<Circle>(L(), "Geo.Circle")
            .Base<Shape>()
            .Method("Area", &Circle::Area)
            .Property("diameter", [](const Circle& c) { return 2 * c.radius; })
            .Property(
                "r", [](const Circle& c) { return c.radius; },
                [](Circle& c, double r) { c.radius = r; })
            .StaticField("count", &circleCount)
            .StaticField("limit", &circleLimit)
            .StaticProperty("unit", [] { return std::string("cm"); })
            .Constant("PI", 3)
            .Constant("Label", std::string("round"));
        // Nested inside a class, so it is expected twice: as the member Fill of Geo.Circle and as
        // a table with its own path.
        lua::Enum(L(), "Geo.Circle.Fill", {{"None", 0}, {"Solid", 2}});
        lua::Enum(L(), "Palette", {{"Red", 1}, {"Blue", 4}});
    }
    // The listing of everything but the engine's own classes and tables.
    std::vector<lua::BoundTable> Listing() {
        auto all = lua::ListBound(L(), before);
        // Filters by prefix, so nested paths such as "Geo.Circle.Fill" stay. "Ring" is created by
        // the script of a single test.
        std::erase_if(all, [](const lua::BoundTable& t) {
            return !t.path.starts_with("Geo") && !t.path.starts_with("Palette") &&
                   !t.path.starts_with("Ring");
        });
        return all;
    }

    std::vector<std::string> before;
};

TEST_F(ClassListingTest, ListsEachClassAndTableWithItsOwnMembersByKindSortedByPath) {
    const auto listing = Listing();
    std::vector<std::string> paths;
    for (const auto& t : listing) paths.push_back(t.path);
    // "Geo" holds nothing but classes: not listed itself.
    EXPECT_THAT(paths, ElementsAre("Geo.Circle", "Geo.Circle.Fill", "Geo.Shape", "Palette"));
    // Fatal on a mismatch, because the lines below index into the listing.
    ASSERT_EQ(listing.size(), 4u);
    ASSERT_TRUE(listing[0].cls && listing[0].cls->parent);
    EXPECT_EQ(listing[0].cls->parent->path, "Geo.Shape");
    // An enum is a plain table with no class behind it.
    EXPECT_EQ(listing[1].cls, nullptr);
    // Members are sorted by byte value, which puts capitals first: PI comes before count.
    EXPECT_THAT(
        Lines(listing),
        ElementsAre("Geo.Circle Area: method", "Geo.Circle Fill: table",
                    "Geo.Circle Label: constant = 'round'", "Geo.Circle PI: constant = 3",
                    "Geo.Circle count: static property", "Geo.Circle diameter: read-only property",
                    "Geo.Circle limit: read-only static property", "Geo.Circle r: property",
                    "Geo.Circle unit: read-only static property",
                    "Geo.Circle.Fill None: enum value = 0", "Geo.Circle.Fill Solid: enum value = 2",
                    "Geo.Shape Name: method", "Geo.Shape New: static method",
                    "Geo.Shape sides: property", "Palette Blue: enum value = 4",
                    "Palette Red: enum value = 1"));
}

TEST_F(ClassListingTest, ReadsWithoutRunningScriptsOrChangingTheStack) {
    // A table that holds itself, with metamethods that must not run.
    Run("Ring = setmetatable({ n = 1, name = 'ring', on = true }, "
        "{ __index = function() error('ran __index') end })\n"
        "Ring.self = Ring\n"
        "Ring.Inner = { back = Ring, f = print }");
    // Read after the script has run, so a difference can come from the listing alone.
    const int top = lua_gettop(L());
    const auto listing = Listing();
    EXPECT_EQ(lua_gettop(L()), top);
    // In a plain table, a number lists as an enum value, a string or boolean as a constant and a
    // function as a static method.
    EXPECT_THAT(Lines(listing),
                ::testing::IsSupersetOf({"Ring Inner: table", "Ring n: enum value = 1",
                                         "Ring name: constant = 'ring'", "Ring on: constant = true",
                                         "Ring.Inner f: static method"}));
    // The entry that leads back to its own table must not be listed, and the walk must end despite
    // the cycle.
    for (const auto& line : Lines(listing)) EXPECT_EQ(line.find("self"), std::string::npos) << line;
}

TEST_F(ClassListingTest, SkipsTheGlobalsNamedAndNothingElse) {
    auto all = lua::ListBound(L(), before);
    for (const auto& t : all) {
        EXPECT_FALSE(t.path == "string" || t.path == "Mathf" || t.path == "package") << t.path;
    }
    // Skipping all current globals also drops the tables bound in SetUp, so fewer must remain than
    // with the earlier names.
    EXPECT_THAT(lua::ListBound(L(), lua::GlobalNames(L())).size(), testing::Lt(all.size()));
    // Listing() reads this member and its filter lets Palette through, so the table can vanish
    // only because its name is now skipped.
    before.push_back("Palette");
    for (const auto& t : Listing()) EXPECT_NE(t.path, "Palette");
}

}  // namespace
}  // namespace reef
