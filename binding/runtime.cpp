/*
 * Keeps the host's per-state data: registry references waiting to be released, and the classes
 * known by C++ type and by name. The Runtime is found again from any lua_State through a registry
 * entry. References dropped off the main thread queue under a mutex until RunDeferredReleases, and
 * after MarkClosed they are ignored.
 */
#include "binding/runtime.h"

#include "engine/debug.h"

namespace reef::lua {

namespace {
// Only the address matters: it is a registry key that no other code can produce by accident.
char g_runtimeKey;
std::atomic<std::uint64_t> g_nextSerial{1};
}  // namespace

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
        // Swapping keeps the lock short; the Lua calls below run without it.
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

// The map keeps a pointer into classes_, so its elements must stay put as more are added.
ClassInfo& Runtime::AddClass(std::type_index t) {
    ClassInfo& c = classes_.emplace_back(t);
    byType_[t] = &c;
    ClassesChanged();
    return c;
}

void Runtime::NameClass(ClassInfo& c) {
    byName_[c.path] = &c;
    byName_.emplace(c.name, &c);  // the short name unless another class has it
}

const ClassInfo* Runtime::ClassOf(const Object* obj) {
    const std::type_index t = typeid(*obj);
    if (auto it = byType_.find(t); it != byType_.end()) return it->second;
    if (auto it = dynamicClasses_.find(t); it != dynamicClasses_.end()) return it->second;
    // For an unbound C++ type, the deepest bound class that accepts the object wins; the answer,
    // even null, is cached.
    const ClassInfo* best = nullptr;
    for (const ClassInfo& c : classes_)
        if (c.handle && c.isInstance && c.isInstance(obj) && (!best || c.depth > best->depth))
            best = &c;
    dynamicClasses_[t] = best;
    return best;
}

}  // namespace reef::lua
