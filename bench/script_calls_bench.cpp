// The host calling a script function by module and function name, as the host's components do:
// Util::CallMethod("Game", "OnTick", i) with Environment "PROD", through the registered
// "LuaManager" (manager lookup, dotted name, lookup of the function on every call, message
// handler for the traceback), against hand-written Lua C API code doing the same: the global
// table, its function, a protected call, nothing when either is missing. The counter "vs_raw"
// is the ratio CallMethod/raw (bench/versus_raw.h).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/versus_raw.h"
#include "binding/register_binding.h"
#include "core/app_const.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "script/register_script.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "util/register_util.h"
#include "util/util.h"

namespace {

using namespace reef;

constexpr int kCallsPerRun = 1000;

namespace fs = std::filesystem;

struct ScriptHost {
    fs::path dir = fs::temp_directory_path() / ("reef-calls-bench-" + std::to_string(::getpid()));
    LuaManager* manager = nullptr;
    lua_State* L = nullptr;

    ScriptHost() {
        MainThread::Claim();
        World::Get().Clear();
        AppConst::ResetToDefaults();
        AppConst::Environment = "PROD";
        AppConst::PushLogFlags();
        AppFacade::ResetForTests();
        Application::SetStreamingAssetsPath((dir / "StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
        RegisterBinding();
        RegisterScriptHost();
        RegisterUtil();
        GameObject::Create("GameManager");
        manager = AppFacade::Instance().AddManager<LuaManager>("LuaManager");
        manager->lua->DoString(R"(
            Game = {total = 0}
            function Game.OnTick(n) Game.total = Game.total + n end
        )",
                               "=bench");
        L = manager->lua->L();
    }
    ~ScriptHost() {
        World::Get().Clear();
        AppFacade::ResetForTests();
        AppConst::ResetToDefaults();
        fs::remove_all(dir);
    }

    // What hand-written code does for the same call: the module table, its function, a
    // protected call; nothing when either is missing.
    void RawCall(int n) {
        lua_getglobal(L, "Game");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "OnTick");
            if (lua_isfunction(L, -1)) {
                lua_pushinteger(L, n);
                if (lua_pcall(L, 1, 0, 0) != 0) throw Error(lua_tostring(L, -1));
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    double Total() { return manager->lua->Eval<double>("return Game.total"); }
};

void HostCallsScriptByName(benchmark::State& st) {
    ScriptHost host;
    bench::VersusRaw(
        st, kCallsPerRun, [](int i) { Util::CallMethod("Game", "OnTick", i); },
        [&](int i) { host.RawCall(i); });
    benchmark::DoNotOptimize(host.Total());
}
BENCHMARK(HostCallsScriptByName);

}  // namespace
