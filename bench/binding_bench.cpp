// Cost of the script binding against hand-written Lua C API code doing the same work.
//   ScriptCallsHostMethod: a script loop calling obj:Add(1) on a scene object, bound with
//     lua::Class, against a hand-written lua_CFunction behind a metatable (checked userdata
//     holding the same weak handle, integral check, the same call).
//   HostCallsScript: ScriptFunction::Call<int>(a, b) against lua_rawgeti + lua_pcall.
//   ScriptUsesRegisteredField: a script loop reading and writing a float field that comes
//     from the component registry, against the same member bound by hand with .Field.
// Each benchmark also times the hand-written variant over the same work and reports the
// ratio binding/raw as the counter "vs_raw" (bench/versus_raw.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "bench/versus_raw.h"
#include "binding/binding.h"
#include "binding/component_fields.h"
#include "binding/lua_engine.h"
#include "engine/core/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace {

using namespace reef;

struct Turret : Component {
    long long total = 0;
    std::string TypeName() const override { return "Turret"; }
    void Add(int n) { total += n; }
};

struct Gauge : Component {
    float level = 0;
    std::string TypeName() const override { return "Gauge"; }
};
// The same member bound by hand.
struct HandGauge : Gauge {
    std::string TypeName() const override { return "HandGauge"; }
};

constexpr int kCallsPerRun = 1000;

// The hand-written binding: a userdata holding a weak handle, metatable "RawTurret".
int RawAdd(lua_State* L) {
    auto* ref = static_cast<Ref<Object>*>(luaL_checkudata(L, 1, "RawTurret"));
    Object* o = ref->get();
    if (!o) return luaL_error(L, "attempt to use a destroyed Turret");
    const lua_Number n = luaL_checknumber(L, 2);
    const int v = int(n);
    if (lua_Number(v) != n) return luaL_argerror(L, 2, "integer expected");
    static_cast<Turret*>(o)->Add(v);
    return 0;
}
int RawGc(lua_State* L) {
    static_cast<Ref<Object>*>(lua_touserdata(L, 1))->~Ref<Object>();
    return 0;
}

struct Fixture {
    lua::State state;
    Turret* turret = nullptr;
    int loop = LUA_NOREF;      // function (o, n): n calls of o:Add(1)
    int boundObj = LUA_NOREF;  // the turret bound with lua::Class
    int rawObj = LUA_NOREF;    // the turret in the hand-written userdata
    int add = LUA_NOREF;       // script function Add(a, b)
    ScriptFunction addFn;

    Fixture() {
        MainThread::Claim();
        lua_State* L = state.L();
        lua::BindEngine(L);
        lua::Class<Turret>(L, "Turret").Base<Component>().Method("Add", &Turret::Add);
        turret = GameObject::Create("turret")->AddComponent<Turret>();

        luaL_newmetatable(L, "RawTurret");
        lua_newtable(L);
        lua_pushcfunction(L, RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, RawGc);
        lua_setfield(L, -2, "__gc");
        lua_pop(L, 1);
        new (lua_newuserdata(L, sizeof(Ref<Object>))) Ref<Object>(turret);
        luaL_getmetatable(L, "RawTurret");
        lua_setmetatable(L, -2);
        rawObj = luaL_ref(L, LUA_REGISTRYINDEX);
        lua::Push(L, turret);
        boundObj = luaL_ref(L, LUA_REGISTRYINDEX);

        luaL_loadstring(L, "local o, n = ... for i = 1, n do o:Add(1) end");
        loop = luaL_ref(L, LUA_REGISTRYINDEX);
        state.DoString("function Add(a, b) return a + b end");
        addFn = state.GetFunction("Add");
        lua_getglobal(L, "Add");
        add = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Fixture() {
        addFn.Reset();
        state.Close();
        World::Get().Clear();
    }

    void RunLoop(int obj, int n) {
        lua_State* L = state.L();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_rawgeti(L, LUA_REGISTRYINDEX, obj);
        lua_pushinteger(L, n);
        if (lua_pcall(L, 2, 0, 0) != 0) throw Error(lua_tostring(L, -1));
    }
    int RawCall(int a, int b) {
        lua_State* L = state.L();
        lua_rawgeti(L, LUA_REGISTRYINDEX, add);
        lua_pushinteger(L, a);
        lua_pushinteger(L, b);
        if (lua_pcall(L, 2, 1, 0) != 0) throw Error(lua_tostring(L, -1));
        const int r = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return r;
    }
};

void ScriptCallsHostMethod(benchmark::State& st) {
    Fixture fx;
    fx.RunLoop(fx.boundObj, kCallsPerRun);  // warm up (and let LuaJIT compile the loop)
    fx.RunLoop(fx.rawObj, kCallsPerRun);
    // One script loop of kCallsPerRun calls per side and iteration.
    bench::VersusRaw(
        st, 1, [&](int) { fx.RunLoop(fx.boundObj, kCallsPerRun); },
        [&](int) { fx.RunLoop(fx.rawObj, kCallsPerRun); }, kCallsPerRun);
    benchmark::DoNotOptimize(fx.turret->total);
}
BENCHMARK(ScriptCallsHostMethod);

void HostCallsScript(benchmark::State& st) {
    Fixture fx;
    long long sum = 0;
    bench::VersusRaw(
        st, kCallsPerRun, [&](int i) { sum += fx.addFn.Call<int>(i, 1); },
        [&](int i) { sum += fx.RawCall(i, 1); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(HostCallsScript);

void ScriptUsesRegisteredField(benchmark::State& st) {
    MainThread::Claim();
    lua::State state;
    lua_State* L = state.L();
    lua::BindEngine(L);
    ComponentRegistry::Register<Gauge>("Gauge").Field("level", &Gauge::level);
    lua::BindRegisteredFields(L, lua::Class<Gauge>(L, "Gauge").Base<Component>());
    lua::Class<HandGauge>(L, "HandGauge").Base<Component>().Field("level", &HandGauge::level);
    GameObject* go = GameObject::Create("gauges");
    Gauge* registered = go->AddComponent<Gauge>();
    HandGauge* hand = go->AddComponent<HandGauge>();
    luaL_loadstring(L, "local o, n = ... for i = 1, n do o.level = o.level + 1 end");
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    lua::Push(L, registered);
    const int registeredObj = luaL_ref(L, LUA_REGISTRYINDEX);
    lua::Push(L, hand);
    const int handObj = luaL_ref(L, LUA_REGISTRYINDEX);
    auto run = [&](int obj) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_rawgeti(L, LUA_REGISTRYINDEX, obj);
        lua_pushinteger(L, kCallsPerRun);
        if (lua_pcall(L, 2, 0, 0) != 0) throw Error(lua_tostring(L, -1));
    };
    run(registeredObj);  // warm up
    run(handObj);
    // One read and one write per item.
    bench::VersusRaw(
        st, 1, [&](int) { run(registeredObj); }, [&](int) { run(handObj); }, kCallsPerRun);
    benchmark::DoNotOptimize(registered->level + hand->level);
    state.Close();
    World::Get().Clear();
}
BENCHMARK(ScriptUsesRegisteredField);

}  // namespace
