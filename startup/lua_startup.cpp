/*
 * Binds the startup layer to Lua: messages and the command front, managers, timers, object pools
 * and the main-thread queue. BindStartup registers the component types and then binds the classes
 * in three groups. Message bodies cross through BodyFromScript and BodyToScript, script timer
 * targets are wrapped in ScriptTimerTarget, and pools travel as PoolHandle. The list of timer
 * watches is shared by the whole process and swept by a frame pump, while the Lua function that
 * calls TimerUpdate is stored in the registry of the state being bound.
 */
#include "startup/lua_startup.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "binding/value.h"
#include "engine/base/error.h"
#include "engine/core/loop.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "startup/app_facade.h"
#include "startup/app_main.h"
#include "startup/base.h"
#include "startup/builtin_templates.h"
#include "startup/controller.h"
#include "startup/dont_destroy_object.h"
#include "startup/facade.h"
#include "startup/main_thread_dispatcher.h"
#include "startup/manager.h"
#include "startup/manager_name.h"
#include "startup/message.h"
#include "startup/noti_const.h"
#include "startup/object_pool_manager.h"
#include "startup/timer_manager.h"
#include "startup/view.h"

namespace reef {

namespace {

// ---- message bodies ----

std::any BodyFromScript(const lua::Value& v) {
    // Nil, booleans, numbers and strings are unpacked into host values, so a host command can
    // any_cast the body without dealing with Lua. Tables, functions and other kinds stay a
    // lua::Value, which BodyToScript hands back as it is.
    switch (v.kind()) {
        case lua::Value::Kind::Nil: return {};
        case lua::Value::Kind::Boolean: return v.AsBool();
        case lua::Value::Kind::Number: return v.AsNumber();
        case lua::Value::Kind::String: return v.AsString();
        default: return v;
    }
}

// Tries the listed types in order through a comma fold and converts the first match to double.
// any_cast needs the exact type, so an int body does not match long, and each numeric type has to
// be listed. Integers beyond 2 to the 53rd can lose precision on the way.
template <class... T>
std::optional<double> NumberOf(const std::any& a) {
    std::optional<double> out;
    ((out || a.type() != typeid(T) ? void() : void(out = double(std::any_cast<T>(a)))), ...);
    return out;
}

lua::Value BodyToScript(const std::any& body) {
    if (!body.has_value()) return {};
    if (auto* v = std::any_cast<lua::Value>(&body)) return *v;
    if (auto* s = std::any_cast<std::string>(&body)) return *s;
    if (auto* s = std::any_cast<std::string_view>(&body)) return *s;
    if (auto* s = std::any_cast<const char*>(&body)) return *s ? lua::Value(*s) : lua::Value();
    if (auto* b = std::any_cast<bool>(&body)) return *b;
    if (auto n = NumberOf<double, float, int, long, long long, unsigned, unsigned long,
                          unsigned long long, short, unsigned short>(body))
        return *n;
    // A body of a type not tried above, such as a host struct, reads as nil in scripts.
    return {};
}

// ---- timers ----

// A script table as a timer target: target:TimerUpdate() through a small Lua caller, so that
// inherited methods are found and a missing one is reported.
class ScriptTimerTarget : public ITimerTarget {
public:
    ScriptTimerTarget(ScriptFunction caller, ScriptTable table)
        : caller_(std::move(caller)), table_(std::move(table)) {}

    void TimerUpdate() override {
        // After Release the table is empty, so an update that still arrives does nothing.
        if (table_) caller_.Call(table_);
    }
    const ScriptTable& table() const { return table_; }
    bool released() const { return released_; }
    // Drops both references so that Lua can collect the table even while a TimerInfo is still
    // held. There is no way back from released_, and AddTimerEvent rejects such a target.
    void Release() {
        table_.Reset();
        caller_.Reset();
        released_ = true;
    }

private:
    ScriptFunction caller_;
    ScriptTable table_;
    bool released_ = false;
};

// Null for a timer whose target is a host class, which is how the code below tells script timers
// from host ones.
ScriptTimerTarget* ScriptTargetOf(const TimerInfo& info) {
    return dynamic_cast<ScriptTimerTarget*>(info.target());
}

// Error level 0 keeps Lua from adding a position to the message, which would point into this chunk
// rather than at the script.
constexpr const char* kTimerCaller =
    "local t = ...\n"
    "local f = t.TimerUpdate\n"
    "if type(f) ~= 'function' then error('timer target has no TimerUpdate function', 0) end\n"
    "f(t)\n";
// Only the address matters: pushed as light userdata, it is a registry key that no string or
// number key can collide with.
char g_timerCallerKey;

// Relies on StoreTimerCaller having run on this state's registry, and leaves the Lua stack as it
// found it.
ScriptFunction TimerCaller(lua_State* L) {
    lua_pushlightuserdata(L, &g_timerCallerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    ScriptFunction f = ScriptFunction::FromStack(L, -1);
    lua_pop(L, 1);
    return f;
}

void StoreTimerCaller(lua_State* L) {
    lua_pushlightuserdata(L, &g_timerCallerKey);
    // The key was pushed first, so after loading the stack holds key and chunk, as lua_rawset
    // expects. On failure it holds key and message, hence the pop of 2, and the message is copied
    // before it is popped.
    if (luaL_loadbuffer(L, kTimerCaller, std::strlen(kTimerCaller), "=TimerInfo") != 0) {
        std::string why = lua_tostring(L, -1);
        lua_pop(L, 2);
        throw Error("TimerInfo caller: " + why);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Entries that scripts added to a timer manager. Once an entry is no longer listed there (or
// the manager is gone) its script table is released; checked at the start of every frame.
struct TimerWatch {
    Ref<TimerManager> manager;
    // Weak, so that the watch does not itself keep a timer and its script table alive.
    std::weak_ptr<TimerInfo> info;
};
std::vector<TimerWatch>& TimerWatches() {
    static std::vector<TimerWatch> watches;
    return watches;
}

void ReleaseRemovedTimerTargets() {
    std::erase_if(TimerWatches(), [](const TimerWatch& w) {
        const std::shared_ptr<TimerInfo> info = w.info.lock();
        // The TimerInfo is already gone, so there is nothing left to release and only the watch is
        // dropped.
        if (!info) return true;
        const TimerManager* m = w.manager.get();
        if (m && std::find(m->objects.begin(), m->objects.end(), info) != m->objects.end())
            return false;
        // When the target table stores its own TimerInfo, the two keep each other alive; releasing
        // the table here breaks that ring.
        if (ScriptTimerTarget* t = ScriptTargetOf(*info)) t->Release();
        return true;
    });
}

void AddTimerEvent(TimerManager& m, const std::shared_ptr<TimerInfo>& info) {
    if (!info) throw Error("AddTimerEvent expects a TimerInfo");
    // A released target has lost its table for good, so adding it again would give a timer that
    // silently does nothing; the script gets an error instead.
    if (const ScriptTimerTarget* t = ScriptTargetOf(*info); t && t->released())
        throw Error("TimerInfo '" + info->className +
                    "' was removed from its timer manager; create a new one");
    m.AddTimerEvent(info);
    if (!ScriptTargetOf(*info)) return;
    // The static initialiser registers the sweep once per process, when the first script timer is
    // added, so there is no per-frame work before that.
    static const int pump = Loop::AddFramePump(&ReleaseRemovedTimerTargets);
    (void)pump;
    auto& watches = TimerWatches();
    // Adding the same info to the same manager again, for example after removing it within one
    // frame, reuses the existing watch instead of adding a second one.
    const bool watched = std::any_of(watches.begin(), watches.end(), [&](const TimerWatch& w) {
        return w.manager.get() == &m && w.info.lock() == info;
    });
    if (!watched) watches.push_back({Ref<TimerManager>(&m), info});
}

// ---- pools ----

// A pool as scripts hold it: looked up again on every use, so a replaced pool or a destroyed
// manager is an error instead of a dangling pointer.
struct PoolHandle {
    Ref<ObjectPoolManager> manager;
    std::string name;
    SceneObjectPool* pool = nullptr;

    SceneObjectPool& get() const {
        ObjectPoolManager* m = manager.get();
        // The stored pointer is dereferenced only after a live manager has returned the same one
        // for this name; otherwise the script gets an error naming the pool.
        if (!m || m->GetPool(name) != pool)
            throw Error("the object pool '" + name + "' no longer exists");
        return *pool;
    }
};

std::optional<PoolHandle> HandleOf(ObjectPoolManager& m, const std::string& name,
                                   SceneObjectPool* pool) {
    if (!pool) return std::nullopt;
    return PoolHandle{Ref<ObjectPoolManager>(&m), name, pool};
}

// ---- the classes ----

void BindMessages(lua_State* L) {
    auto constant = [L](const char* table,
                        std::initializer_list<std::pair<const char*, const char*>> v) {
        lua::detail::OpenPath(L, table);
        for (const auto& [name, value] : v) {
            lua_pushstring(L, name);
            lua_pushstring(L, value);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    };
    constant("ManagerName", {{"Lua", ManagerName::Lua},
                             {"Game", ManagerName::Game},
                             {"Timer", ManagerName::Timer},
                             {"Sound", ManagerName::Sound},
                             {"Network", ManagerName::Network},
                             {"Thread", ManagerName::Thread},
                             {"ObjectPool", ManagerName::ObjectPool},
                             {"Resource", ManagerName::Resource}});
    constant("NotiConst", {{"START_UP", NotiConst::START_UP},
                           {"DISPATCH_MESSAGE", NotiConst::DISPATCH_MESSAGE},
                           {"UPDATE_MESSAGE", NotiConst::UPDATE_MESSAGE},
                           {"UPDATE_EXTRACT", NotiConst::UPDATE_EXTRACT},
                           {"UPDATE_DOWNLOAD", NotiConst::UPDATE_DOWNLOAD},
                           {"UPDATE_PROGRESS", NotiConst::UPDATE_PROGRESS}});

    // New takes a name, a name and body, or a name, body and type. Body is converted on each
    // access: an int 3 set by the host reaches the script as the number 3, and a table set by a
    // script comes back as the stored lua::Value.
    lua::Class<Message>(L, "Message")
        .Static(
            "New", [](std::string name) { return std::make_shared<Message>(std::move(name)); },
            [](std::string name, const lua::Value& body) {
                return std::make_shared<Message>(std::move(name), BodyFromScript(body));
            },
            [](std::string name, const lua::Value& body, std::optional<std::string> type) {
                return std::make_shared<Message>(std::move(name), BodyFromScript(body),
                                                 std::move(type));
            })
        .Property("Name", &Message::Name)
        .Property(
            "Body", [](const Message& m) { return BodyToScript(m.Body()); },
            [](Message& m, const lua::Value& body) { m.SetBody(BodyFromScript(body)); })
        .Property("Type", &Message::Type, &Message::SetType)
        .Method("ToString", &Message::ToString);

    lua::Class<Facade>(L, "Facade")
        .Method(
            "SendMessageCommand",
            [](Facade& f, const std::string& name) { f.SendMessageCommand(name); },
            [](Facade& f, const std::string& name, const lua::Value& body) {
                f.SendMessageCommand(name, BodyFromScript(body));
            })
        .Method("HasCommand", &Facade::HasCommand)
        .Method("RemoveCommand", &Facade::RemoveCommand)
        .Method("RemoveMultiCommand", &Facade::RemoveMultiCommand)
        .Method("GetManager",
                [](Facade& f, const std::string& name) { return f.GetManager<Component>(name); })
        .Method("AddManager",
                [](Facade& f, const std::string& name, Component* c) { f.AddManager(name, c); })
        .Method("RemoveManager", &Facade::RemoveManager)
        .Static("GameManagerObject", &Facade::GameManagerObject);
    lua::Class<AppFacade>(L, "AppFacade")
        .Base<Facade>()
        .StaticProperty("Instance", [] { return &AppFacade::Instance(); })
        .Method("StartUp", &AppFacade::StartUp);

    // Views are host components (AppView, LuaBehaviour); commands are host classes, so scripts
    // get no RegisterCommand.
    lua::Class<Controller>(L, "Controller")
        .StaticProperty("Instance", [] { return &Controller::Instance(); })
        .Method("RegisterViewCommand", &Controller::RegisterViewCommand)
        .Method("HasCommand", &Controller::HasCommand)
        .Method("RemoveCommand", &Controller::RemoveCommand)
        .Method("RemoveViewCommand", &Controller::RemoveViewCommand)
        .Method("ExecuteCommand", &Controller::ExecuteCommand);
}

void BindManagers(lua_State* L) {
    lua::Class<Base>(L, "Base")
        .Base<Component>()
        .Method("RegisterMessage", &Base::RegisterMessage)
        .Method("RemoveMessage", &Base::RemoveMessage);
    lua::Class<Manager>(L, "Manager").Base<Base>();
    lua::Class<View>(L, "View").Base<Base>();
    lua::Class<AppView>(L, "AppView").Base<View>();

    // Has to come before any call of TimerInfo.New, which fetches the stored function. A chunk
    // that fails to load throws here, at binding time, rather than at the first timer update.
    StoreTimerCaller(L);
    lua::Class<TimerInfo>(L, "TimerInfo")
        .Static("New",
                [](lua_State* L, std::string className, ScriptTable target) {
                    // Rejected here because ScriptTimerTarget skips an empty table silently, and
                    // the mistake would go unnoticed.
                    if (!target) throw Error("TimerInfo.New expects a target table");
                    auto t = std::make_shared<ScriptTimerTarget>(TimerCaller(L), std::move(target));
                    return std::make_shared<TimerInfo>(std::move(className), std::move(t));
                })
        .Field("tick", &TimerInfo::tick)
        .Field("stop", &TimerInfo::stop)
        .Field("delete", &TimerInfo::deleted)
        .Field("className", &TimerInfo::className)
        .Property("target", [](const TimerInfo& i) -> ScriptTable {
            const ScriptTimerTarget* t = ScriptTargetOf(i);
            // A host target and an already released script target both read as an empty table
            // reference.
            return t ? t->table() : ScriptTable();
        });
    // The objects property returns a copy of the list, so a script that edits it does not change
    // the manager. AddTimerEvent is bound to the wrapper above instead of the member function,
    // because the wrapper also sets up the watch that later releases the script table.
    lua::Class<TimerManager>(L, "TimerManager")
        .Base<Manager>()
        .Field("interval", &TimerManager::interval)
        .Property("timerRunning", &TimerManager::timerRunning)
        .Property("objects", [](const TimerManager& m) { return m.objects; })
        .Method("StartTimer", &TimerManager::StartTimer)
        .Method("StopTimer", &TimerManager::StopTimer)
        .Method("AddTimerEvent", &AddTimerEvent)
        .Method("RemoveTimerEvent", &TimerManager::RemoveTimerEvent)
        .Method("StopTimerEvent", &TimerManager::StopTimerEvent)
        .Method("ResumeTimerEvent", &TimerManager::ResumeTimerEvent)
        .Method("Run", &TimerManager::Run);

    lua::Class<PoolHandle>(L, "SceneObjectPool")
        .Property("poolName", [](const PoolHandle& h) { return h.get().poolName; })
        .Property("poolSize", [](const PoolHandle& h) { return h.get().poolSize; })
        .Property("maxSize", [](const PoolHandle& h) { return h.get().maxSize; })
        .Property("poolRoot", [](const PoolHandle& h) { return h.get().poolRoot.get(); })
        .Property("poolObjectTemplate",
                  [](const PoolHandle& h) { return h.get().poolObjectTemplate.get(); })
        .Property("availableObjStack",
                  [](const PoolHandle& h) {
                      std::vector<GameObject*> stack;  // bottom first, as the pool keeps it
                      // Objects destroyed while pooled come out of their Refs as null and are
                      // still pushed, so positions match the pool's own stack and a script has to
                      // expect gaps.
                      for (const Ref<GameObject>& go : h.get().availableObjStack)
                          stack.push_back(go.get());
                      return stack;
                  })
        .Method("NextAvailableObject",
                [](const PoolHandle& h) { return h.get().NextAvailableObject(); })
        .Method("ReturnObjectToPool", [](const PoolHandle& h, const std::string& pool,
                                         GameObject* go) { h.get().ReturnObjectToPool(pool, go); })
        .Method("Clear", [](const PoolHandle& h) { h.get().Clear(); });
    lua::Class<ObjectPoolManager>(L, "ObjectPoolManager")
        .Base<Manager>()
        .Method("CreatePool",
                [](ObjectPoolManager& m, const std::string& name, int initSize, int maxSize,
                   GameObject* poolTemplate) {
                    return HandleOf(m, name, m.CreatePool(name, initSize, maxSize, poolTemplate));
                })
        .Method("GetPool",
                [](ObjectPoolManager& m, const std::string& name) {
                    return HandleOf(m, name, m.GetPool(name));
                })
        .Method("Get", [](ObjectPoolManager& m, const std::string& name) { return m.Get(name); })
        .Method("Release", [](ObjectPoolManager& m, const std::string& name,
                              GameObject* go) { m.Release(name, go); })
        .Method("PoolRootObject", &ObjectPoolManager::PoolRootObject);
}

void BindAppMain(lua_State* L) {
    lua::Class<AppMain>(L, "AppMain")
        .Base<Component>()
        .StaticProperty("Instance", &AppMain::Instance)
        .Static("InitConfig", [](const std::string& content) { AppMain::InitConfig(content); })
        .Static("ReplaceConfig", &AppMain::ReplaceConfig)
        .Property("configDone", &AppMain::configDone)
        .Method("CheckInit", &AppMain::CheckInit);
    // Adds the fields registered for AppMain to the class bound just above, under the same name.
    lua::BindRegisteredFields(L, lua::Class<AppMain>(L, "AppMain"));

    lua::Class<DontDestroyObject>(L, "DontDestroyObject").Base<Component>();

    lua::Class<MainThreadDispatcher>(L, "MainThreadDispatcher")
        .Base<Component>()
        .Static("Enqueue",
                [](ScriptFunction fn) {
                    // Checked at once, so the error reaches the script that made the call and not
                    // whatever runs the queue later.
                    if (!fn) throw Error("MainThreadDispatcher.Enqueue expects a function");
                    // The function moves into the closure, since the parameter ends with this call
                    // while the queue runs it later.
                    MainThreadDispatcher::Enqueue([fn = std::move(fn)] { fn.Call(); });
                })
        .Static("pendingCount", &MainThreadDispatcher::pendingCount);
}

}  // namespace

void BindStartup(lua_State* L) {
    RegisterStartupComponents();
    BindMessages(L);
    BindManagers(L);
    BindAppMain(L);
}

void RegisterStartupBindings() {
    lua::Bindings::Add("startup", &BindStartup);
}

}  // namespace reef
