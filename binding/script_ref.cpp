/*
 * Holds Lua values for the host as registry references and calls Lua functions through them.
 * FromStack pins a stack value in a shared RefBlock, and Push brings it back onto a stack of the
 * same state. PendingCall lays out handler, function and arguments above a remembered base, so its
 * results can be addressed from that base and the stack restored afterwards. The Convert
 * specializations let functions and tables pass as arguments and results, with nil standing for an
 * empty handle.
 */
#include "binding/script_ref.h"

#include "binding/value.h"

namespace reef {

ScriptRef ScriptRef::FromStack(lua_State* L, int idx) {
    ScriptRef r;
    // LUA_TNONE is below LUA_TNIL, so an index past the top gives an empty handle just as nil
    // does.
    if (lua_type(L, idx) <= LUA_TNIL) return r;
    // The block exists before the reference is taken, so a failed allocation here leaves no
    // registry entry behind. Until ref is set it is LUA_NOREF, which the block's destructor skips.
    r.block_ = std::make_shared<lua::detail::RefBlock>(lua::Runtime::From(L)->shared_from_this());
    lua_pushvalue(L, idx);
    r.block_->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return r;
}

lua_State* ScriptRef::state() const {
    if (!block_) throw Error("empty script reference");
    lua_State* L = block_->rt->main();
    if (!L) throw Error("script state is closed");
    return L;
}

// L may be a coroutine of the same state, since the registry is shared.
void ScriptRef::Push(lua_State* L) const {
    if (!block_) {
        lua_pushnil(L);
        return;
    }
    if (block_->rt->closed()) throw Error("script state is closed");
    lua_rawgeti(L, LUA_REGISTRYINDEX, block_->ref);
}

ScriptFunction ScriptFunction::FromStack(lua_State* L, int idx) {
    ScriptFunction f;
    // Only the base part is assigned. The type is not checked here: Convert checks it before
    // calling, other callers must do so themselves.
    static_cast<ScriptRef&>(f) = ScriptRef::FromStack(L, idx);
    return f;
}

ScriptTable ScriptTable::FromStack(lua_State* L, int idx) {
    ScriptTable t;
    static_cast<ScriptRef&>(t) = ScriptRef::FromStack(L, idx);
    return t;
}

int ScriptTable::Length() const {
    lua_State* L = state();
    lua::detail::StackGuard guard(L);
    Push(L);
    return int(lua_objlen(L, -1));
}

// Results are converted to Values before the destructor of `call` cuts the stack back.
std::vector<lua::Value> ScriptFunction::LazyCall(const std::vector<lua::Value>& args) const {
    lua::PendingCall call(*this);
    for (const auto& a : args) call.Push(a);
    const int n = call.Invoke();
    std::vector<lua::Value> out;
    out.reserve(n);
    for (int i = 1; i <= n; ++i) out.push_back(call.Result<lua::Value>(i));
    return out;
}

namespace lua {

PendingCall::PendingCall(const ScriptFunction& fn, int nargs) {
    if (!fn.block_) throw Error("call of an empty script function");
    // A plain pointer: fn, or another owner, has to keep the runtime alive for as long as this
    // call exists.
    rt_ = fn.block_->rt.get();
    L_ = rt_->main();
    if (!L_) throw Error("script state is closed");
    // Room for the handler, the function and the arguments; containers check for more.
    EnsureStack(L_, nargs + 3);
    reserved_ = nargs;
    // With base_ 4 the handler sits at 5, the function at 6 and the arguments from 7. lua_pcall
    // replaces function and arguments, so result 1 is at 6, which is base_ + 1 + 1.
    base_ = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, rt_->errorHandler);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, fn.block_->ref);
}

void PendingCall::ThrowCallError(int status) {
    lua::ThrowCallError(L_, *rt_, status, base_ + 1);
}

void PendingCall::ThrowBadResult(int i, const ArgError& e) {
    throw Error("result " + std::to_string(i) + " of the script call: " + e.what());
}

bool Convert<ScriptFunction>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) <= LUA_TNIL || lua_type(L, idx) == LUA_TFUNCTION;
}
// Nil and a missing argument become an empty handle; other non-functions raise a type error.
ScriptFunction Convert<ScriptFunction>::Get(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t <= LUA_TNIL) return {};
    if (t != LUA_TFUNCTION) ThrowTypeError(L, idx, "function");
    return ScriptFunction::FromStack(L, idx);
}
// The returned count is what PendingCall::Push adds to its argument count.
int Convert<ScriptFunction>::Push(lua_State* L, const ScriptFunction& v) {
    v.Push(L);
    return 1;
}

bool Convert<ScriptTable>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) <= LUA_TNIL || lua_type(L, idx) == LUA_TTABLE;
}
ScriptTable Convert<ScriptTable>::Get(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t <= LUA_TNIL) return {};
    if (t != LUA_TTABLE) ThrowTypeError(L, idx, "table");
    return ScriptTable::FromStack(L, idx);
}
int Convert<ScriptTable>::Push(lua_State* L, const ScriptTable& v) {
    v.Push(L);
    return 1;
}

}  // namespace lua
}  // namespace reef
