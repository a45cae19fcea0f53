/*
 * Owns a Lua state from creation to close and runs host code in it. The constructor opens the
 * libraries, sends require and dofile through a replaceable FileSource and stores the references
 * that later calls need; Start then loads the base scripts and picks up their hooks and value
 * tables. Calls from the host run protected with MessageHandler below them on the stack, which
 * keeps the traceback in the shared Runtime for the exception. Each frame the host drives OnFrame,
 * OnLateFrame and OnFixedStep. Close marks the Runtime closed before the Lua state goes, so
 * handles that live longer stay harmless.
 */
#include "binding/state.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "binding/base_scripts.h"
#include "binding/stub_modules.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "lua/class.h"
#include "lua/invoke.h"
#include "lua/object_box.h"

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_bit(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace reef::lua {

namespace {

// The constructor opens these in this order, passing each its name as require would.
constexpr std::array<NativeModule, 6> kNativeModules{{
    {"pb", OpenPbStub},
    {"sproto.core", OpenSprotoCoreStub},
    {"protobuf.c", OpenProtobufCStub},
    {"lpeg", luaopen_lpeg},
    {"bit", luaopen_bit},
    {"socket.core", luaopen_socket_core},
}};

// Base scripts run by Start, in order, as modules.
constexpr std::array<const char*, 8> kBaseScripts{
    "Pairs", "Mathf", "Vector2", "Vector3", "Vector4", "Quaternion", "Color", "Coroutine",
};
// Start looks up a global table under each name and stores it in valueMeta at the index of its
// ValueType.
constexpr std::array<std::pair<const char*, ValueType>, 5> kValueTypes{{
    {"Vector2", ValueType::Vector2},
    {"Vector3", ValueType::Vector3},
    {"Vector4", ValueType::Vector4},
    {"Quaternion", ValueType::Quaternion},
    {"Color", ValueType::Color},
}};

#if REEF_LUA_JIT
// The instance __index fast path: methods are found by a table lookup that LuaJIT compiles;
// everything else goes to the C function `slow`.
constexpr const char* kIndexFactory = R"(
local members, slow = ...
return function(self, key)
    local m = members[key]
    if m ~= nil then return m end
    return slow(self, key)
end
)";
#endif

// Reached only by an error outside any protected call. Lua ends the process once this returns, so
// logging is all that can still be done.
int Panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    Debug::LogError(std::string("unprotected Lua error: ") + (msg ? msg : "?"));
    return 0;
}

// Message handler of host calls: the message as text, the traceback kept aside.
int MessageHandler(lua_State* L) {
    // Numbers count as strings here. Any other error object gets its __tostring, and if that is
    // missing or yields no string, a text naming its type, so the host always receives a message.
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1)) {
            lua_settop(L, 1);
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    Runtime* rt = Runtime::From(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt->traceback);
    lua_pushliteral(L, "");
    // Level 0 is traceback itself and level 1 this handler, so 2 starts the listing where the
    // error was raised. The empty message makes the result begin with a newline, which is trimmed
    // below.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    std::size_t n = 0;
    const char* tb = lua_tolstring(L, -1, &n);
    if (tb) {
        while (n > 0 && *tb == '\n') ++tb, --n;
        // An exception from the copy must not travel on through the Lua frames that called this
        // handler; the message still gets through.
        try {
            rt->lastTraceback.assign(tb, n);
        } catch (...) {
        }
    }
    lua_settop(L, 1);
    return 1;
}

// The leading @ tells Lua that the name is a file name, so messages show it as it is. Both
// "ui/main" and "ui/main.lua" become "@ui/main.lua".
std::string ChunkName(const std::string& name) {
    const bool hasExt = name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
    return "@" + name + (hasExt ? "" : ".lua");
}

// Reads `name` through the file source: pushes the code and its chunk name and returns 1, or
// pushes the "not found" text (the searched places) and returns 0; -1 with the error pushed
// when the source itself failed.
int ReadThroughSource(lua_State* L, const std::string& name, bool asModule) {
    Runtime* rt = Runtime::From(L);
    return Protect(L, nullptr, [&] {
        std::optional<std::string> code;
        if (rt->source.read) code = rt->source.read(name);
        if (!code) {
            // As a module the text starts with a newline and tab, because require joins the
            // answers of all its loaders into one message. For dofile it has to be a complete
            // message by itself.
            std::string where = rt->source.describeSearch
                                    ? rt->source.describeSearch(name)
                                    : "no file '" + name + "' in the script source";
            if (asModule)
                where = "\n\t" + where;
            else
                where = "cannot open " + name + ": " + where;
            lua_pushlstring(L, where.data(), where.size());
            return 0;
        }
        lua_pushlstring(L, code->data(), code->size());
        const std::string chunk = ChunkName(name);
        lua_pushlstring(L, chunk.data(), chunk.size());
        return 1;
    });
}

// package.loaders entry: "a.b" is asked for as "a/b".
int Searcher(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    // The inner block destroys the path string before lua_error, which may leave by a long jump
    // that skips destructors.
    int found;
    {
        std::string path(module);
        std::replace(path.begin(), path.end(), '.', '/');
        found = ReadThroughSource(L, path, true);
    }
    if (found < 0) return lua_error(L);
    // Returning a string instead of a function tells require to note it and try the next loader.
    if (found == 0) return 1;
    std::size_t n = 0;
    const char* code = lua_tolstring(L, 2, &n);
    // The stack now holds the module name in 1, the code in 2 and the chunk name in 3. The module
    // name stays there, so the pointer to it is still good for the message.
    if (luaL_loadbuffer(L, code, n, lua_tostring(L, 3)) != 0)
        return luaL_error(L, "error loading module '%s':\n\t%s", module, lua_tostring(L, -1));
    return 1;
}

// dofile(name) through the file source.
int DoFileThroughSource(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    int found;
    {
        const std::string name = lua_tostring(L, 1);
        found = ReadThroughSource(L, name, false);
    }
    // A miss and a failing source both leave their text on top, so either one is raised as it
    // stands.
    if (found <= 0) return lua_error(L);
    std::size_t n = 0;
    const char* code = lua_tolstring(L, 2, &n);
    if (luaL_loadbuffer(L, code, n, lua_tostring(L, 3)) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    // The name, the code and the chunk name fill slots 1 to 3 and the rest are the chunk's
    // results: with two results the top is 5, and 5 - 3 = 2.
    return lua_gettop(L) - 3;
}

int HostFrame(lua_State* L) {
    lua_pushinteger(L, Runtime::From(L)->frame);
    return 1;
}
int HostFixedStep(lua_State* L) {
    lua_pushinteger(L, Runtime::From(L)->fixedStep);
    return 1;
}
int HostLogError(lua_State* L) {
    const char* msg = luaL_checkstring(L, 1);
    // Protect turns a C++ exception from the logger into a negative result, and the Lua error is
    // raised only after the lambda has returned.
    const int n = Protect(L, nullptr, [msg] {
        Debug::LogError(msg);
        return 0;
    });
    return n < 0 ? lua_error(L) : 0;
}
int HostIsNull(lua_State* L) {
    lua_pushboolean(L, IsNull(L, 1));
    return 1;
}

// The value at a dotted path from the globals ("A.B.c": globals.A.B.c), or nil when a step
// is not a table. Plain reads: no metamethod runs, so a strict global table (an __index that
// raises for undefined names) reads as a miss. Runs protected for the strings it makes.
int LookupPath(lua_State* L) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    std::string_view path(s, n);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (true) {
        const std::size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        // Also catches a step that was missing before: for "A.B.c" with no B, the nil found for B
        // arrives here and the answer is nil.
        if (!lua_istable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        // Drops the table just read, so the stack does not grow with the length of the path.
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return 1;
        path.remove_prefix(dot + 1);
    }
}

}  // namespace

std::span<const NativeModule> NativeModules() {
    return kNativeModules;
}

// Serves the scripts built into the host, with or without ".lua" in the name. It is the source
// every new state begins with.
FileSource BaseScriptSource() {
    auto find = [](std::string_view name) -> const BaseScript* {
        if (name.size() >= 4 && name.substr(name.size() - 4) == ".lua") name.remove_suffix(4);
        for (const BaseScript& s : BaseScripts())
            if (s.name == name) return &s;
        return nullptr;
    };
    FileSource s;
    s.read = [find](const std::string& name) -> std::optional<std::string> {
        if (const BaseScript* script = find(name)) return std::string(script->code);
        return std::nullopt;
    };
    s.describeSearch = [](const std::string& name) {
        return "no base script '" + name + "' in the host";
    };
    return s;
}

// Maps "ui/main" and "ui/main.lua" alike to <dir>/ui/main.lua. The lambdas hold their own copy of
// the directory, so the source does not depend on the caller's string.
FileSource DirectorySource(std::string dir) {
    auto file = [dir](const std::string& name) {
        std::string n = name;
        if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".lua") == 0) n.resize(n.size() - 4);
        return dir + "/" + n + ".lua";
    };
    FileSource s;
    s.read = [file](const std::string& name) -> std::optional<std::string> {
        const std::string path = file(name);
        // With an error code, a path that cannot be examined counts as not found instead of
        // throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        // Binary mode hands the bytes to Lua unchanged on every platform.
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    s.describeSearch = [file](const std::string& name) { return "no file '" + file(name) + "'"; };
    return s;
}

// Asks the sources in the given order and takes the first that has the name, so an earlier source
// can replace a script of a later one. An exception from one of them ends the search.
FileSource ChainSources(std::vector<FileSource> sources) {
    // The three functions, and any copies of them, share one list, so the sources live as long as
    // the last of them.
    auto list = std::make_shared<const std::vector<FileSource>>(std::move(sources));
    FileSource s;
    s.read = [list](const std::string& name) -> std::optional<std::string> {
        for (const FileSource& source : *list)
            if (source.read)
                if (std::optional<std::string> code = source.read(name)) return code;
        return std::nullopt;
    };
    // Joins the places of all sources, one to a line, in the order they were searched.
    s.describeSearch = [list](const std::string& name) {
        std::string out;
        for (const FileSource& source : *list) {
            if (!source.describeSearch) continue;
            if (!out.empty()) out += "\n\t";
            out += source.describeSearch(name);
        }
        return out.empty() ? "no file '" + name + "' in the script source" : out;
    };
    s.dispose = [list] {
        for (const FileSource& source : *list)
            if (source.dispose) source.dispose();
    };
    return s;
}

State::State() {
    L_ = luaL_newstate();
    if (!L_) throw Error("cannot create the Lua state");
    // The destructor does not run for an object whose constructor throws, so the catch below
    // closes the state itself.
    try {
        lua_atpanic(L_, Panic);
        rt_ = std::make_shared<Runtime>(L_);
        luaL_openlibs(L_);

        // Taken now and kept by reference, so a script that later replaces debug.traceback does
        // not change what MessageHandler calls.
        lua_getglobal(L_, "debug");
        lua_getfield(L_, -1, "traceback");
        rt_->traceback = luaL_ref(L_, LUA_REGISTRYINDEX);
        lua_pop(L_, 1);
        lua_pushcfunction(L_, MessageHandler);
        rt_->errorHandler = luaL_ref(L_, LUA_REGISTRYINDEX);
        // Both caches have weak values: an entry does not keep its object alive, and the collector
        // removes it once nothing else refers to it.
        for (int* cache : {&rt_->handleCache, &rt_->valueCache}) {
            lua_newtable(L_);
            lua_createtable(L_, 0, 1);
            lua_pushliteral(L_, "v");
            lua_setfield(L_, -2, "__mode");
            lua_setmetatable(L_, -2);
            *cache = luaL_ref(L_, LUA_REGISTRYINDEX);
        }
        lua_newtable(L_);
        rt_->classTypes = luaL_ref(L_, LUA_REGISTRYINDEX);
#if REEF_LUA_JIT
        // Only compiles the factory and stores the chunk; it has to be called with members and
        // slow to give an __index function.
        if (luaL_loadstring(L_, kIndexFactory) != 0) throw Error(lua_tostring(L_, -1));
        rt_->indexFactory = luaL_ref(L_, LUA_REGISTRYINDEX);
#endif

        // Native modules, each also under its require name.
        for (const NativeModule& m : kNativeModules) {
            lua_pushcfunction(L_, m.open);
            lua_pushstring(L_, m.name);
            if (lua_pcall(L_, 1, 1, 0) != 0)
                throw Error(std::string("opening ") + m.name + ": " + lua_tostring(L_, -1));
            lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
            lua_getfield(L_, -1, m.name);
            // A module that entered itself under this name keeps its entry; otherwise the returned
            // table is stored, so require finds it without any search. At this point -3 is the
            // module's result and -2 the table of loaded modules.
            if (lua_isnil(L_, -1) && lua_istable(L_, -3)) {
                lua_pushvalue(L_, -3);
                lua_setfield(L_, -3, m.name);
            }
            lua_pop(L_, 3);
        }
        lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
        const std::pair<const char*, lua_CFunction> json[] = {{"cjson", luaopen_cjson},
                                                              {"cjson.safe", luaopen_cjson_safe}};
        // These two are stored directly and are not part of the list that NativeModules returns.
        for (auto [name, open] : json) {
            lua_pushcfunction(L_, open);
            if (lua_pcall(L_, 0, 1, 0) != 0)
                throw Error(std::string("opening ") + name + ": " + lua_tostring(L_, -1));
            lua_setfield(L_, -2, name);
        }
        lua_pop(L_, 1);

        // Modules come from the host's file source only.
        lua_getglobal(L_, "package");
        lua_pushliteral(L_, "");
        lua_setfield(L_, -2, "path");
        lua_pushliteral(L_, "");
        lua_setfield(L_, -2, "cpath");
        lua_getfield(L_, -1, "loaders");
        // Moves the loaders from 2 upwards one place up, starting at the end so that none is
        // overwritten before it is copied. With four, 4 goes to 5, 3 to 4 and 2 to 3; the preload
        // loader stays first and Searcher takes the free place 2.
        for (int i = int(lua_objlen(L_, -1)); i >= 2; --i) {
            lua_rawgeti(L_, -1, i);
            lua_rawseti(L_, -2, i + 1);
        }
        lua_pushcfunction(L_, Searcher);
        lua_rawseti(L_, -2, 2);
        lua_pop(L_, 2);
        lua_pushcfunction(L_, DoFileThroughSource);
        lua_setglobal(L_, "dofile");

        // Helpers of the base scripts.
        lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
        lua_newtable(L_);
        const std::pair<const char*, lua_CFunction> helpers[] = {
            {"frame", HostFrame},
            {"fixedstep", HostFixedStep},
            {"logerror", HostLogError},
            {"isnull", HostIsNull},
        };
        for (auto [name, fn] : helpers) {
            lua_pushcfunction(L_, fn);
            lua_setfield(L_, -2, name);
        }
        // Entered as already loaded, so require("binding.host") returns this table without asking
        // the file source.
        lua_setfield(L_, -2, "binding.host");
        lua_pop(L_, 1);
        lua_pushcfunction(L_, HostIsNull);
        lua_setglobal(L_, "IsNull");

        // Start requires the base scripts through whatever source is set at that time. A host that
        // sets its own source first must let it find those names too, for instance by chaining
        // this one.
        rt_->source = BaseScriptSource();
        lua_settop(L_, 0);
    } catch (...) {
        Close();
        throw;
    }
}

State::~State() {
    Close();
}

// Can be called again: the first call clears L_ and later ones return at once.
void State::Close() {
    if (!L_) return;
    lua_State* L = L_;
    L_ = nullptr;
    // Has to come before lua_close, since finalizers run during the close and may drop references;
    // they then find a closed runtime and leave the dying state alone.
    rt_->MarkClosed();
    lua_close(L);
    // Disposed only after the Lua state is gone, and moved out first so that the runtime no longer
    // holds it while dispose runs.
    FileSource source = std::move(rt_->source);
    rt_->source = {};
    if (source.dispose) source.dispose();
}

void State::SetFileSource(FileSource source) {
    rt_->source = std::move(source);
}

void State::SetFileSource(std::function<std::optional<std::string>(const std::string&)> read,
                          std::function<std::string(const std::string&)> describeSearch) {
    FileSource s;
    s.read = std::move(read);
    s.describeSearch = std::move(describeSearch);
    rt_->source = std::move(s);
}

// Leaves the message handler at base + 1 and the results above it for the caller, who must restore
// the stack. With base 4 and three results the top is 8, and 8 - 4 - 1 = 3 is returned.
int State::LoadAndCall(std::string_view code, const std::string& chunkName, int nresults) {
    if (!L_) throw Error("script state is closed");
    EnsureStack(L_, 3);
    const int base = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, rt_->errorHandler);
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()) != 0) {
        std::string msg = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "syntax error";
        lua_settop(L_, base);
        // Nothing has run yet, so there is no traceback to add.
        throw ScriptError(std::move(msg), "");
    }
    HostCall nested(*rt_);
    const int status = lua_pcall(L_, 0, nresults, base + 1);
    if (status != 0) ThrowCallError(L_, *rt_, status, base);
    return lua_gettop(L_) - base - 1;
}

std::vector<Value> State::CollectResults(int base) {
    std::vector<Value> out;
    // Skips the handler at base + 1. The base passed in must be the stack top from before
    // LoadAndCall.
    for (int i = base + 2; i <= lua_gettop(L_); ++i) out.push_back(Convert<Value>::Get(L_, i));
    return out;
}

std::vector<Value> State::DoFile(const std::string& name) {
    if (!L_) throw Error("script state is closed");
    std::optional<std::string> code;
    if (rt_->source.read) code = rt_->source.read(name);
    // Nothing has entered Lua at this stage, so a missing file is a plain Error, while failures in
    // the code itself arrive as ScriptError.
    if (!code) {
        std::string msg = "cannot open " + name;
        if (rt_->source.describeSearch) msg += ": " + rt_->source.describeSearch(name);
        throw Error(msg);
    }
    detail::StackGuard guard(L_);
    LoadAndCall(*code, ChunkName(name), LUA_MULTRET);
    return CollectResults(guard.top());
}

std::vector<Value> State::DoString(std::string_view code, const std::string& chunkName) {
    if (!L_) throw Error("script state is closed");
    detail::StackGuard guard(L_);
    LoadAndCall(code, chunkName, LUA_MULTRET);
    // The results are converted before the guard goes out of scope and clears them from the stack.
    return CollectResults(guard.top());
}

// Loads the base scripts once, in list order, through the scripts' own require, so each is also
// entered as a loaded module. A second call does nothing.
void State::Start() {
    if (!L_) throw Error("script state is closed");
    if (started_) return;
    detail::StackGuard guard(L_);
    for (const char* name : kBaseScripts) {
        lua_settop(L_, guard.top());
        lua_rawgeti(L_, LUA_REGISTRYINDEX, rt_->errorHandler);
        lua_getglobal(L_, "require");
        lua_pushstring(L_, name);
        HostCall nested(*rt_);
        if (lua_pcall(L_, 1, 1, guard.top() + 1) != 0) {
            std::string msg = lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "?";
            std::string tb;
            // Takes the traceback and leaves the runtime's copy empty.
            tb.swap(rt_->lastTraceback);
            throw ScriptError("base script " + std::string(name) + ": " + msg, tb);
        }
        // The three functions map to the frame calls by position: 0 for OnFrame, 1 for OnLateFrame
        // and 2 for OnFixedStep.
        if (std::string_view(name) == "Coroutine" && lua_istable(L_, -1)) {
            const char* hooks[] = {"_frame", "_late", "_fixed"};
            for (int i = 0; i < 3; ++i) {
                lua_getfield(L_, -1, hooks[i]);
                // luaL_ref pops the function and the next line pops anything else, so the module
                // table is on top again for the next name.
                hooks_[i] = lua_isfunction(L_, -1) ? luaL_ref(L_, LUA_REGISTRYINDEX) : LUA_NOREF;
                if (hooks_[i] == LUA_NOREF) lua_pop(L_, 1);
            }
        }
    }
    // Comes after the loop because the scripts above have to define these globals first. A name
    // that is no table leaves its valueMeta slot untouched.
    for (auto [name, type] : kValueTypes) {
        lua_pushstring(L_, name);
        lua_rawget(L_, LUA_GLOBALSINDEX);
        if (lua_istable(L_, -1))
            rt_->valueMeta[int(type)] = luaL_ref(L_, LUA_REGISTRYINDEX);
        else
            lua_pop(L_, 1);
    }
    // Set last, so a base script that throws leaves the state not started.
    started_ = true;
}

ScriptFunction State::GetFunction(const std::string& name, bool logMiss) {
    if (!L_) throw Error("script state is closed");
    detail::StackGuard guard(L_);
    lua_pushcfunction(L_, LookupPath);
    lua_pushlstring(L_, name.data(), name.size());
    HostCall nested(*rt_);  // the lookup may run metamethods
    // An error during the lookup is treated like a miss and gives an empty handle. A table with a
    // __call metamethod is not a function and counts as a miss too.
    if (lua_pcall(L_, 1, 1, 0) == 0 && lua_isfunction(L_, -1))
        return ScriptFunction::FromStack(L_, -1);
    if (logMiss) Debug::LogError("script function '" + name + "' does not exist");
    return {};
}

ScriptTable State::GetTable(const std::string& name) {
    if (!L_) throw Error("script state is closed");
    detail::StackGuard guard(L_);
    lua_pushcfunction(L_, LookupPath);
    lua_pushlstring(L_, name.data(), name.size());
    HostCall nested(*rt_);
    // Misses are silent here: the caller has to check whether the handle is valid.
    if (lua_pcall(L_, 1, 1, 0) == 0 && lua_istable(L_, -1)) return ScriptTable::FromStack(L_, -1);
    return {};
}

ScriptTable State::NewTable(int narr, int nrec) {
    if (!L_) throw Error("script state is closed");
    detail::StackGuard guard(L_);
    // The sizes only reserve room, and negative ones count as 0.
    lua_createtable(L_, std::max(narr, 0), std::max(nrec, 0));
    return ScriptTable::FromStack(L_, -1);
}

void State::Collect() {
    if (L_) lua_gc(L_, LUA_GCCOLLECT, 0);
}

std::size_t State::MemoryBytes() const {
    if (!L_) return 0;
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 give 3 * 1024 +
    // 100 = 3172.
    return std::size_t(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024 +
           std::size_t(lua_gc(L_, LUA_GCCOUNTB, 0));
}

void State::RunDeferredReleases() {
    rt_->RunDeferredReleases();
}

// Calls the script's global function of the given name and then the coroutine hook, each protected
// by itself. An error in the first is logged and the second still runs, so a broken Update does
// not stop the coroutines.
void State::CallHook(const char* global, int hook, std::initializer_list<double> args) {
    if (!L_) return;
    detail::StackGuard guard(L_);
    EnsureStack(L_, int(args.size()) + 3);
    for (int pass = 0; pass < 2; ++pass) {
        lua_settop(L_, guard.top());
        lua_rawgeti(L_, LUA_REGISTRYINDEX, rt_->errorHandler);
        if (pass == 0) {
            lua_pushstring(L_, global);
            // Read afresh on every call, so scripts can define or replace the function at any
            // time. The raw read keeps a strict global table from raising when there is none.
            lua_rawget(L_, LUA_GLOBALSINDEX);
        } else {
            if (hook == LUA_NOREF) break;
            lua_rawgeti(L_, LUA_REGISTRYINDEX, hook);
        }
        if (!lua_isfunction(L_, -1)) continue;
        for (double a : args) lua_pushnumber(L_, a);
        HostCall nested(*rt_);
        if (const int status = lua_pcall(L_, int(args.size()), 0, guard.top() + 1); status != 0) {
            try {
                // Used for its cleanup and to build the exception, which is logged right here so
                // that a script error does not end the host's frame.
                ThrowCallError(L_, *rt_, status, guard.top());
            } catch (const ScriptError& e) {
                Debug::Write(LogType::Error, e.message(), e.traceback());
            }
        }
    }
}

void State::OnFrame(double dt, double unscaledDt) {
    if (!L_) return;
    // Counted before the scripts run, so they already see the new number through the frame helper.
    ++rt_->frame;
    CallHook("Update", hooks_[0], {dt, unscaledDt});
    // References dropped on other threads since the last frame are released here, on the thread
    // that runs the scripts; the late and fixed steps do not do this.
    RunDeferredReleases();
}

void State::OnLateFrame() {
    // No check for a closed state is needed: CallHook makes it, and there is no counter to advance
    // first.
    CallHook("LateUpdate", hooks_[1], {});
}

void State::OnFixedStep(double step) {
    if (!L_) return;
    // Fixed steps have a counter of their own, apart from frame, since the two advance in separate
    // calls.
    ++rt_->fixedStep;
    CallHook("FixedUpdate", hooks_[2], {step});
}

namespace detail {
lua_State* StateOf(State& s) {
    return s.L();
}
}  // namespace detail

}  // namespace reef::lua
