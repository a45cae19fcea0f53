#pragma once
// The script host: the manager that owns the one Lua state, its file source (LuaLoader) and
// the frame driver, and the host's calls into the scripts by dotted function name.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/script_ref.h"
#include "binding/state.h"
#include "binding/value.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "log/log.h"
#include "lua/convert.h"
#include "script/dotted_name.h"
#include "script/script_loader.h"
#include "startup/manager.h"

namespace reef {

// The frame driver, on the manager's scene object: Update calls the state's frame event with
// the scaled and unscaled frame time (the scripts' Update, their frame and time waits, then the
// deferred releases), LateUpdate the late-frame event, FixedUpdate the fixed-step event with
// Time::fixedDeltaTime. Script errors there are logged by the state; the frame goes on.
class LuaLooper : public Component {
public:
    std::string TypeName() const override { return "LuaLooper"; }

    void Bind(lua::State* state) { state_ = state; }
    // Stops driving the state (the component stays).
    void Stop() { state_ = nullptr; }
    bool running() const { return state_ != nullptr && !state_->closed(); }

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    lua::State* state_ = nullptr;
};

// Registered as the manager "LuaManager". Created: Init() (state, bindings, search paths, no
// script run). InitStart(): bundles, base scripts, "Main.lua", the entry "Main", the frame
// driver. Main thread only.
//
// Close() and ResetLua() called while a script is running (from a script, or from host code
// a script called) are put on the MainThreadDispatcher queue instead: closing the state under
// a running script would pull the stack from under it.
class LuaManager : public Manager {
public:
    std::string TypeName() const override { return "LuaManager"; }
    ~LuaManager() override;

    // The state, or null once closed.
    std::unique_ptr<lua::State> lua;
    // The loader built for the current state.
    std::shared_ptr<LuaLoader> loader;
    // The frame driver once started.
    Ref<LuaLooper> loop;
    // The global script function "OnLevelWasLoaded", if there is one.
    ScriptFunction levelLoaded;

    // Init(), and the subscription to the engine's scene loads (OnLevelLoaded).
    void Awake() override;
    void OnDestroy() override;

    void Init();
    // Binds the host's classes into a new state: every module of the table, in its order.
    static void BindState(lua_State* L);
    // Opens the script bundles, starts the state, runs "Main.lua" and "Main", starts the frame
    // driver. Returns false, with the cause logged and kept in startError(), when the start
    // stops (root bundle missing, script error, no "Main"); the frame driver is then not
    // started. Script errors are logged with their file, line and traceback.
    bool InitStart();
    // Whether the entry has run and the frame driver is going.
    bool started() const { return started_; }
    // Why the last InitStart stopped ("" when it did not).
    const std::string& startError() const { return startError_; }

    bool IsLuaBundle(const std::string& bundleName) const;
    // Closes everything and starts again: Init(), then InitStart().
    void ResetLua();
    void ReloadAll() { ResetLua(); }
    // Starts a new state beside the running one (Init, InitStart) and replaces the running one
    // only when the new one's Main has run; otherwise the new state is closed and the old one
    // goes on. False, with the cause in startError(), when the old one was kept; called while a
    // script runs it is queued (and returns false).
    bool ReloadKeepingOnError();
    // Queues ResetLua on the main-thread action queue.
    void ReloadAllCor();
    // Adds the rooted directory's "?.lua" pattern; a relative path throws reef::Error.
    void AddSearchPath(const std::string& path);
    // Runs a script file; a missing file throws reef::Error, a script error reef::ScriptError.
    std::vector<lua::Value> DoFile(const std::string& filename);
    ScriptTable NewTable(int narr, int nrec);
    void LuaGC();
    // Stops the frame driver (the component stays), disposes the state, drops the loader.
    void Close();
    // The engine's report of a loaded scene (World::SceneLoaded): the "OnLevelWasLoaded" found
    // by InitStart, called with the level; script errors logged.
    void OnLevelLoaded(int level);

    // Calls by dotted name ("Game.CheckApplicationQuit"), looked up on every call with plain
    // (raw) table reads from the globals, as GetFunction does: no metamethod runs, so a strict
    // global table or a module that only inherits the function reads as a miss. Misses are
    // logged by the lookup; a script error throws reef::ScriptError to the caller, a call nested
    // too deeply in other host calls ScriptStackOverflow (lua::HostCall).
    void CallFunction(const DottedName& funcName);
    template <class T1, class... Rest>
    requires(!std::is_same_v<T1, std::vector<lua::Value>>) void CallFunction(
        const DottedName& funcName, const T1& t1, const Rest&... rest);
    template <class T1, class T2>
    void CallFunctionNoRet(const DottedName& funcName, const T1& t1, const T2& t2);
    // The same for an optional hook: false, quietly, when the scripts do not define it.
    template <class... A>
    bool CallIfDefined(const DottedName& funcName, const A&... args) {
        return lua && !lua->closed() && CallByName(funcName, args...);
    }
    // With an object array; the results, or none when the function is missing.
    std::optional<std::vector<lua::Value>> CallFunction(const std::string& funcName,
                                                        const std::vector<lua::Value>& args);
    // The function or an empty reference; misses logged (GetLuaFunction: when asked).
    ScriptFunction GetFunction(const std::string& funcName);
    ScriptFunction GetLuaFunction(const std::string& funcName, bool beLogMiss);

    // Whether a script is running on the state right now (some call into it has not returned).
    bool InScriptCall() const;

private:
    // Calls the function at a dotted name with the arguments; false when there is none (not
    // logged). Throws reef::ScriptError for a script error.
    template <class... A>
    bool CallByName(const DottedName& name, const A&... args);
    // Pushes the message handler and the function found by plain table reads; false when there
    // is none. Leaves room for `nargs` arguments.
    bool PushCall(lua_State* L, int nargs, const DottedName& name);
    static void FinishCall(lua_State* L, int base, int nargs);
    // Levels of a dotted name the call reserves stack for up front (with the handler, one key
    // and the arguments); deeper names grow it.
    static constexpr int kNameDepth = 3;
    bool InitLuaBundle();
    bool StopStart(const std::string& why);
    void StopLoop(bool destroy);
    // Stops the frame driver (destroying it or not) and closes the state and the loader.
    void Shutdown(bool destroyLoop);
    void Defer(void (LuaManager::*action)(), const char* what);

    bool started_ = false;
    std::string startError_;
    int sceneListener_ = 0;  // World scene-loaded subscription, 0 when none
};

template <class... A>
bool LuaManager::CallByName(const DottedName& name, const A&... args) {
    lua_State* L = lua->L();
    lua::HostCall nested(lua->runtime());
    lua::detail::StackGuard guard(L);
    constexpr int kArgs = int(sizeof...(A));
    lua::EnsureStack(L, 2 + kNameDepth + kArgs);
    if (!PushCall(L, kArgs, name)) return false;
    int nargs = 0;
    ((nargs += lua::Push(L, args)), ...);
    FinishCall(L, guard.top(), nargs);
    return true;
}

template <class T1, class... Rest>
requires(!std::is_same_v<T1, std::vector<lua::Value>>) void LuaManager::CallFunction(
    const DottedName& funcName, const T1& t1, const Rest&... rest) {
    LOG::Log("CallFunction---funname:{0}", funcName);
    if (!lua || lua->closed()) return;
    if (CallByName(funcName, t1, rest...)) return;
    lua->GetFunction(funcName.ToString(), true);  // logs the miss
    LOG::Error("LuaManager CallFunction func is null funcName = {0}", funcName);
}

template <class T1, class T2>
void LuaManager::CallFunctionNoRet(const DottedName& funcName, const T1& t1, const T2& t2) {
    if (!lua || lua->closed()) return;
    if (CallByName(funcName, t1, t2)) return;
    lua->GetFunction(funcName.ToString(), true);
    LOG::Error("LuaManager CallFunctionNoRet func is null funcName = {0}", funcName);
}

}  // namespace reef
