/*
 * Checks how a VariableBinder turns a template's named, typed variables into one Lua table. Panel
 * instantiates a template holding the binder, GetLuaTable builds the table, and a test publishes
 * it as the global t so that a Lua chunk passed to Run can assert on its fields. Values arrive as
 * Base64 text or as references to scene objects and components, and faults are read back through
 * Errors. The Lua state belongs to the fixture's manager, which must be started before a table is
 * asked for.
 */
#include "script/variable_binder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/templates.h"
#include "engine/core/transform.h"
#include "script/lua_variable_binder.h"
#include "tests/script/script_host_fixture.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A started script host with the binder bound, and a panel template carrying a binder.
class VariableBinderTest : public ScriptHostTest {
protected:
    // If the start fails, the ASSERT ends SetUp with the manager's own error text and gtest skips
    // the test body, so the tests can use manager without a check.
    void SetUp() override {
        ScriptHostTest::SetUp();
        RegisterVariableBinder();
        RegisterVariableBinderBindings();
        Script("Main.lua", "function Main() end function OnLevelWasLoaded() end");
        manager = AddManager();
        ASSERT_TRUE(manager->InitStart()) << manager->startError();
    }
    // Instantiates a panel with a child "Title" and the binder's variables.
    VariableBinder* Panel(const nlohmann::json& variables) {
        nlohmann::json tmpl = {
            {"name", "Panel"},
            {"components", {{{"type", "VariableBinder"}, {"fields", {{"variables", variables}}}}}},
            {"children", {{{"name", "Title"}}}}};
        GameObject* go = Templates::Instantiate(tmpl);
        return go->GetComponent<VariableBinder>();
    }
    void Run(const std::string& code) {
        lua_State* L = manager->lua->L();
        // On failure Lua leaves the message on the stack. It is copied before the pop, since the
        // pointer from lua_tostring need not stay valid afterwards. FAIL returns from Run alone,
        // so the calling test carries on.
        if (luaL_dostring(L, code.c_str()) != 0) {
            const std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            FAIL() << error;
        }
    }
    // The two handles name one table.
    bool Same(const ScriptTable& a, const ScriptTable& b) {
        lua_State* L = manager->lua->L();
        a.Push(L);
        b.Push(L);
        // Raw equality compares the identity of the tables and bypasses an __eq metamethod.
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        return same;
    }
    LuaManager* manager = nullptr;
};

TEST_F(VariableBinderTest, TableHoldsEveryVariableByTrimmedNameWithItsStoredText) {
    VariableBinder* binder = Panel({
        {{"name", "count"}, {"type", "Integer"}, {"data", "BQAAAA=="}},
        {{"name", "  speed \t"}, {"type", "Float"}, {"data", "AADAPw=="}},
        {{"name", "label"}, {"type", "String"}, {"data", "aGk="}},
        {{"name", "at"}, {"type", "Vector2"}, {"data", "AACAPwAAAEA="}},
        {{"name", "tint"}, {"type", "Color"}},
        {{"name", "on"}, {"type", 3}, {"data", "AQ=="}},
        {{"name", "title"}, {"type", "SceneObject"}, {"object", "Title"}},
        {{"name", "self"}, {"type", "Component"}, {"component", "VariableBinder"}},
        {{"name", "rows"},
         {"type", "List"},
         {"list", {{{"type", "SceneObject"}, {"object", "Title"}}, {{"type", "SceneObject"}}}}},
        {{"name", "words"},
         {"type", "List"},
         {"list",
          {{{"type", "String"}, {"data", "aGk="}},
           {{"type", "SceneObject"}, {"object", "Title"}}}}},
        {{"name", "   "}, {"type", "Integer"}},
    });
    ASSERT_NE(binder, nullptr);
    ScriptTable t = binder->GetLuaTable();
    ASSERT_TRUE(t);
    lua_State* L = manager->lua->L();
    t.Push(L);
    lua_setglobal(L, "t");
    // The text "BQAAAA==" comes back as 5 and stays readable under the _language_ prefix; tint has
    // no data and so no such entry. The second element of rows names no object and is left out,
    // hence a length of 1. In words just the String element has stored text, so _language_words
    // holds index 1 alone.
    Run(R"(
        assert(t.count == 5, tostring(t.count))
        assert(t._language_count == "BQAAAA==")
        assert(t.speed == 1.5 and t["  speed \t"] == nil)
        assert(t.label == "hi" and t.at.x == 1 and t.at.y == 2)
        assert(t.tint.r == 1 and t.tint.a == 1 and t._language_tint == nil)
        assert(t.on == true)
        assert(t.title.name == "Title" and t.self:GetLuaTable() == t)
        assert(#t.rows == 1 and t.rows[1].name == "Title" and t._language_rows == nil)
        assert(t.words[1] == "hi" and t.words[2].name == "Title")
        assert(t._language_words[1] == "aGk=" and t._language_words[2] == nil)
    )");
    // The one error comes from the last variable, whose name is blank once trimmed.
    EXPECT_THAT(Errors(), ::testing::ElementsAre(HasSubstr("VariableBinder has empty key")));

    // A second call is the same table, not read again.
    binder->variables->Get("count")->dataValue = "BgAAAA==";
    EXPECT_TRUE(Same(binder->GetLuaTable(), t));
    Run("assert(t.count == 5)");
}

TEST_F(VariableBinderTest, UnreadableValuesAreLoggedAndTheRestIsStored) {
    VariableBinder* binder = Panel({
        {{"name", "short"}, {"type", "Integer"}, {"data", "BQAA"}},
        {{"name", "broken"}, {"type", "Float"}, {"data", "B@=="}},
        {{"name", "strange"}, {"type", 42}},
        {{"name", "fine"}, {"type", "Integer"}, {"data", "BQAAAA=="}},
    });
    ScriptTable t = binder->GetLuaTable();
    lua_State* L = manager->lua->L();
    t.Push(L);
    lua_setglobal(L, "t");
    // A value that cannot be read becomes 0, while an unknown type leaves the name out of the
    // table. The text that failed is still kept, as _language_short shows.
    Run(R"(
        assert(t.short == 0 and t._language_short == "BQAA")
        assert(t.broken == 0)
        assert(t.strange == nil and t.fine == 5)
    )");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], HasSubstr("'Panel' variable 'short': Integer value has 3 bytes, not 4"));
    EXPECT_THAT(errors[1], HasSubstr("variable 'broken': Float value is not Base64"));
    EXPECT_THAT(errors[2], HasSubstr("variable 'strange': unknown variable type 42"));
}

TEST_F(VariableBinderTest, TemplateFormSurvivesACopyAndRejectsUnknownTypeNames) {
    VariableBinder* binder =
        Panel({{{"name", "title"}, {"type", "SceneObject"}, {"object", "Title"}}});
    GameObject* copy = Templates::Copy(binder->gameObject());
    auto* copied = copy->GetComponent<VariableBinder>();
    ASSERT_NE(copied, nullptr);
    auto title = copied->variables->Get(0)->GetValue();
    ASSERT_TRUE(std::holds_alternative<Object*>(title));
    // The copy's reference leads to the copy's own "Title", not to the original panel's child.
    EXPECT_EQ(std::get<Object*>(title), copy->transform()->Find("Title")->gameObject());

    // A wrong type name throws while the template is instantiated, whereas the unknown type number
    // 42 in the test before gets through and ends as a log entry.
    EXPECT_THROW(Panel({{{"name", "x"}, {"type", "Integr"}}}), Error);
    EXPECT_TRUE(copied->GetLuaTable());
    copied->OnDestroy();
    EXPECT_FALSE(copied->luaTable);
}

TEST_F(VariableBinderTest, NoTableWithoutTheScriptManager) {
    VariableBinder* binder = Panel(nlohmann::json::array());
    // manager dangles from here on, so Run and Same, which both go through it, must not be called
    // in the rest of this test.
    GameObject::DestroyImmediate(manager);
    EXPECT_FALSE(binder->GetLuaTable());
    EXPECT_THAT(Errors(), IsEmpty());
}

}  // namespace
}  // namespace reef::test
