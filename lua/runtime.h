#pragma once
// Internal shared state of one Lua state: the class registry, the registry references the
// binding keeps, and the queue of references released off the main thread. A lua::State owns
// it; script references share it so that they can outlive the state safely.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "lua/lua_api.h"

namespace reef::lua {

// The host's single source of script files. `read` gets a module path ("a/b" for the module
// "a.b") or a file name as given to DoFile ("Main.lua"); `describeSearch` words the places
// searched for a missing module; `dispose` runs after the state is closed.
struct FileSource {
    std::function<std::optional<std::string>(const std::string& name)> read;
    std::function<std::string(const std::string& name)> describeSearch;
    std::function<void()> dispose;
};

// One registered host class.
struct ClassInfo {
    std::string name;  // short script name, "GameObject"
    std::string path;  // as registered, with its dotted prefix: "Tormik.Downloader"
    std::type_index type;
    const ClassInfo* parent = nullptr;
    bool handle = false;  // scene object held by a weak handle; otherwise held by shared_ptr
    bool (*isInstance)(const Object*) = nullptr;  // handle classes
    void* (*toParent)(void*) = nullptr;           // value classes: this type's pointer to parent's
    int depth = 0;
    // Registry references.
    int metatable = LUA_NOREF;  // instance metatable of boxes
    int table = LUA_NOREF;      // class table (statics)
    int members = LUA_NOREF;    // instance methods, chained to the base's
    int props = LUA_NOREF;      // instance properties, chained
    int statics = LUA_NOREF;    // static properties, chained

    std::string module;  // the script module that opened it; empty if opened outside one

    explicit ClassInfo(std::type_index t) : type(t) {}
    bool IsA(const ClassInfo* other) const {
        for (const ClassInfo* c = this; c; c = c->parent)
            if (c == other) return true;
        return false;
    }
};

// Value types whose Lua side is a table with a metatable from the base scripts.
enum class ValueType { Vector2, Vector3, Vector4, Quaternion, Color, Count };

class Runtime : public std::enable_shared_from_this<Runtime> {
public:
    explicit Runtime(lua_State* L);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime of a state (any of its threads).
    static Runtime* From(lua_State* L);

    lua_State* main() const { return L_; }
    bool closed() const { return L_ == nullptr; }
    // Unique per runtime ever created (a cache key that never repeats).
    std::uint64_t serial() const { return serial_; }

    // Drops a registry reference: at once on the main thread, otherwise queued for
    // RunDeferredReleases. Nothing once the state is closed.
    void Release(int ref);
    void RunDeferredReleases();
    std::size_t pendingReleases() const;
    // Marks the state closed; pending releases are dropped.
    void MarkClosed();

    // Classes.
    ClassInfo* FindClass(std::type_index t) const;
    ClassInfo* FindClass(const std::string& name) const;
    ClassInfo& AddClass(std::type_index t);
    // Every registered class, in registration order.
    std::vector<const ClassInfo*> Classes() const;
    void NameClass(ClassInfo& c);
    // The registered class to bind `obj` as: its own type if registered, else the deepest
    // registered class it is an instance of; null if none.
    const ClassInfo* ClassOf(const Object* obj);
    void ClassesChanged() { dynamicClasses_.clear(); }

    // Registry references the binding keeps.
    int handleCache = LUA_NOREF;   // instance id -> userdata, weak values
    int valueCache = LUA_NOREF;    // pointer -> userdata, weak values
    int classTypes = LUA_NOREF;    // class table -> ClassInfo (light userdata)
    int traceback = LUA_NOREF;     // debug.traceback as opened
    int errorHandler = LUA_NOREF;  // message handler of protected calls
    int thunkMeta = LUA_NOREF;     // metatable of thunk userdata (__gc)
    int indexFactory = LUA_NOREF;  // builds the Lua fast path of instance __index
    int valueMeta[int(ValueType::Count)] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
    std::string lastTraceback;  // set by the message handler, read right after the call
    // Calls from the host into the scripts in progress (HostCall), and the stack overflow on its
    // way back up through them: set by the first level that sees it, cleared when the
    // outermost host call ends.
    int hostCalls = 0;
    bool overflowing = false;
    std::string overflowTraceback;
    FileSource source;
    // The script module binding now (Bindings), empty outside a module's binding.
    std::string bindingModule;
    int frame = 0;      // frames driven so far (coroutine waits)
    int fixedStep = 0;  // fixed steps driven so far

private:
    lua_State* L_;
    std::uint64_t serial_;
    mutable std::mutex mu_;
    std::vector<int> pending_;
    std::deque<ClassInfo> classes_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    std::unordered_map<std::string, ClassInfo*> byName_;
    std::unordered_map<std::type_index, const ClassInfo*> dynamicClasses_;
};

// Nested calls from the host into the scripts allowed at once. A script that calls a host
// function that calls back into the scripts (Util.CallMethod, LuaManager:CallFunction, a
// ScriptFunction, a component event) nests one host call per level; each level costs C stack
// (the host's frames and the engine's), so unbounded recursion would overflow it. The bound
// stays far below what an 8 MiB stack holds under AddressSanitizer, and under PUC Lua below its
// own limit of nested C calls (LUAI_MAXCCALLS), which the same recursion counts as well.
#if REEF_LUA_PUC
inline constexpr int kMaxHostCalls = LUAI_MAXCCALLS * 3 / 4;
#else
inline constexpr int kMaxHostCalls = 200;
#endif

// One host call into the scripts, counted for its lifetime. Every protected call the host
// makes into the state holds one. Past kMaxHostCalls levels the constructor throws
// ScriptStackOverflow ("stack overflow: ...", with the traceback of the scripts at that point)
// instead: raised in the script that made the call, it travels up to the outermost host call
// like any script error, unless a script catches it.
class HostCall {
public:
    explicit HostCall(Runtime& rt) : rt_(rt) {
        if (rt.hostCalls >= kMaxHostCalls) Overflow(rt);
        ++rt.hostCalls;
    }
    ~HostCall() {
        if (--rt_.hostCalls == 0 && rt_.overflowing) EndOverflow(rt_);
    }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    [[noreturn]] static void Overflow(Runtime& rt);
    static void EndOverflow(Runtime& rt);
    Runtime& rt_;
};

// Throws the error of a failed protected call (status != 0) whose error value is on top of L,
// after setting the stack top to `top`: reef::ScriptError with the message and the traceback
// the message handler kept, or ScriptStackOverflow for a stack overflow.
[[noreturn]] void ThrowCallError(lua_State* L, Runtime& rt, int status, int top);

}  // namespace reef::lua
