#pragma once
// Host references to Lua values. Copies of a handle share one registry reference, which is
// released when the last copy goes: at once on the main thread, otherwise queued and released
// by State::RunDeferredReleases on the main thread. Handles that outlive their state are inert:
// using them throws reef::Error("script state is closed"), destroying them does nothing.
// Everything but destruction is main-thread only.
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "lua/convert.h"
#include "lua/lua_api.h"
#include "lua/runtime.h"
#include "lua/script_error.h"

namespace reef {

namespace lua::detail {
struct RefBlock {
    std::shared_ptr<Runtime> rt;
    int ref = LUA_NOREF;
    RefBlock(std::shared_ptr<Runtime> r) : rt(std::move(r)) {}
    RefBlock(const RefBlock&) = delete;
    RefBlock& operator=(const RefBlock&) = delete;
    ~RefBlock() {
        if (ref >= 0) rt->Release(ref);
    }
};

// Restores the stack top when it goes out of scope.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(L_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    int top() const { return top_; }

private:
    lua_State* L_;
    int top_;
};
}  // namespace lua::detail

class ScriptFunction;
namespace lua {
class PendingCall;
}

// A counted reference to any Lua value.
class ScriptRef {
public:
    ScriptRef() = default;
    // A reference to the value at idx; empty for nil.
    static ScriptRef FromStack(lua_State* L, int idx);

    bool valid() const { return block_ != nullptr; }
    explicit operator bool() const { return valid(); }
    // True when the reference is set but its state has been closed.
    bool closed() const { return block_ && block_->rt->closed(); }
    // The state's main thread; throws reef::Error when the state is closed or the handle empty.
    lua_State* state() const;
    // Pushes the value (nil for an empty handle); throws when the state is closed.
    void Push(lua_State* L) const;
    // Drops this handle's share of the reference.
    void Reset() { block_.reset(); }
    long useCount() const { return block_.use_count(); }

protected:
    friend class lua::PendingCall;
    std::shared_ptr<lua::detail::RefBlock> block_;
};

namespace lua {

// A protected call in steps: construct (pushes the function), Push the arguments, Invoke,
// read the results, End (or let the destructor restore the stack).
class PendingCall {
public:
    // `nargs` sizes the stack for that many arguments (more are checked as pushed).
    explicit PendingCall(const ScriptFunction& fn, int nargs = 0);
    ~PendingCall() { End(); }
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    template <class T>
    PendingCall& Push(T&& v) {
        if (nargs_ >= reserved_) EnsureStack(L_, 2);
        nargs_ += lua::Push(L_, std::forward<T>(v));
        return *this;
    }
    // Runs the function; a Lua error throws reef::ScriptError, a call nested too deeply in other
    // host calls ScriptStackOverflow (see HostCall). Returns the number of results
    // (exactly `nresults` unless it is LUA_MULTRET).
    int Invoke(int nresults = LUA_MULTRET) {
        HostCall nested(*rt_);
        const int status = lua_pcall(L_, nargs_, nresults, base_ + 1);
        nargs_ = 0;
        if (status != 0) ThrowCallError(status);
        nresults_ = nresults == LUA_MULTRET ? lua_gettop(L_) - base_ - 1 : nresults;
        return nresults_;
    }
    int resultCount() const { return nresults_; }
    // The i-th result (1-based) as T; T must own its data (no string_view / const char*).
    template <class T>
    T Result(int i = 1) const {
        static_assert(
            !std::is_same_v<Bare<T>, std::string_view> && !std::is_same_v<Bare<T>, const char*>,
            "results are gone after End(): take an owning type");
        try {
            return lua::Get<T>(L_, base_ + 1 + i);
        } catch (const ArgError& e) {
            ThrowBadResult(i, e);
        }
    }
    void End() {
        if (L_) lua_settop(L_, base_);
        L_ = nullptr;
    }
    lua_State* L() const { return L_; }

private:
    [[noreturn]] void ThrowCallError(int status);
    [[noreturn]] static void ThrowBadResult(int i, const ArgError& e);
    Runtime* rt_ = nullptr;
    lua_State* L_ = nullptr;
    int base_ = 0;  // stack top before the call; base_+1 holds the message handler
    int nargs_ = 0;
    int reserved_ = 0;
    int nresults_ = 0;
};

}  // namespace lua

// A counted reference to a Lua function.
class ScriptFunction : public ScriptRef {
public:
    ScriptFunction() = default;
    static ScriptFunction FromStack(lua_State* L, int idx);  // idx must hold a function

    // Calls the function with the arguments; Call<R> converts the first result to R.
    // A Lua error throws reef::ScriptError with the message and the traceback.
    template <class R = void, class... A>
    R Call(A&&... args) const {
        lua::PendingCall call(*this, int(sizeof...(A)));
        (call.Push(std::forward<A>(args)), ...);
        if constexpr (std::is_void_v<R>) {
            call.Invoke(0);
        } else {
            call.Invoke(1);
            return call.Result<R>(1);
        }
    }
    // Calls with an array of values and returns every result.
    std::vector<lua::Value> LazyCall(const std::vector<lua::Value>& args) const;
};

// A counted reference to a Lua table. Sets and gets are raw (no metamethods).
class ScriptTable : public ScriptRef {
public:
    ScriptTable() = default;
    static ScriptTable FromStack(lua_State* L, int idx);  // idx must hold a table

    template <class V>
    void RawSet(std::string_view key, V&& value) const {
        lua_State* L = state();
        lua::detail::StackGuard guard(L);
        lua_checkstack(L, 4);
        Push(L);
        lua_pushlstring(L, key.data(), key.size());
        lua::Push(L, std::forward<V>(value));
        lua_rawset(L, -3);
    }
    // 1-based index.
    template <class V>
    void RawSet(int index, V&& value) const {
        lua_State* L = state();
        lua::detail::StackGuard guard(L);
        lua_checkstack(L, 4);
        Push(L);
        lua::Push(L, std::forward<V>(value));
        lua_rawseti(L, -2, index);
    }
    template <class V>
    V RawGet(std::string_view key) const {
        lua_State* L = state();
        lua::detail::StackGuard guard(L);
        lua_checkstack(L, 4);
        Push(L);
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        return Read<V>(L);
    }
    template <class V>
    V RawGet(int index) const {
        lua_State* L = state();
        lua::detail::StackGuard guard(L);
        lua_checkstack(L, 4);
        Push(L);
        lua_rawgeti(L, -1, index);
        return Read<V>(L);
    }
    // The length of the sequence part (the # operator without metamethods).
    int Length() const;

private:
    template <class V>
    static V Read(lua_State* L) {
        static_assert(!std::is_same_v<lua::Bare<V>, std::string_view> &&
                          !std::is_same_v<lua::Bare<V>, const char*>,
                      "the value is gone after the call: take an owning type");
        try {
            return lua::Get<V>(L, -1);
        } catch (const lua::ArgError& e) {
            throw Error(std::string("table value: ") + e.what());
        }
    }
};

}  // namespace reef
