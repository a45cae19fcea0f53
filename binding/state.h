#pragma once
// The one Lua state of the host: standard libraries, the native modules, module loading
// through the host's file source, the binding's base scripts, calls from the host and the
// frame hooks. Main thread only, except that script references may be dropped on any thread.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/script_ref.h"
#include "binding/value.h"
#include "lua/lua_api.h"
#include "lua/runtime.h"

namespace reef::lua {

// A native module opened at state creation, by its require name.
struct NativeModule {
    const char* name;
    lua_CFunction open;
};
// In opening order: pb, sproto.core, protobuf.c, lpeg, bit, socket.core. Then cjson and
// cjson.safe are opened and stored in package.loaded.
std::span<const NativeModule> NativeModules();

// A file source reading "<dir>/<name>.lua" (a name already ending in ".lua" is kept).
FileSource DirectorySource(std::string dir);
// A file source made of others, asked in list order: the first that has the file gives it. A
// miss describes the search of each in turn; dispose runs every source's dispose.
FileSource ChainSources(std::vector<FileSource> sources);

class State {
public:
    // Creates the state: standard libraries, native modules, the module searcher reading the
    // file source (by default BaseScriptSource(), binding/base_scripts.h); package.path and cpath
    // empty.
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The main thread; null once closed.
    lua_State* L() const { return L_; }
    Runtime& runtime() const { return *rt_; }
    bool closed() const { return L_ == nullptr; }

    // Replaces the file source. A module "a.b" is asked for as "a/b"; DoFile passes its name.
    void SetFileSource(FileSource source);
    void SetFileSource(std::function<std::optional<std::string>(const std::string&)> read,
                       std::function<std::string(const std::string&)> describeSearch = {});

    // Runs the base scripts (math value types, coroutine waits) through the file source.
    void Start();
    bool started() const { return started_; }

    // Runs a file read through the file source and returns its results. A missing file throws
    // reef::Error naming it; a Lua error throws reef::ScriptError.
    std::vector<Value> DoFile(const std::string& name);
    std::vector<Value> DoString(std::string_view code, const std::string& chunkName = "=(host)");
    // DoString and the first result as R.
    template <class R>
    R Eval(std::string_view code) {
        detail::StackGuard guard(L_);
        LoadAndCall(code, "=(host)", 1);
        return lua::Get<R>(L_, -1);
    }

    // The function at a dotted name ("A.B.c": the table A.B from the globals, key c), read
    // with plain (raw) table reads, or an empty reference; a miss is logged as an error when
    // asked. GetTable reads the same way.
    ScriptFunction GetFunction(const std::string& name, bool logMiss = true);
    ScriptTable GetTable(const std::string& name);
    ScriptTable NewTable(int narr = 0, int nrec = 0);
    // A full garbage collection.
    void Collect();
    // Memory in use by the state, in bytes.
    std::size_t MemoryBytes() const;

    // Releases references dropped off the main thread.
    void RunDeferredReleases();

    // Frame hooks, called by the frame driver. Each calls a global script function if one is
    // defined -- Update(dt, unscaledDt), LateUpdate(), FixedUpdate(step) -- and then resumes the
    // coroutines waiting for that point: coroutine.wait / coroutine.step after Update,
    // coroutine.waitforendofframe after LateUpdate, coroutine.waitforfixedupdate after
    // FixedUpdate. OnFrame ends with the deferred releases. Script errors are logged (the
    // frame goes on), never thrown.
    void OnFrame(double dt, double unscaledDt);
    void OnLateFrame();
    void OnFixedStep(double step);
    int frameCount() const { return rt_->frame; }

    // Closes the state, then runs the file source's dispose. Idempotent.
    void Close();

private:
    int LoadAndCall(std::string_view code, const std::string& chunkName, int nresults);
    std::vector<Value> CollectResults(int base);
    void CallHook(const char* global, int schedulerHook, std::initializer_list<double> args);

    lua_State* L_ = nullptr;
    std::shared_ptr<Runtime> rt_;
    bool started_ = false;
    int hooks_[3] = {LUA_NOREF, LUA_NOREF, LUA_NOREF};  // scheduler: frame, late, fixed
};

}  // namespace reef::lua
