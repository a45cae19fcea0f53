/*
 * Tests how modules are bound into a Lua state: which names are accepted, in what order they bind
 * and which module owns a class. The bind functions here append to the list Bound() and open
 * classes, so a test reads the order from that list and the effect from a script. Neither the list
 * nor the added modules belong to a test, so SetUp empties both before it makes a fresh state. A
 * test adds functions, then calls BindAll, or hands BindModules a list of its own.
 */
#include "lua/bindings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "binding/state.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "lua/class.h"

namespace reef {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Gadget {};
struct Widget {};

// Shared through a function because a bind function receives nothing but the Lua state and so has
// no way to reach the fixture.
std::vector<std::string>& Bound() {
    static std::vector<std::string> bound;
    return bound;
}

// Bind functions standing in for real modules: each records its name and opens classes.
void BindInput(lua_State* L) {
    Bound().push_back("input");
    lua::Class<Gadget>(L, "Gadget").Static("One", [] { return 1; });
    lua::Class<Gadget>(L, "Gadget").Static("Two", [] { return 2; });  // its own: adds to it
}
void BindAssets(lua_State*) {
    Bound().push_back("assets");
}
void BindRender(lua_State* L) {
    Bound().push_back("render");
    lua::Class<Widget>(L, "Widget").Static("Three", [] { return 3; });
}
// Opens the class that BindInput opens too, so binding both makes two modules claim Gadget.
void BindRenderOpeningGadget(lua_State* L) {
    Bound().push_back("render");
    lua::Class<Gadget>(L, "Gadget").Static("Four", [] { return 4; });
}

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::Claim();
        lua::Bindings::Clear();
        Bound().clear();
        state = std::make_unique<lua::State>();
    }
    void TearDown() override { lua::Bindings::Clear(); }

    lua_State* L() const { return state->L(); }
    bool Eval(const std::string& code) { return state->Eval<bool>(code); }

    std::unique_ptr<lua::State> state;
};

TEST_F(BindingsTest, TheTableListsEveryModuleOnceKernelFirst) {
    const auto modules = lua::Bindings::Modules();
    ASSERT_GE(modules.size(), 2u);
    EXPECT_EQ(modules[0], "engine");
    EXPECT_EQ(modules[1], "application");
    // A set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(std::set<std::string_view>(modules.begin(), modules.end()).size(), modules.size());
    // The engine rooms come before the layers above them.
    auto at = [&](std::string_view m) { return std::find(modules.begin(), modules.end(), m); };
    // A missing name gives end(), which is less than no other position, so the name on the left
    // must be present.
    EXPECT_LT(at("assets"), at("render"));
    EXPECT_LT(at("render"), at("util"));
    EXPECT_LT(at("util"), at("platform"));
    EXPECT_LT(at("fish"), at("boot"));
}

TEST_F(BindingsTest, AddTakesOnlyModulesOfTheTable) {
    try {
        lua::Bindings::Add("rendering", &BindRender);
        FAIL() << "an unknown module was added";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"rendering\""));
    }
    // The refused Add must leave nothing behind: binding now calls none of the functions above.
    lua::Bindings::BindAll(L());
    EXPECT_TRUE(Bound().empty());
}

TEST_F(BindingsTest, ModulesBindInTableOrderWhateverTheOrderAdded) {
    // Added first but expected last: a module from outside the table follows those of the table.
    lua::Bindings::AddForTests("extra", [](lua_State*) { Bound().push_back("extra"); });
    lua::Bindings::Add("render", &BindRender);
    lua::Bindings::Add("input", &BindInput);
    lua::Bindings::Add("assets", &BindAssets);
    lua::Bindings::Add("assets", &BindAssets);  // again: bound once
    lua::Bindings::BindAll(L());
    EXPECT_THAT(Bound(), ElementsAre("input", "assets", "render", "extra"));
    // 1 + 2 + 3: the second opening of Gadget in BindInput must have kept One.
    EXPECT_TRUE(Eval("return Gadget.One() + Gadget.Two() + Widget.Three() == 6"));

    Bound().clear();
    lua::State other;
    // A second state, with the list given in reverse, shows that BindModules sorts by the table as
    // well.
    lua::Bindings::BindModules(other.L(), {{"render", &BindRender}, {"input", &BindInput}});
    EXPECT_THAT(Bound(), ElementsAre("input", "render"));
}

TEST_F(BindingsTest, AClassOpenedByASecondModuleIsAnError) {
    lua::Bindings::Add("input", &BindInput);
    lua::Bindings::Add("render", &BindRenderOpeningGadget);
    try {
        lua::Bindings::BindAll(L());
        FAIL() << "Gadget was opened by two modules";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(),
                    AllOf(HasSubstr("Gadget"), HasSubstr("\"input\""), HasSubstr("\"render\"")));
    }
    // The error has to come before the second module changes the class, so Four is absent.
    EXPECT_TRUE(Eval("return Gadget.Four == nil"));

    // Outside a module's binding (a test, a host helper) the class may still be added to.
    lua::Class<Gadget>(L(), "Gadget").Static("Five", [] { return 5; });
    EXPECT_TRUE(Eval("return Gadget.Five() == 5"));
}

TEST_F(BindingsTest, AClassOpenedBeforeAnyModuleBelongsToTheFirstModuleThatOpensIt) {
    // Opening the class here, with no module being bound, claims it for nobody. The input module
    // then becomes its owner, and that ownership outlasts the BindModules call: a later call on
    // the same state still refuses the render module.
    lua::Class<Gadget>(L(), "Gadget");
    lua::Bindings::BindModules(L(), {{"input", &BindInput}});
    EXPECT_THROW(lua::Bindings::BindModules(L(), {{"render", &BindRenderOpeningGadget}}), Error);
}

}  // namespace
}  // namespace reef
