/*
 * Owns the Lua state and its loader. Init builds both and binds the native modules; InitStart
 * opens the script bundles, runs Main.lua and the global Main, then binds a LuaLooper that passes
 * frame, late-frame and fixed-step ticks to the state. State, loader, levelLoaded and the looper's
 * binding belong together and are replaced together. Close, ResetLua and ReloadKeepingOnError put
 * themselves on the main-thread queue when a script is on the stack, because closing a state under
 * its own running code would pull that stack away.
 */
#include "script/script_manager.h"

#include <filesystem>
#include <system_error>

#include "binding/base_scripts.h"
#include "core/app_const.h"
#include "core/data_folders.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "lua/bindings.h"
#include "lua/script_error.h"
#include "startup/main_thread_dispatcher.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

// Logs a failed host call into the scripts: the text (file and line included) with the
// traceback, in the message so that the log file keeps both.
void LogCallError(const std::string& where, const std::exception& e) {
    // Only a ScriptError carries a Lua traceback; other exceptions are logged with their text
    // alone.
    if (auto* se = dynamic_cast<const ScriptError*>(&e))
        Debug::Write(LogType::Error, where + se->what(), se->traceback());
    else
        Debug::LogError(where + e.what());
}

// Accepts both line endings and drops empty lines: "a\r\n\nb" gives "a" and "b". At the last line
// end is the text size, so start moves one past it and the loop stops.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        if (stop > start) out.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

// ---- frame driver ----

void LuaLooper::Update() {
    // The running() test keeps ticks away from a state after StopLoop has stopped the looper.
    if (running()) state_->OnFrame(Time::deltaTime(), Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
    if (running()) state_->OnLateFrame();
}

void LuaLooper::FixedUpdate() {
    if (running()) state_->OnFixedStep(Time::fixedDeltaTime());
}

// ---- calls by name ----

bool LuaManager::PushCall(lua_State* L, int nargs, const DottedName& name) {
    // The error handler goes in first, below the function and its arguments, because FinishCall
    // expects it at base + 1.
    lua_rawgeti(L, LUA_REGISTRYINDEX, lua->runtime().errorHandler);
    // The tables walked stay below the function (the caller's stack guard drops them).
    DottedName::Cursor parts(name);
    std::string_view part;
    parts.Next(part);
    lua_pushlstring(L, part.data(), part.size());
    // Raw access skips metamethods, so a strict-globals __index cannot raise an error outside a
    // protected call.
    lua_rawget(L, LUA_GLOBALSINDEX);
    for (int depth = 2; parts.Next(part); ++depth) {
        // For "A.b.c" this checks A and then A.b. A missing part is nil, so it also ends here with
        // false, leaving the walked values on the stack for the caller to drop.
        if (!lua_istable(L, -1)) return false;
        // Each level leaves its table on the stack, so a name deeper than kNameDepth needs extra
        // room for the next value and the arguments.
        if (depth > kNameDepth) lua::EnsureStack(L, 1 + nargs);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
    }
    return lua_isfunction(L, -1);
}

void LuaManager::FinishCall(lua_State* L, int base, int nargs) {
    // No results are kept. On failure the pcall leaves one error value, and ThrowCallError
    // receives base along with the status.
    const int status = lua_pcall(L, nargs, 0, base + 1);
    if (status != 0) lua::ThrowCallError(L, *lua::Runtime::From(L), status, base);
}

void LuaManager::CallFunction(const DottedName& funcName) {
    LOG::Log("CallFunction ----------:{0}", funcName);
    if (!lua || lua->closed()) return;
    if (!CallByName(funcName)) lua->GetFunction(funcName.ToString(), true);  // logs the miss
}

std::optional<std::vector<lua::Value>> LuaManager::CallFunction(
    const std::string& funcName, const std::vector<lua::Value>& args) {
    if (!lua || lua->closed()) return std::nullopt;
    ScriptFunction fn = lua->GetFunction(funcName, true);
    // None means a closed state or no such function; a function that ran and returned nothing
    // gives an empty list instead.
    if (!fn) return std::nullopt;
    return fn.LazyCall(args);
}

ScriptFunction LuaManager::GetFunction(const std::string& funcName) {
    return GetLuaFunction(funcName, true);
}

ScriptFunction LuaManager::GetLuaFunction(const std::string& funcName, bool beLogMiss) {
    if (!lua || lua->closed()) return {};
    return lua->GetFunction(funcName, beLogMiss);
}

bool LuaManager::InScriptCall() const {
    if (!lua || lua->closed()) return false;
    lua_Debug ar;
    // Level 0 is the function now running; lua_getstack returns 0 when the state is idle.
    return lua_getstack(lua->L(), 0, &ar) == 1;
}

// ---- life ----

LuaManager::~LuaManager() {
    // The looper is stopped but not destroyed, and the function reference goes before the state it
    // points into.
    StopLoop(false);
    levelLoaded.Reset();
    lua.reset();
    loader.reset();
}

void LuaManager::Awake() {
    // The listener holds a Ref instead of the raw pointer, so a scene load after this component is
    // gone does nothing.
    sceneListener_ = World::Get().AddSceneLoadedListener([ref = Ref<LuaManager>(this)](int level) {
        if (LuaManager* m = ref.get()) m->OnLevelLoaded(level);
    });
    Init();
}

void LuaManager::OnDestroy() {
    if (sceneListener_ != 0) World::Get().RemoveSceneLoadedListener(sceneListener_);
    sceneListener_ = 0;
    // Under a running script the state stays until the component's memory goes at the end of
    // the frame; the destructor closes it then.
    if (!InScriptCall()) Close();
}

void LuaManager::Init() {
    LOG::Log("LuaManager init : ");
    // Constructing the loader also takes the current-instance slot, so from here on reads go to
    // the new one, even while a reload still holds the old.
    loader = std::make_shared<LuaLoader>();
    lua = std::make_unique<lua::State>();

    // Scripts come from a list of sources, in order: the game's (through the loader in the
    // current-instance slot: loose files along its search list, or the script bundles), then
    // the binding's base scripts, so that a game's own Mathf or Vector3 wins. The game's
    // source reads quietly: a script that no source has is reported with every place searched.
    std::vector<lua::FileSource> sources(1);
    // Looks the loader up at each read instead of capturing it, so a change of the slot takes
    // effect at once.
    sources[0].read = [](const std::string& name) -> std::optional<std::string> {
        LuaLoader* l = LuaLoader::Instance();
        if (!l) return std::nullopt;
        return l->ReadFile(name, false);
    };
    sources[0].describeSearch = [](const std::string& name) {
        LuaLoader* l = LuaLoader::Instance();
        return l ? l->DescribeSearch(name) : std::string("no script loader is in use");
    };
    // Dispose is tied to this state's own loader, not to the slot: when a reload closes the old
    // state, the slot already holds the new loader. The weak pointer keeps the source from
    // prolonging the loader's life.
    sources[0].dispose = [weak = std::weak_ptr<LuaLoader>(loader)] {
        if (auto l = weak.lock()) l->Dispose();
    };
    sources.push_back(lua::BaseScriptSource());
    lua->SetFileSource(lua::ChainSources(std::move(sources)));
    lua_settop(lua->L(), 0);

    // Native modules have to be in place before InitStart runs the first script.
    BindState(lua->L());

    // The game's folders; the base scripts are the last source above.
    LOG::Log("LuaManager init : rootPath " + AppConst::FrameworkRoot());
    // In update mode the data folder itself is the script root; otherwise it is the Lua folder
    // under the framework root.
    if (AppConst::UpdateMode) {
        AddSearchPath(DataFolders::DataPath());
    } else {
        LOG::Log("2222222222----------------LuaManager init : rootPath " +
                 AppConst::FrameworkRoot());
        AddSearchPath(AppConst::FrameworkRoot() + "/Lua");
    }
}

void LuaManager::BindState(lua_State* L) {
    lua::Bindings::BindAll(L);
}

// Returns false so that a failing step can record its reason, log it and leave in one statement.
bool LuaManager::StopStart(const std::string& why) {
    startError_ = why;
    Debug::LogError("LuaManager InitStart stopped: " + why);
    return false;
}

bool LuaManager::InitLuaBundle() {
    LOG::Log("----InitLuaBundle-----");
    if (!loader->beZip) return true;
    const std::string data = DataFolders::DataPath();
    LOG::Log("----11111111111111111111-----" + data);
    std::error_code ec;
    // Without a data folder this step succeeds with no bundle opened, and the start goes on.
    if (!fs::is_directory(data, ec)) return true;
    LOG::Log("----222222222222222222-----" + data);
    std::shared_ptr<AssetBundle> root = loader->LoadLuaBundle(AppConst::InitLuaBundle);
    if (!root)
        return StopStart(std::string("the root script bundle \"") + AppConst::InitLuaBundle +
                         "\" cannot be opened");
    std::shared_ptr<TextAsset> list = root->LoadAsset<TextAsset>(AppConst::LuaBundleFile);
    if (!list)
        return StopStart(std::string("the root script bundle \"") + AppConst::InitLuaBundle +
                         "\" holds no " + AppConst::LuaBundleFile);
    const std::vector<std::string> names = SplitLines(list->text());
    list.reset();
    // A listed bundle that does not open is logged by the loader but does not stop the start; only
    // the root bundle and its list are required.
    for (const std::string& name : names) loader->LoadLuaBundle(name);
    return true;
}

bool LuaManager::InitStart() {
    LOG::Log("LuaManager InitStart!!!!--------");
    started_ = false;
    startError_.clear();
    if (!lua || lua->closed() || !loader) return StopStart("the script state is closed");
    try {
        // The order matters: the bundles must be open before Main.lua can be read, and Main.lua
        // has to run before the globals OnLevelWasLoaded and Main can be looked up.
        if (!InitLuaBundle()) return false;
        lua->Start();
        lua->DoFile("Main.lua");
        levelLoaded = lua->GetFunction("OnLevelWasLoaded", false);  // optional
        ScriptFunction main = lua->GetFunction("Main", true);
        if (!main) return StopStart("the scripts define no global function \"Main\"");
        main.Call();
        main.Reset();
    } catch (const std::exception& e) {
        LogCallError("LuaManager InitStart: ", e);
        startError_ = e.what();
        return false;
    }
    LuaLooper* looper = loop.get();
    // After a reload that kept the looper, the existing component is bound to the new state, so a
    // second one would not tick alongside it.
    if (!looper) {
        looper = gameObject()->AddComponent<LuaLooper>();
        loop = Ref<LuaLooper>(looper);
    }
    looper->Bind(lua.get());
    started_ = true;
    return true;
}

bool LuaManager::IsLuaBundle(const std::string& bundleName) const {
    return loader && loader->ContainsBundle(bundleName);
}

void LuaManager::StopLoop(bool destroy) {
    if (LuaLooper* looper = loop.get()) {
        // Stopped before being destroyed, since the component can outlive Destroy until the end of
        // the frame and must not touch a state that is about to close.
        looper->Stop();
        if (destroy) GameObject::Destroy(looper);
    }
    loop = nullptr;
}

void LuaManager::Defer(void (LuaManager::*action)(), const char* what) {
    LOG::Log(std::string("LuaManager ") + what + " called while a script runs: queued");
    // The Ref is checked when the action runs, so a manager destroyed in the meantime is skipped.
    // The action then repeats its own InScriptCall test.
    MainThreadDispatcher::Enqueue([ref = Ref<LuaManager>(this), action] {
        if (LuaManager* m = ref.get()) (m->*action)();
    });
}

void LuaManager::ResetLua() {
    if (InScriptCall()) return Defer(&LuaManager::ResetLua, "ResetLua");
    Shutdown(true);
    Init();
    InitStart();
}

bool LuaManager::ReloadKeepingOnError() {
    if (InScriptCall()) {
        MainThreadDispatcher::Enqueue([ref = Ref<LuaManager>(this)] {
            if (LuaManager* m = ref.get()) m->ReloadKeepingOnError();
        });
        // False here means only that the reload is queued; its outcome is not known yet.
        return false;
    }
    if (!started_) {  // nothing running to keep
        ResetLua();
        return started_;
    }
    // The old state, loader and callback are set aside alive, so Init can build fresh ones and a
    // failed start can go back to them. The looper is rebound only once InitStart succeeds.
    std::unique_ptr<lua::State> oldLua = std::move(lua);
    std::shared_ptr<LuaLoader> oldLoader = std::move(loader);
    ScriptFunction oldLevelLoaded = std::move(levelLoaded);
    Init();
    if (InitStart()) {
        // The old callback is released before its state closes.
        oldLevelLoaded.Reset();
        oldLua->Close();
        return true;
    }
    const std::string why = startError_;
    // The failed start may already have fetched OnLevelWasLoaded from the new state, so that
    // reference is dropped before the state closes.
    levelLoaded.Reset();
    if (lua) lua->Close();
    lua = std::move(oldLua);
    loader = std::move(oldLoader);
    // The failed loader took the slot in its constructor; without this, later requires from the
    // kept state would not reach their own loader.
    loader->MakeCurrent();
    levelLoaded = std::move(oldLevelLoaded);
    if (LuaLooper* looper = loop.get()) looper->Bind(lua.get());
    started_ = true;
    // The manager counts as started again, but the reason the reload failed stays readable.
    startError_ = why;
    return false;
}

void LuaManager::ReloadAllCor() {
    try {
        // Queued even when no script is running, unlike ResetLua. The try covers the queuing, not
        // the later reset.
        MainThreadDispatcher::Enqueue([ref = Ref<LuaManager>(this)] {
            if (LuaManager* m = ref.get()) m->ResetLua();
        });
    } catch (const std::exception& e) {
        LOG::Error(std::string("ReloadAllCor: ") + e.what());
    }
}

void LuaManager::AddSearchPath(const std::string& path) {
    if (!fs::path(path).is_absolute())
        throw Error("AddSearchPath: " + path + " is not a rooted path");
    if (!loader) throw Error("AddSearchPath: the script state is closed");
    std::string dir = path;
    // Uniform slashes and a closing slash let the loader recognise duplicates: "C:\game\Lua" and
    // "C:/game/Lua/" both become "C:/game/Lua/?.lua".
    for (char& c : dir)
        if (c == '\\') c = '/';
    if (dir.empty() || dir.back() != '/') dir += '/';
    loader->AddSearchPath(dir + "?.lua");
}

std::vector<lua::Value> LuaManager::DoFile(const std::string& filename) {
    if (!lua || lua->closed()) throw Error("DoFile " + filename + ": the script state is closed");
    return lua->DoFile(filename);
}

ScriptTable LuaManager::NewTable(int narr, int nrec) {
    if (!lua || lua->closed()) throw Error("NewTable: the script state is closed");
    return lua->NewTable(narr, nrec);
}

void LuaManager::LuaGC() {
    if (lua) lua->Collect();
}

void LuaManager::Close() {
    if (InScriptCall()) return Defer(&LuaManager::Close, "Close");
    Shutdown(false);
}

void LuaManager::Shutdown(bool destroyLoop) {
    // Users go before what they use: the looper, the function reference, the state, then the
    // loader, which is still alive if closing the state runs the source's dispose hook.
    StopLoop(destroyLoop);
    started_ = false;
    levelLoaded.Reset();
    if (lua) {
        lua->Close();
        lua.reset();
    }
    loader.reset();
}

void LuaManager::OnLevelLoaded(int level) {
    // An unset callback is normal, as scripts need not define OnLevelWasLoaded.
    if (levelLoaded && !levelLoaded.closed()) {
        try {
            levelLoaded.Call(level);
        } catch (const std::exception& e) {
            // The error ends here, so a failing script handler does not disturb the scene load
            // that triggered it.
            LogCallError("OnLevelWasLoaded: ", e);
        }
    }
    // The binding keeps no delegates bound to scene objects: nothing to refresh after a load.
}

}  // namespace reef
