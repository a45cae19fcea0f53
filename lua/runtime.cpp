/*
 * Ties a Lua state to its host data, maps C++ types and names to classes, and turns failed calls
 * into exceptions. References dropped off the main thread wait in a locked queue until
 * RunDeferredReleases, and MarkClosed ends both ways of releasing. HostCall and ThrowCallError
 * share the overflow flag and traceback, which last until the outermost host call ends.
 */
#include "lua/runtime.h"

#include "engine/core/debug.h"
#include "lua/script_error.h"

namespace reef::lua {

namespace {
char g_runtimeKey;
std::atomic<std::uint64_t> g_nextSerial{1};
}  // namespace

// The address of g_runtimeKey is the registry key, so it cannot clash with the integer keys of
// luaL_ref. Coroutines share the registry, which is why From works on each of them.
Runtime::Runtime(lua_State* L) : L_(L), serial_(g_nextSerial++) {
    lua_pushlightuserdata(L, &g_runtimeKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

Runtime* Runtime::From(lua_State* L) {
    lua_pushlightuserdata(L, &g_runtimeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* rt = static_cast<Runtime*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return rt;
}

void Runtime::Release(int ref) {
    if (MainThread::IsCurrent()) {
        if (L_) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
        return;
    }
    std::lock_guard lock(mu_);
    if (L_) pending_.push_back(ref);
}

void Runtime::RunDeferredReleases() {
    std::vector<int> refs;
    {
        // Swapping under the lock keeps it short: other threads can queue more while the
        // references are freed.
        std::lock_guard lock(mu_);
        refs.swap(pending_);
    }
    if (!L_) return;
    for (int ref : refs) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
}

std::size_t Runtime::pendingReleases() const {
    std::lock_guard lock(mu_);
    return pending_.size();
}

void Runtime::MarkClosed() {
    // Under the lock, a Release on another thread either queues before the clear or sees the null
    // state and queues nothing.
    std::lock_guard lock(mu_);
    L_ = nullptr;
    pending_.clear();
}

ClassInfo* Runtime::FindClass(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

ClassInfo* Runtime::FindClass(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

ClassInfo& Runtime::AddClass(std::type_index t) {
    // A deque keeps its elements in place as it grows, so the pointers held by the maps and by
    // boxes stay valid.
    ClassInfo& c = classes_.emplace_back(t);
    byType_[t] = &c;
    ClassesChanged();
    return c;
}

std::vector<const ClassInfo*> Runtime::Classes() const {
    std::vector<const ClassInfo*> out;
    for (const ClassInfo& c : classes_) out.push_back(&c);
    return out;
}

void Runtime::NameClass(ClassInfo& c) {
    // A path replaces an earlier entry, a short name does not: "Tormik.Downloader" gets
    // "Downloader" only if it is free, while a later class whose whole path is "Downloader" takes
    // it over.
    byName_[c.path] = &c;
    byName_.emplace(c.name, &c);  // the short name unless another class has it
}

const ClassInfo* Runtime::ClassOf(const Object* obj) {
    const std::type_index t = typeid(*obj);
    if (auto it = byType_.find(t); it != byType_.end()) return it->second;
    if (auto it = dynamicClasses_.find(t); it != dynamicClasses_.end()) return it->second;
    // Of matching classes at depths 1 and 2, the one at depth 2 wins; at equal depth the first
    // registered stays. A null result is cached too, until AddClass clears the cache.
    const ClassInfo* best = nullptr;
    for (const ClassInfo& c : classes_)
        if (c.handle && c.isInstance && c.isInstance(obj) && (!best || c.depth > best->depth))
            best = &c;
    dynamicClasses_[t] = best;
    return best;
}

// ---- host calls ----

namespace {

std::string OverflowText() {
    return "stack overflow: more than " + std::to_string(kMaxHostCalls) +
           " nested calls from the host into the scripts";
}

// The engine's own overflow messages ("stack overflow", PUC's "C stack overflow") and ours.
bool IsStackOverflow(std::string_view message) {
    // Lua reports an overflow with the status of an ordinary runtime error, so only the text tells
    // them apart.
    return message.find("stack overflow") != std::string_view::npos;
}

// The scripts' traceback where the running host function was called from, as the message
// handler words it ("stack traceback:\n\t[C]: in function 'CallMethod'\n\t..."); "" when it
// cannot be made.
std::string TracebackHere(Runtime& rt) {
    lua_State* L = rt.main();
    if (!L || !lua_checkstack(L, 3)) return {};
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, rt.traceback);
    lua_pushliteral(L, "");
    // Level 1 skips the traceback function itself. The empty message leaves a leading newline,
    // stripped below.
    lua_pushinteger(L, 1);
    std::string out;
    if (lua_pcall(L, 2, 1, 0) == 0) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        while (s && n > 0 && *s == '\n') ++s, --n;
        if (s) out.assign(s, n);
    }
    lua_settop(L, top);
    return out;
}

}  // namespace

void HostCall::Overflow(Runtime& rt) {
    // The HostCall constructor gets here before counting its level, and since it throws, its
    // destructor does not run; hostCalls stays balanced.
    std::string traceback = TracebackHere(rt);
    rt.overflowing = true;
    rt.overflowTraceback = traceback;
    throw ScriptStackOverflow(OverflowText(), std::move(traceback));
}

void HostCall::EndOverflow(Runtime& rt) {
    rt.overflowing = false;
    rt.overflowTraceback.clear();
}

void ThrowCallError(lua_State* L, Runtime& rt, int status, int top) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    // The text is copied before the stack is cut, since Lua may then collect the string.
    std::string message = s ? std::string(s, n) : std::string("(error object is not a string)");
    std::string traceback;
    if (status == LUA_ERRRUN) traceback.swap(rt.lastTraceback);
    rt.lastTraceback.clear();
    lua_settop(L, top);
    if (IsStackOverflow(message)) {
        // The first level to see an overflow keeps its traceback (the deepest one); the levels
        // above pass it on instead of piling their own onto the message.
        if (!rt.overflowing) {
            rt.overflowing = true;
            rt.overflowTraceback = std::move(traceback);
        }
        throw ScriptStackOverflow(std::move(message), rt.overflowTraceback);
    }
    throw ScriptError(std::move(message), std::move(traceback));
}

}  // namespace reef::lua
