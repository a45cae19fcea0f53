// Calls from the host into the scripts by dotted name: LuaManager's and Util's.
#include "util/util_calls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/script_manager.h"
#include "tests/script/script_host_fixture.h"
#include "util/lua_util.h"
#include "util/register_util.h"
#include "util/util.h"

namespace reef::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class LuaCallsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        RegisterUtil();
        Script("Main.lua", R"(
            T = {}
            function T.f() Hit("f") end
            function T.g(a, b, c) Hit("g " .. tostring(a) .. " " .. tostring(b) .. " " .. tostring(c)) end
            function T.boom() error("boom") end
            function T.sum(a, b) return a + b, "ok" end
            Game = {}
            function Game.CheckApplicationQuit() Hit("quit") end
            function Main() end
        )");
        m = AddManager();
        ASSERT_TRUE(m->InitStart()) << m->startError();
        logged.Clear();
    }
    LuaManager* m = nullptr;
};

TEST_F(LuaCallsTest, CallFunctionLogsWhatItCallsAndMisses) {
    m->CallFunction("T.f");
    m->CallFunction("T.g", 1, std::string("a"));
    m->CallFunction("T.g", true, 2.5, "x");
    m->CallFunctionNoRet("T.g", 7, 8);
    EXPECT_EQ(Hits(), (std::map<std::string, int>{
                          {"f", 1}, {"g 1 a nil", 1}, {"g true 2.5 x", 1}, {"g 7 8 nil", 1}}));
    EXPECT_THAT(Logged(LogType::Log),
                ElementsAre("CallFunction ----------:T.f", "CallFunction---funname:T.g",
                            "CallFunction---funname:T.g"));
    EXPECT_THAT(Errors(), IsEmpty());

    logged.Clear();
    m->CallFunction("T.nope");
    m->CallFunction("T.nope", 1);
    m->CallFunctionNoRet("Nobody.nope", 1, 2);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("'T.nope' does not exist"),
                                      HasSubstr("'T.nope' does not exist"),
                                      "LuaManager CallFunction func is null funcName = T.nope",
                                      HasSubstr("'Nobody.nope' does not exist"),
                                      "LuaManager CallFunctionNoRet func is null funcName = "
                                      "Nobody.nope"));

    auto results = m->CallFunction("T.sum", std::vector<lua::Value>{2, 3});
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ((*results)[0].AsNumber(), 5);
    EXPECT_EQ((*results)[1].AsString(), "ok");
    EXPECT_EQ(m->CallFunction("T.none", std::vector<lua::Value>{}), std::nullopt);

    EXPECT_TRUE(m->GetFunction("T.f"));
    logged.Clear();
    EXPECT_FALSE(m->GetLuaFunction("T.none", false));
    EXPECT_THAT(logged.entries(), IsEmpty());

    // Without a state: the first log line, nothing else.
    m->Close();
    logged.Clear();
    m->CallFunction("T.f", 1);
    EXPECT_THAT(Logged(LogType::Log), ElementsAre("CallFunction---funname:T.f"));
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_FALSE(m->GetFunction("T.f"));
}

TEST_F(LuaCallsTest, NamesAreReadWithPlainTableReads) {
    // A strict global table, and functions that a table only inherits through its metatable.
    m->lua->DoString(R"(
        local Base = {h = function(a) Hit("h " .. tostring(a)) end}
        Panel = setmetatable({}, {__index = Base})
        Proxy = setmetatable({}, {__index = function(_, k) return {k = function() Hit("k") end} end})
        function Top(a) Hit("top " .. tostring(a)) end
        setmetatable(_G, {__index = function(_, k) error("undefined global " .. k, 2) end})
    )",
                     "=test");
    // Defined names are called as before.
    m->CallFunction("T.f");
    Util::CallMethod("T", "g", 1);
    m->CallFunction("Top", 2);
    EXPECT_EQ(Hits(), (std::map<std::string, int>{{"f", 1}, {"g 1 nil nil", 1}, {"top 2", 1}}));
    EXPECT_THAT(Errors(), IsEmpty());

    // Every form: a missing module or an inherited function is the logged miss, never an
    // error thrown into the caller.
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> errors;
    } cases[] = {
        {"no arguments",
         [&] { m->CallFunction("Missing.f"); },
         {"script function 'Missing.f' does not exist"}},
        {"typed",
         [&] { m->CallFunction("Missing.f", 1); },
         {"script function 'Missing.f' does not exist",
          "LuaManager CallFunction func is null funcName = Missing.f"}},
        {"no return",
         [&] { m->CallFunctionNoRet("Missing.f", 1, 2); },
         {"script function 'Missing.f' does not exist",
          "LuaManager CallFunctionNoRet func is null funcName = Missing.f"}},
        {"object array",
         [&] { EXPECT_EQ(m->CallFunction("Missing.f", std::vector<lua::Value>{1}), std::nullopt); },
         {"script function 'Missing.f' does not exist"}},
        {"Util.CallMethod",
         [&] { Util::CallMethod("Missing", "f"); },
         {"script function 'Missing.f' does not exist"}},
        {"Util.CallMethod typed",
         [&] { Util::CallMethod("Missing", "f", 1); },
         {"script function 'Missing.f' does not exist",
          "LuaManager CallFunction func is null funcName = Missing.f"}},
        {"lookup",
         [&] {
             EXPECT_FALSE(m->GetFunction("Missing.f"));
             EXPECT_FALSE(Util::GetFunction("Missing", false));
         },
         {"script function 'Missing.f' does not exist"}},
        {"inherited", [&] { m->CallFunction("Panel.h"); }, {"'Panel.h' does not exist"}},
        {"behind __index",
         [&] { Util::CallMethod("Proxy.any", "k"); },
         {"'Proxy.any.k' does not exist"}},
        {"a function on the way",
         [&] { m->CallFunction("T.f.x", 1); },
         {"'T.f.x' does not exist", "LuaManager CallFunction func is null funcName = T.f.x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.Clear();
        EXPECT_NO_THROW(c.call());
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), c.errors.size()) << ::testing::PrintToString(errors);
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_THAT(errors[i], HasSubstr(c.errors[i]));
    }
    EXPECT_EQ(Hits()["f"], 1);
    EXPECT_EQ(Hits()["h nil"], 0);
    EXPECT_EQ(Hits()["k"], 0);
}

TEST_F(LuaCallsTest, ScriptErrorsReachTheCallerWithTheirTraceback) {
    try {
        m->CallFunction("T.boom", 1);
        FAIL() << "no ScriptError";
    } catch (const ScriptError& e) {
        EXPECT_THAT(e.message(), AllOf(HasSubstr("Main.lua:5:"), HasSubstr("boom")));
        EXPECT_THAT(e.traceback(), AllOf(StartsWith("stack traceback:"), HasSubstr("Main.lua:5")));
    }
    m->CallFunction("T.f");  // the state goes on
    EXPECT_EQ(Hits()["f"], 1);
}

TEST_F(LuaCallsTest, UtilCallsWalkDottedModulesAndDeepNames) {
    m->lua->DoString(R"(
        A = {B = {C = {D = {E = {}}}}}
        function A.B.C.D.E.f(x) Hit("deep " .. x) end
    )",
                     "=test");
    Util::CallMethod("A.B.C", "D.E.f", 1);
    Util::CallMethod("A", "B.C.D.E.f", 2);
    m->CallFunction("A.B.C.D.E.f", 3);
    EXPECT_EQ(Hits(), (std::map<std::string, int>{{"deep 1", 1}, {"deep 2", 1}, {"deep 3", 1}}));
    Util::CallMethod("A.B", "none", 4);
    EXPECT_THAT(Errors(), Contains("LuaManager CallFunction func is null funcName = A.B.none"));
    EXPECT_THAT(Logged(LogType::Log), Contains("CallFunction---funname:A.B.C.D.E.f"));
}

TEST_F(LuaCallsTest, UtilCallsStopWhenTheManagerIsDestroyed) {
    Util::CallMethod("Game", "CheckApplicationQuit");
    GameObject::DestroyImmediate(m);
    Util::CallMethod("Game", "CheckApplicationQuit");
    EXPECT_FALSE(Util::GetFunction("T.f"));
    EXPECT_EQ(Hits()["quit"], 1);
    // A new manager under the name is found.
    m = AddManager();
    ASSERT_TRUE(m->InitStart()) << m->startError();
    Util::CallMethod("Game", "CheckApplicationQuit");
    EXPECT_EQ(Hits()["quit"], 2);
}

// Calls a script function from its frame event.
class Caller : public Component {
public:
    std::string TypeName() const override { return "Caller"; }
    int frames = 0;
    void Update() override {
        ++frames;
        Util::CallMethod("T", "boom");
    }
};

TEST_F(LuaCallsTest, AScriptErrorInAFrameEventIsLoggedAndTheLoopGoesOn) {
    auto* caller = GameObject::Create("caller")->AddComponent<Caller>();
    Frame();
    Frame();
    EXPECT_EQ(caller->frames, 2);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], AllOf(HasSubstr("Caller.Update"), HasSubstr("Main.lua:5: boom"),
                                 HasSubstr("stack traceback:")));
}

TEST_F(LuaCallsTest, UtilCallsGoThroughTheRegisteredManager) {
    Util::CallMethod("Game", "CheckApplicationQuit");
    Util::CallMethod("T", "g", 1, 2, 3);
    EXPECT_EQ(Hits()["quit"], 1);
    EXPECT_EQ(Hits()["g 1 2 3"], 1);
    EXPECT_THAT(Logged(LogType::Log),
                ElementsAre("CallFunction ----------:Game.CheckApplicationQuit",
                            "CallFunction---funname:T.g"));

    EXPECT_TRUE(Util::GetFunction("T.f"));
    EXPECT_TRUE(Util::GetLuaFuncion("T", "f"));
    Util::CallLuaMethod("T", "f");
    EXPECT_EQ(Hits()["f"], 1);
    logged.Clear();
    EXPECT_FALSE(Util::GetFunction("T.none", false));
    Util::CallLuaMethod("T", "none", false);
    EXPECT_THAT(logged.entries(), IsEmpty());
    EXPECT_FALSE(Util::GetLuaFuncion("T", "none"));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("'T.none' does not exist")));

    // Without the manager nothing is called or found.
    AppFacade::ResetForTests();
    Util::CallMethod("Game", "CheckApplicationQuit");
    Util::CallLuaMethod("T", "f");
    EXPECT_EQ(Hits()["quit"], 1);
    EXPECT_EQ(Hits()["f"], 1);
    EXPECT_FALSE(Util::GetFunction("T.f"));
    EXPECT_FALSE(Util::GetLuaFuncion("T", "f"));
}

TEST_F(LuaCallsTest, ScriptsSeeTheHostClasses) {
    m->lua->DoString(R"(
        local mgr = LuaHelper.GetLuaManager()
        assert(mgr ~= nil, "no LuaManager")
        assert(mgr:IsLuaBundle("lua") == false, "lua is a bundle")
        assert(LuaHelper.GetSoundManager() == nil)
        Util.CallMethod("T", "g", "a", nil, 3)
        Util.CallMethod("T", "f")
        assert(Util.GetFunction("T.none", false) == nil)
        assert(type(Util.GetLuaFuncion("T", "f")) == "function")
        local results = mgr:CallFunction("T.sum", {4, 5})
        assert(results[1] == 9, "first result: " .. tostring(results[1]))
        assert(results[2] == "ok", "second result: " .. tostring(results[2]))
        local t = mgr:NewTable(0, 2)
        assert(type(t) == "table")
        got = {}
        LuaHelper.OnJsonCallFunc('{"a":"\195\169"}', function(s) got.json = s end)
        LuaHelper.OnCallLuaFunc("a\0b", function(s) got.bytes = s end)
        LuaHelper.OnCallLuaFunc("xy", nil)
    )",
                     "=test");
    EXPECT_EQ(Hits()["g a nil 3"], 1);
    EXPECT_EQ(Hits()["f"], 1);
    EXPECT_EQ(m->lua->Eval<std::string>("return got.json"), "{\"a\":\"\xc3\xa9\"}");
    EXPECT_EQ(m->lua->Eval<std::string>("return got.bytes"), std::string("a\0b", 3));
    EXPECT_THAT(Logged(LogType::Warning),
                ElementsAre("OnJsonCallback data:>>{\"a\":\"\xc3\xa9\"} lenght:>>9",
                            "OnCallLuaFunc length:>>3", "OnCallLuaFunc length:>>2"));
}

TEST_F(LuaCallsTest, CallFunctionTakesOneThreeOrFourTypedArguments) {
    m->lua->DoString(R"(
        function T.args(...)
            local parts = {}
            for i = 1, select('#', ...) do
                local v = select(i, ...)
                parts[i] = type(v) == "table" and "table " .. tostring(v.z) or tostring(v)
            end
            Hit(table.concat(parts, ","))
        end
    )",
                     "=test");
    // From C++.
    m->CallFunction("T.args", 1);
    m->CallFunction("T.args", 1, std::string("b"), true);
    m->CallFunction("T.args", 1, std::string("b"), true, 4.5);
    // From Lua: a plain table is the object array (its results come back), anything else, a
    // table with a metatable too, one typed argument.
    m->lua->DoString(R"(
        local mgr = LuaHelper.GetLuaManager()
        mgr:CallFunction("T.args", "x")
        mgr:CallFunction("T.args", nil)
        mgr:CallFunction("T.args", Vector3.New(1, 2, 3))
        mgr:CallFunction("T.args", "x", nil, false)
        mgr:CallFunction("T.args", "x", 2, 3, "d")
        local results = mgr:CallFunction("T.sum", {4, 5})
        assert(results[1] == 9, "first result: " .. tostring(results[1]))
        assert(results[2] == "ok", "second result: " .. tostring(results[2]))
        mgr:CallFunction("T.args", {7, 8})
        mgr:CallFunction("T.nope", 1, 2, 3)
        mgr:CallFunction("T.args", 1, 2)  -- the three-argument form, the last one nil
    )",
                     "=test");
    EXPECT_EQ(Hits(), (std::map<std::string, int>{{"1", 1},
                                                  {"1,b,true", 1},
                                                  {"1,b,true,4.5", 1},
                                                  {"x", 1},
                                                  {"nil", 1},
                                                  {"table 3", 1},
                                                  {"x,nil,false", 1},
                                                  {"x,2,3,d", 1},
                                                  {"7,8", 1},
                                                  {"1,2,nil", 1}}));
    const auto logs = Logged(LogType::Log);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "CallFunction---funname:T.args"), 9);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("'T.nope' does not exist"),
                                      "LuaManager CallFunction func is null funcName = T.nope"));
}

TEST_F(LuaCallsTest, ClearMemoryCollectsWhatTheScriptsNoLongerReach) {
    BindUtil(m->lua->L());
    m->lua->DoString(R"(
        weak = setmetatable({}, {__mode = "v"})
        weak[1] = {}
        info = FileInfo.New("/tmp/x")
    )",
                     "=test");
    lua_getglobal(m->lua->L(), "info");
    std::weak_ptr<std::filesystem::directory_entry> info =
        lua::Get<std::shared_ptr<std::filesystem::directory_entry>>(m->lua->L(), -1);
    lua_pop(m->lua->L(), 1);
    m->lua->DoString("info = nil; Util.ClearMemory(); assert(weak[1] == nil)", "=test");
    EXPECT_TRUE(info.expired());  // the host object only a dropped script value held

    // Without the manager there is no script collection, and no error.
    AppFacade::ResetForTests();
    m->lua->DoString("weak[1] = {}; Util.ClearMemory()", "=test");
    EXPECT_THAT(Errors(), IsEmpty());
}

std::string OverflowMessage() {
    return "stack overflow: more than " + std::to_string(lua::kMaxHostCalls) +
           " nested calls from the host into the scripts";
}

TEST_F(LuaCallsTest, UtilCallMethodRecursionEndsInOneLoggedStackOverflow) {
    m->lua->DoString(R"(
        R = {depth = 0}
        function R.down(n)
            R.depth = R.depth + 1
            if n > 0 then Util.CallMethod("R", "down", n - 1) end
        end
        function Update() Update = nil; R.down(10000) end
    )",
                     "=rec");
    Frame();  // the frame driver is the outermost host call: it logs the error
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], StartsWith(OverflowMessage() +
                                      "\nstack traceback:\n\t[C]: in function 'CallMethod'\n"
                                      "\trec:5: in function"));
    EXPECT_EQ(errors[0].find("stack traceback:", errors[0].find("stack traceback:") + 1),
              std::string::npos);  // one traceback, not one per level
    EXPECT_EQ(m->lua->Eval<int>("return R.depth"), lua::kMaxHostCalls);

    // The host goes on: frames and calls reach the scripts again, as deep as before.
    m->lua->DoString("function Update() frames = (frames or 0) + 1 end", "=test");
    Frame();
    EXPECT_EQ(m->lua->Eval<int>("return frames"), 1);
    m->lua->DoString("R.depth = 0", "=test");
    Util::CallMethod("R", "down", lua::kMaxHostCalls - 1);
    EXPECT_EQ(m->lua->Eval<int>("return R.depth"), lua::kMaxHostCalls);
}

TEST_F(LuaCallsTest, LuaManagerCallFunctionRecursionEndsInAStackOverflow) {
    m->lua->DoString(R"(
        local mgr = LuaHelper.GetLuaManager()
        R = {n = 0}
        function R.byName() R.n = R.n + 1; mgr:CallFunction("R.byName") end
        function R.typed(a) R.n = R.n + 1; mgr:CallFunction("R.typed", a) end
        function R.array(a) R.n = R.n + 1; mgr:CallFunction("R.array", {a}) end
    )",
                     "=rec");
    for (const char* name : {"R.byName", "R.typed", "R.array"}) {
        SCOPED_TRACE(name);
        m->lua->DoString("R.n = 0", "=test");
        try {
            m->CallFunction(name, 1);
            FAIL() << "no error";
        } catch (const ScriptStackOverflow& e) {
            EXPECT_EQ(e.message(), OverflowMessage());
            EXPECT_THAT(e.traceback(), StartsWith("stack traceback:\n\t[C]: in function "
                                                  "'CallFunction'\n\trec:"));
        }
        EXPECT_EQ(m->lua->Eval<int>("return R.n"), lua::kMaxHostCalls);
        EXPECT_EQ(m->lua->runtime().hostCalls, 0);
    }
    m->CallFunction("T.f");
    EXPECT_EQ(Hits()["f"], 1);
}

TEST_F(LuaCallsTest, CloseAndReloadFromAScriptWaitForTheDispatcher) {
    m->lua->DoString("LuaHelper.GetLuaManager():Close()", "=test");
    ASSERT_TRUE(m->lua);  // not under the running script
    Frame();
    EXPECT_FALSE(m->lua);
    EXPECT_FALSE(m->started());

    m->Init();
    ASSERT_TRUE(m->InitStart());
    m->lua->DoString("function T.reload() LuaHelper.GetLuaManager():ReloadAll() end", "=test");
    lua::State* before = m->lua.get();
    m->CallFunction("T.reload");
    EXPECT_EQ(m->lua.get(), before);
    Frame();
    ASSERT_TRUE(m->lua);
    EXPECT_NE(m->lua.get(), before);
    EXPECT_TRUE(m->started());
    EXPECT_FALSE(m->lua->GetFunction("T.reload", false));  // a fresh state

    m->ReloadAllCor();
    EXPECT_EQ(MainThreadDispatcher::pendingCount(), 1u);
    Frame();
    EXPECT_TRUE(m->started());
}

TEST_F(LuaCallsTest, SceneLoadErrorsAreLogged) {
    m->lua->DoString("function OnLevelWasLoaded(level) error('bad level ' .. level) end", "=lvl");
    m->levelLoaded = m->lua->GetFunction("OnLevelWasLoaded");
    m->OnLevelLoaded(2);
    EXPECT_THAT(Errors(),
                ElementsAre(AllOf(HasSubstr("bad level 2"), HasSubstr("stack traceback"))));
    m->Close();
    m->OnLevelLoaded(3);  // nothing left to report to
}

TEST_F(ScriptHostTest, UtilCallsMergeIntoAnExistingUtilTable) {
    // Another module's binding (in the place of "core", bound before "util") stored a plain
    // table under "Util" before Util's ran.
    lua::Bindings::Clear();
    lua::Bindings::Add("core", [](lua_State* L) {
        lua_newtable(L);
        lua_pushcfunction(L, [](lua_State* L) {
            lua_pushliteral(L, "other");
            return 1;
        });
        lua_setfield(L, -2, "Other");
        lua_setglobal(L, "Util");
    });
    RegisterBinding();
    RegisterScriptHost();
    RegisterUtil();
    LuaManager* m = AddManager();
    EXPECT_EQ(m->lua->Eval<std::string>("return Util.Other()"), "other");
    EXPECT_EQ(m->lua->Eval<std::string>("return type(Util.CallMethod)"), "function");

    // A binding that opens the class again adds to it.
    lua::Class<Util>(m->lua->L(), "Util").Static("Added", [] { return 1; });
    EXPECT_EQ(m->lua->Eval<std::string>("return Util.Other() .. Util.Added()"), "other1");
    EXPECT_EQ(m->lua->Eval<std::string>("return type(Util.GetLuaFuncion)"), "function");
}

}  // namespace
}  // namespace reef::test
