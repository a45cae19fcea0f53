/*
 * Tests the message bus and the manager registry that AppFacade offers, and the start-up command
 * built on both. A message goes to its registered command if there is one and otherwise to the
 * subscribed views, in the order they subscribed. Managers are components registered by name,
 * normally on the object named "GameManager", and read as absent once destroyed. Commands, views
 * and managers append to the shared g_trace, so one comparison checks the order across them. The
 * facade, the factories and the network hook are static, so the fixture resets them before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "startup/app_facade.h"
#include "startup/manager.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"
#include "startup/noti_const.h"
#include "startup/object_pool_manager.h"
#include "startup/register_managers.h"
#include "startup/start_up_command.h"
#include "startup/timer_manager.h"
#include "startup/view.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

std::vector<std::string> g_trace;

class FacadeTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        Reset();
        g_trace.clear();
    }
    void TearDown() override {
        StartupTest::TearDown();
        Reset();
    }
    // A factory or hook left over from one test would run in the next test's StartUp.
    static void Reset() {
        AppFacade::ResetForTests();
        ManagerFactories::Clear();
        StartUpCommand::RegisterNetworkCommand = nullptr;
    }
    AppFacade& facade() { return AppFacade::Instance(); }
};

// Records every message it receives as "<tag>:<name>".
class RecordingView : public View {
public:
    std::string tag;
    // Destroyed in the middle of a delivery, after this view has recorded the message. Being a Ref
    // it turns empty with the object, so a further message does not destroy it twice.
    Ref<GameObject> destroyOnMessage;
    void OnMessage(const Message& m) override {
        g_trace.push_back(tag + ":" + m.Name());
        if (auto* go = destroyOnMessage.get()) GameObject::DestroyImmediate(go);
    }
};

// Each view gets an object of its own, so one can be destroyed without touching the others.
RecordingView* MakeView(const std::string& tag) {
    auto* v = GameObject::Create("view " + tag)->AddComponent<RecordingView>();
    v->tag = tag;
    return v;
}

class CountingCommand : public ICommand {
public:
    // Counts constructions and never goes down, so a test has to zero it first.
    static inline int instances = 0;
    CountingCommand() { ++instances; }
    void Execute(const Message& m) override {
        // Runs outside the controller's lock: touching the bus here must not deadlock.
        EXPECT_TRUE(AppFacade::Instance().HasCommand(m.Name()));
        // Written as "command:<name>:<body>:<type>"; the type is optional, so a missing one is
        // spelled out.
        g_trace.push_back("command:" + m.Name() + ":" + Message::BodyText(m.Body()) + ":" +
                          (m.Type() ? *m.Type() : "no type"));
    }
};

TEST(MessageTest, TextForm) {
    struct Opaque {};
    // A string literal is stored in the std::any as const char* and not as std::string, so the two
    // need separate rows. A type with no text form, such as Opaque, prints as <object>, and an
    // empty body as null.
    struct Case {
        std::any body;
        std::optional<std::string> type;
        std::string text;
    } cases[] = {
        {{}, std::nullopt, "Notification Name: n\nBody:null\nType:null"},
        {std::string("hello"), "t", "Notification Name: n\nBody:hello\nType:t"},
        {"c-string", std::nullopt, "Notification Name: n\nBody:c-string\nType:null"},
        {42, std::nullopt, "Notification Name: n\nBody:42\nType:null"},
        {1.5, std::nullopt, "Notification Name: n\nBody:1.5\nType:null"},
        {true, std::nullopt, "Notification Name: n\nBody:True\nType:null"},
        {Opaque{}, std::nullopt, "Notification Name: n\nBody:<object>\nType:null"},
    };
    for (auto& c : cases) EXPECT_EQ(Message("n", c.body, c.type).ToString(), c.text);
}

TEST_F(FacadeTest, CommandsRunAndViewsReceiveInSubscriptionOrder) {
    RecordingView* a = MakeView("a");
    RecordingView* b = MakeView("b");
    RecordingView* c = MakeView("c");
    // b subscribes before a, so b hears "Ping" first although a was created first.
    b->RegisterMessage(b, {"Ping", "Cmd"});
    a->RegisterMessage(a, {"Ping", "Ping"});  // a name already in the list is not added twice
    c->RegisterMessage(c, {"Other"});

    facade().RegisterCommand<CountingCommand>("Cmd");
    CountingCommand::instances = 0;
    facade().SendMessageCommand("Cmd", std::string("x"));
    facade().SendMessageCommand("Cmd");
    facade().SendMessageCommand("Ping");
    EXPECT_EQ(CountingCommand::instances, 2);  // a new command per message
    // b is subscribed to "Cmd" as well but gets nothing while a command holds that name. The
    // double "Ping" of a leads to one delivery.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"command:Cmd:x:no type",
                                                 "command:Cmd:null:no type", "b:Ping", "a:Ping"}));

    // Without its command the name reaches the subscribed views.
    g_trace.clear();
    facade().RemoveCommand("Cmd");
    EXPECT_FALSE(facade().HasCommand("Cmd"));
    facade().SendMessageCommand("Cmd");
    b->RemoveMessage(b, {"Ping", "Unknown"});
    facade().SendMessageCommand("Ping");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b:Cmd", "a:Ping"}));

    // Multi registration: every name runs the command; removal of all of them.
    facade().RegisterMultiCommand<CountingCommand>({"M1", "M2"});
    EXPECT_TRUE(facade().HasCommand("M1"));
    EXPECT_TRUE(facade().HasCommand("M2"));
    facade().RemoveMultiCommand({"M1", "M2"});
    EXPECT_FALSE(facade().HasCommand("M1"));
    EXPECT_FALSE(facade().HasCommand("M2"));
}

TEST_F(FacadeTest, DestroyedViewsAreSkipped) {
    RecordingView* a = MakeView("a");
    RecordingView* b = MakeView("b");
    RecordingView* c = MakeView("c");
    for (RecordingView* v : {a, b, c}) v->RegisterMessage(v, {"Ping"});

    GameObject::DestroyImmediate(a->gameObject());
    facade().SendMessageCommand("Ping");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b:Ping", "c:Ping"}));

    // A view destroyed by an earlier receiver of the same message is skipped as well.
    g_trace.clear();
    // c comes after b in the subscription order, so it is alive when the message is sent and dead
    // when its turn comes. The check has to be made for each receiver in turn, not once at the
    // start.
    b->destroyOnMessage = Ref<GameObject>(c->gameObject());
    facade().SendMessageCommand("Ping");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"b:Ping"}));
}

TEST_F(FacadeTest, AddGetAndRemoveManagers) {
    GameObject* host = GameObject::Create("GameManager");
    std::size_t before = host->components().size();

    auto* timer = facade().AddManager<TimerManager>(ManagerName::Timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->gameObject(), host);
    // The same name and type give back the component that is there; a different type gives null.
    // Neither call adds a component, so the count has grown by just 1.
    EXPECT_EQ(facade().AddManager<TimerManager>(ManagerName::Timer), timer);
    EXPECT_EQ(facade().AddManager<ObjectPoolManager>(ManagerName::Timer), nullptr);  // other type
    EXPECT_EQ(host->components().size(), before + 1);
    EXPECT_EQ(facade().GetManager<TimerManager>(ManagerName::Timer), timer);
    EXPECT_EQ(facade().GetManager<ObjectPoolManager>(ManagerName::Timer), nullptr);

    // An existing object is registered only under a free name.
    auto* other = GameObject::Create("other")->AddComponent<TimerManager>();
    facade().AddManager(ManagerName::Timer, other);
    EXPECT_EQ(facade().GetManager<TimerManager>(ManagerName::Timer), timer);
    facade().AddManager(ManagerName::Thread, other);
    EXPECT_EQ(facade().GetManager<TimerManager>(ManagerName::Thread), other);

    // Only a missing "GameManager" is reported.
    EXPECT_EQ(facade().GetManager<Component>(ManagerName::Lua), nullptr);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(facade().GetManager<Component>(ManagerName::Game), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{"not contains gamemanager"});

    // Removal destroys the component at the end of the frame and unregisters it.
    Ref<TimerManager> removed(timer);
    facade().RemoveManager(ManagerName::Timer);
    EXPECT_EQ(facade().GetManager<TimerManager>(ManagerName::Timer), nullptr);
    Loop::Step(0.1);
    EXPECT_FALSE(removed);

    // A destroyed manager reads as absent and is added again.
    GameObject::DestroyImmediate(other);
    EXPECT_EQ(facade().GetManager<TimerManager>(ManagerName::Thread), nullptr);
    // The name was taken before, and the dead component does not block it.
    EXPECT_NE(facade().AddManager<TimerManager>(ManagerName::Thread), nullptr);
}

TEST_F(FacadeTest, GameManagerObjectIsLookedUpAgainOnceDestroyed) {
    EXPECT_EQ(facade().AddManager<TimerManager>(ManagerName::Timer), nullptr);
    EXPECT_EQ(Errors().size(), 1u);  // no "GameManager" object

    GameObject* first = GameObject::Create("GameManager");
    EXPECT_EQ(Facade::GameManagerObject(), first);
    GameObject::DestroyImmediate(first);
    // Same name, new object. A lookup that went on using the first one would put the timer on a
    // destroyed object.
    GameObject* second = GameObject::Create("GameManager");
    auto* timer = facade().AddManager<TimerManager>(ManagerName::Timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->gameObject(), second);
}

// Stands in for an upper layer's manager: records what its Awake and Start see.
class ProbeManager : public Manager {
public:
    std::string TypeName() const override { return "ProbeManager"; }
    std::string Present() {
        std::string s;
        // Walks the names in start-up order, so the text follows that order and not the order of
        // registration. Asking for Component accepts whichever class holds the name.
        for (const char* name : StartUpCommand::kManagerOrder)
            if (facade().GetManager<Component>(name)) s += std::string(s.empty() ? "" : ",") + name;
        return s;
    }
    // Awake runs inside AddManager, before the manager can be found by name, so it does not see
    // itself. Start waits for the next frame step and by then sees the full set.
    void Awake() override { g_trace.push_back("awake sees " + Present()); }
    void Start() override { g_trace.push_back("start sees " + Present()); }
};

class PlainManager : public Manager {};

TEST_F(FacadeTest, StartUpAddsTheDefinedManagersInOrderOnce) {
    GameObject* host = GameObject::Create("GameManager");
    RegisterStartupManagers();
    // The timer and pool factories are already defined, yet the trace below begins with
    // LuaManager, because kManagerOrder sets the order and not the definitions.
    ManagerFactories::Define(ManagerName::Lua, [](Facade& f) -> Component* {
        return f.AddManager<PlainManager>(ManagerName::Lua);
    });
    ManagerFactories::Define(ManagerName::Game, [](Facade& f) -> Component* {
        return f.AddManager<ProbeManager>(ManagerName::Game);
    });
    ManagerFactories::Define(ManagerName::Resource, [](Facade& f) -> Component* {
        return f.AddManager<PlainManager>(ManagerName::Resource);
    });
    for (const char* name : StartUpCommand::kManagerOrder) {
        // Wraps each factory in one that records the call. The captured add is a copy, so it
        // survives the replacement of its own entry. Names without a factory stay undefined, and
        // StartUp skips them.
        if (auto add = ManagerFactories::Get(name))
            ManagerFactories::Define(name, [add, name](Facade& f) {
                g_trace.push_back(std::string("add ") + name);
                return add(f);
            });
    }
    StartUpCommand::RegisterNetworkCommand = [](Facade& f) {
        g_trace.push_back("network command");
        // The factory makes no command; the test just asks whether the name is registered and
        // never sends it.
        f.RegisterCommand(NotiConst::DISPATCH_MESSAGE, [] { return std::unique_ptr<ICommand>(); });
    };

    facade().StartUp();
    Loop::Step(0.1);  // the managers added by StartUp start
    Loop::Step(0.1);

    // The network hook runs before the first manager is added. The Awake line stands between two
    // adds because it runs while GameManager is being added, and it lists the two managers that
    // came before.
    EXPECT_EQ(
        g_trace,
        (std::vector<std::string>{
            "network command", "add LuaManager", "add TimeManager", "add GameManager",
            "awake sees LuaManager,TimeManager", "add ObjectPoolManager", "add ResourceManager",
            "start sees LuaManager,TimeManager,GameManager,ObjectPoolManager,ResourceManager"}));
    EXPECT_TRUE(facade().HasCommand(NotiConst::DISPATCH_MESSAGE));
    EXPECT_FALSE(facade().HasCommand(NotiConst::START_UP));
    EXPECT_NE(facade().GetManager<TimerManager>(ManagerName::Timer), nullptr);
    EXPECT_NE(facade().GetManager<ObjectPoolManager>(ManagerName::ObjectPool), nullptr);
    auto debug = logged.Of(LogType::Log);
    for (const char* skipped : {"SoundManager", "NetworkManager"})
        EXPECT_NE(std::find(debug.begin(), debug.end(),
                            std::string("StartUpCommand: ") + skipped + " not built in, skipped"),
                  debug.end());

    // The command is gone: a second StartUp adds nothing.
    g_trace.clear();
    std::size_t components = host->components().size();
    facade().StartUp();
    Loop::Step(0.1);
    EXPECT_TRUE(g_trace.empty());
    EXPECT_EQ(host->components().size(), components);
}

// Reads the managers through Base's cached getters.
class ManagerUser : public View {};

TEST_F(FacadeTest, BaseCachesLookupsUntilTheManagerIsDestroyed) {
    GameObject::Create("GameManager");
    auto* user = GameObject::Create("user")->AddComponent<ManagerUser>();
    // A failed lookup is not cached: the same getter finds the pool manager once it has been
    // added.
    EXPECT_EQ(user->PoolManager(), nullptr);
    EXPECT_EQ(user->LuaManager(), nullptr);

    auto* pools = facade().AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
    auto* timer = facade().AddManager<TimerManager>(ManagerName::Timer);
    EXPECT_EQ(user->PoolManager(), pools);
    EXPECT_EQ(user->TimerManager(), timer);
    EXPECT_EQ(user->GetCachedManager(ManagerName::Timer), timer);

    // The cache must not hand out the destroyed pool manager; the getter goes back to a lookup,
    // which finds nothing at first and then the new one.
    GameObject::DestroyImmediate(pools);
    EXPECT_EQ(user->PoolManager(), nullptr);
    auto* again = facade().AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
    EXPECT_EQ(user->PoolManager(), again);
}

}  // namespace
}  // namespace reef::test
