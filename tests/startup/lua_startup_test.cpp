/*
 * Exercises the start-up classes from Lua: facade, controller, messages, views, timers, object
 * pools and the main-thread dispatcher. The fixture starts a state with these bound and offers a
 * GameManager object to carry the components; tests hand native objects to scripts as globals, run
 * chunks and check results on either side. Much of it concerns lifetime: script tables held by
 * native code, and script handles to native objects that may already be gone. The facade and the
 * dispatcher queue are shared between tests, so they are reset around each one.
 */
#include "startup/lua_startup.h"
#include "tests/support/lua_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "binding/binding.h"
#include "binding/lua_engine.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "startup/app_facade.h"
#include "startup/command.h"
#include "startup/main_thread_dispatcher.h"
#include "startup/manager_name.h"
#include "startup/object_pool_manager.h"
#include "startup/timer_manager.h"
#include "startup/view.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The start-up host with a started script state that has the start-up classes bound.
class LuaStartupTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AppFacade::ResetForTests();
        state = std::make_unique<lua::State>();
        lua::BindEngine(L());
        state->Start();
        BindStartup(L());
        host = GameObject::Create("GameManager");
    }
    void TearDown() override {
        state.reset();
        // The queue and the facade outlive a single test, so both are emptied here; otherwise
        // pending functions or registered commands would reach the next test.
        MainThreadDispatcher::Clear();
        AppFacade::ResetForTests();
        StartupTest::TearDown();
    }
    lua_State* L() const { return state->L(); }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*state, code); }
    // The pointer is passed as a plain Object, yet scripts can call the members of its own class
    // on it, because the binding chooses the class from the object and not from the pointer type.
    void SetGlobal(const char* name, Object* obj) {
        lua::Push(L(), obj);
        lua_setglobal(L(), name);
    }
    // Searches the whole list, since the wanted error need not be the last or the only one.
    bool AnyError(const std::string& part) const {
        for (const auto& e : Errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<lua::State> state;
    GameObject* host = nullptr;
};

// Records the body text and kind of every message it runs for.
std::vector<std::string> g_bodies;
// Commands are registered by type, which leaves the test no instance to read from, so the results
// go to a global list.
class ProbeCommand : public ICommand {
public:
    void Execute(const Message& m) override {
        std::string kind = "native";
        // The pointer form of any_cast gives null for another type instead of throwing. A body
        // that was converted to a native type therefore keeps the kind "native", and only one
        // still held as a script value is looked at further.
        if (auto* v = std::any_cast<lua::Value>(&m.Body()))
            kind = v->kind() == lua::Value::Kind::Table ? "table" : "value";
        g_bodies.push_back(Message::BodyText(m.Body()) + "/" + kind);
    }
};

TEST_F(LuaStartupTest, FacadeGivesManagersAsTheirOwnClassAndCarriesBodies) {
    // Added under a name with its C++ type; the script later asks by name alone and must still
    // receive a TimerManager with its own fields, not a bare base object.
    AppFacade::Instance().AddManager<TimerManager>(ManagerName::Timer);
    test::ExpectFacts(*state, "local m = AppFacade.Instance:GetManager(ManagerName.Timer)",
                      {"tostring(m):match('^TimerManager') ~= nil", "m.timerRunning == false",
                       "AppFacade.Instance:GetManager('Nothing') == nil"});

    // The list is global, so entries from an earlier run have to go before the exact comparison.
    g_bodies.clear();
    AppFacade::Instance().RegisterCommand<ProbeCommand>("Probe");
    Run(R"(
        local f = AppFacade.Instance
        f:SendMessageCommand("Probe", 12)
        f:SendMessageCommand("Probe", "text")
        f:SendMessageCommand("Probe", true)
        f:SendMessageCommand("Probe")
        f:SendMessageCommand("Probe", {1, 2})
    )");
    // Numbers, strings, booleans and nil arrive converted, with true printed as "True" and nil as
    // "null". A table has no native form and stays a script value.
    EXPECT_THAT(g_bodies, ElementsAre("12/native", "text/native", "True/native", "null/native",
                                      "<object>/table"));

    // Body may change its type after construction, here from a number to a string, and a Type set
    // to nil is printed as "null".
    EXPECT_EQ(Eval<std::string>(R"(
        local m = Message.New(NotiConst.UPDATE_MESSAGE, 1.5, "t")
        assert(m.Body == 1.5, "Body: " .. tostring(m.Body))
        assert(m.Name == "UpdateMessage", "Name: " .. tostring(m.Name))
        m.Body = "x"
        m.Type = nil
        return m:ToString()
    )"),
              "Notification Name: UpdateMessage\nBody:x\nType:null");
}

// Records the name and body text of every message it hears.
class ProbeView : public View {
public:
    void OnMessage(const Message& m) override {
        heard.push_back(m.Name() + ":" + Message::BodyText(m.Body()));
    }
    std::vector<std::string> heard;
};

TEST_F(LuaStartupTest, ScriptsSubscribeViewsThroughTheBaseAndTheController) {
    auto* view = host->AddComponent<ProbeView>();
    SetGlobal("view", view);
    // The view is registered partly through its own base methods and partly through the
    // controller. "A" is heard once, as the second send follows its removal; "B" was added through
    // the view but is removed through the controller, so the last two messages reach nobody.
    Run(R"(
        local f, c = AppFacade.Instance, Controller.Instance
        view:RegisterMessage(view, {"A", "B"})
        f:SendMessageCommand("A", 1)
        f:SendMessageCommand("B")
        view:RemoveMessage(view, {"A"})
        f:SendMessageCommand("A", 2)
        c:RegisterViewCommand(view, {"C"})
        c:ExecuteCommand(Message.New("C", "x"))
        c:RemoveViewCommand(view, {"B", "C"})
        f:SendMessageCommand("B")
        c:ExecuteCommand(Message.New("C"))
    )");
    EXPECT_THAT(view->heard, ElementsAre("A:1", "B:null", "C:x"));

    AppFacade::Instance().RegisterCommand<ProbeCommand>("Probe");
    // The command was registered through the facade and is removed through the controller; both
    // must then report it missing, as they work on the same registrations.
    EXPECT_TRUE(Eval<bool>(R"(
        local c = Controller.Instance
        local had = c:HasCommand("Probe")
        c:RemoveCommand("Probe")
        return had and not c:HasCommand("Probe") and not AppFacade.Instance:HasCommand("Probe")
    )"));
}

TEST_F(LuaStartupTest, TimerTablesRunAndAreReleasedOnceTheirEntryIsRemoved) {
    auto* mgr = host->AddComponent<TimerManager>();
    SetGlobal("mgr", mgr);
    // The entry and its table refer to each other, as script objects that keep their timer do.
    Run(R"(
        local target = {n = 0}
        function target:TimerUpdate() self.n = self.n + 1 end
        target.info = TimerInfo.New("Counter", target)
        mgr:AddTimerEvent(target.info)
        keep = target.info
        weak = setmetatable({target}, {__mode = "v"})
    )");
    // Each Run calls TimerUpdate once and advances tick by one, so two passes leave both counters
    // at 2.
    mgr->Run();
    mgr->Run();
    // The script holds the target itself only through a weak table, and a registered entry must
    // keep it alive through a full collection. The second call frees what finalizers in the first
    // have let go.
    Run("collectgarbage(); collectgarbage()");
    test::ExpectFacts(*state, {"weak[1].n == 2", "keep.tick == 2", "#mgr.objects == 1",
                               "keep.target == weak[1]"});

    // Removal only marks the entry; it stays with the manager until the next Run.
    Run("mgr:RemoveTimerEvent(keep)");
    EXPECT_TRUE(Eval<bool>("return keep.delete"));
    mgr->Run();  // drops the entry
    Loop::Step(1.0 / 30);
    Run("collectgarbage(); collectgarbage()");
    // The entry is still held by the global keep, but its link to the target has been cut, which
    // breaks the cycle and lets the table be collected.
    test::ExpectFacts(*state, {"weak[1] == nil", "keep.target == nil", "#mgr.objects == 0"});
    // An entry that was dropped has lost its target, so adding it again raises an error instead of
    // running without one.
    EXPECT_THAT(ErrorOf("mgr:AddTimerEvent(keep)"), HasSubstr("create a new one"));

    // A table without TimerUpdate is accepted here and fails only when the timer runs, where the
    // error is logged and does not leave Run. A nil target is refused at once by TimerInfo.New.
    Run("mgr:AddTimerEvent(TimerInfo.New('Broken', {}))");
    mgr->Run();
    EXPECT_TRUE(AnyError("Broken.TimerUpdate failed: timer target has no TimerUpdate function"));
    EXPECT_THAT(ErrorOf("TimerInfo.New('x', nil)"), HasSubstr("target table"));
}

TEST_F(LuaStartupTest, PoolHandlesFailOnceTheirPoolIsGone) {
    auto* pools = host->AddComponent<ObjectPoolManager>();
    SetGlobal("pools", pools);
    SetGlobal("fish", GameObject::Create("Fish"));
    // The stack read here is a copy of that moment. It keeps its second entry after the pool has
    // given that object away, which lets the next check recognise a as the former top.
    Run("pool = pools:CreatePool('fish', 2, 5, fish); stack = pool.availableObjStack");
    test::ExpectFacts(*state, {"#stack == 2", "stack[2] ~= stack[1]", "not stack[2].activeSelf"});
    Run("a = pools:Get('fish')");
    test::ExpectFacts(*state, {"a == stack[2]", "#pool.availableObjStack == 1"});
    // Taking an object through the pool handle draws on the same stock as pools:Get, so both
    // copies are now out and the next Get returns nil although the maximum is 5.
    Run("b = pool:NextAvailableObject()");
    test::ExpectFacts(*state, {"a.activeSelf", "b.activeSelf", "a ~= b", "pool.poolSize == 2",
                               "pool.poolObjectTemplate == fish", "pools:Get('fish') == nil",
                               "#pool.availableObjStack == 0"});
    Run("pools:Release('fish', a)");
    test::ExpectFacts(*state, {"pools:Get('fish') == a", "pools:GetPool('none') == nil"});
    // Creating a pool under a used name replaces the old one. The script's earlier handle must
    // then raise an error that names the pool, not quietly refer to the new one.
    Run("pools:CreatePool('fish', 1, 1, fish)");
    EXPECT_THAT(ErrorOf("return pool.poolSize"),
                HasSubstr("the object pool 'fish' no longer exists"));
    Run("pool = pools:GetPool('fish')");
    // Destroying the manager component ends its pools too, even though the script still holds a
    // handle that was valid a moment ago.
    GameObject::DestroyImmediate(pools);
    EXPECT_THAT(ErrorOf("pool:Clear()"), HasSubstr("no longer exists"));
}

TEST_F(LuaStartupTest, DispatcherRunsScriptFunctionsOnItsNextPass) {
    auto* dispatcher = host->AddComponent<MainThreadDispatcher>();
    Run(R"(
        ran = 0
        MainThreadDispatcher.Enqueue(function() ran = ran + 1 end)
        MainThreadDispatcher.Enqueue(function() error("boom") end)
        MainThreadDispatcher.Enqueue(function() ran = ran + 10 end)
    )");
    // Enqueue only stores the functions: three are waiting and ran is still 0 until Update.
    EXPECT_EQ(Eval<int>("return MainThreadDispatcher.pendingCount()"), 3);
    EXPECT_EQ(Eval<int>("return ran"), 0);
    dispatcher->Update();
    // 1 + 10 = 11: the error in the second function is logged and does not keep the third from
    // running.
    EXPECT_EQ(Eval<int>("return ran"), 11);
    EXPECT_TRUE(AnyError("boom"));
    // A wrong argument is reported to the script that passed it, at the call, and not later during
    // Update.
    EXPECT_THAT(ErrorOf("MainThreadDispatcher.Enqueue(nil)"), HasSubstr("expects a function"));
}

}  // namespace
}  // namespace reef::test
