#pragma once
// The glue between Lua calls and C++ callables: argument conversion, overload choice, result
// pushing, and the trampoline that turns C++ exceptions into Lua errors. Every bound function
// is a C closure whose upvalue owns a thunk (the callables and the name used in messages).
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/base/error.h"
#include "lua/convert.h"
#include "lua/lua_api.h"
#include "lua/object_box.h"
#include "lua/runtime.h"
#include "lua/script_error.h"

namespace reef::lua {

template <class... T>
struct TypeList {
    static constexpr std::size_t size = sizeof...(T);
};
template <class L>
struct DropFirst;
template <>
struct DropFirst<TypeList<>> {
    using type = TypeList<>;
    using first = void;
};
template <class A, class... R>
struct DropFirst<TypeList<A, R...>> {
    using type = TypeList<R...>;
    using first = A;
};

// Return type and parameters of function pointers, member function pointers and functors
// (non-generic lambdas, std::function).
template <class F, class = void>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
    using Class = void;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = TypeList<A...>;
    using Class = C;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> {
    using Op = FnTraits<decltype(&F::operator())>;
    using Ret = typename Op::Ret;
    using Args = typename Op::Args;
    using Class = void;
};

template <class F>
constexpr bool kIsMemberFn = std::is_member_function_pointer_v<F>;

// A thunk owns what one bound function needs; the userdata upvalue holds a pointer to it.
struct ThunkBase {
    enum class Kind { Function, Method, Property };
    virtual ~ThunkBase() = default;
    std::string name;  // "GameObject:SetActive", "GameObject.Find", "GameObject.name"
    Kind kind = Kind::Function;
};

namespace detail {
void PushArgError(lua_State* L, const ThunkBase* t, const ArgError& e);
[[noreturn]] void ThrowNoOverload(lua_State* L, const ThunkBase* t, int first);
[[noreturn]] void ThrowSelfError(lua_State* L, const ClassInfo* cls);
// Pushes a userdata that owns `t` (deleted by the collector).
void PushThunk(lua_State* L, ThunkBase* t);
}  // namespace detail

// Runs f (returning the result count) and catches every C++ exception: on failure the message
// is pushed and -1 returned, so that the caller raises the Lua error after all C++ objects of
// the call are gone (safe under PUC Lua's longjmp).
template <class F>
int Protect(lua_State* L, const ThunkBase* t, F&& f) {
    try {
        return f();
    } catch (const ArgError& e) {
        detail::PushArgError(L, t, e);
    } catch (const ScriptStackOverflow& e) {
        // The message only: the traceback travels aside (Runtime::overflowTraceback).
        lua_pushlstring(L, e.message().data(), e.message().size());
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
#if REEF_LUA_PUC
    // Under LuaJIT an unknown exception is left to LuaJIT, which turns it into a Lua error
    // itself; catching everything there would also catch LuaJIT's own unwinding.
    catch (...) {
        lua_pushliteral(L, "unknown C++ exception in a host call");
    }
#endif
    return -1;
}

template <class Thunk>
int Trampoline(lua_State* L) {
    auto* t =
        static_cast<Thunk*>(*static_cast<ThunkBase**>(lua_touserdata(L, lua_upvalueindex(1))));
    const int n = Protect(L, t, [t, L] { return t->Call(L); });
    if (n < 0) return lua_error(L);
    return n;
}

// The object a method is called on (stack position 1), as T.
template <class T>
T* SelfOf(lua_State* L, const ClassInfo* cls) {
    Box* b = ToBox(L, 1);
    if (!b || !b->cls->IsA(cls)) detail::ThrowSelfError(L, cls);
    if constexpr (kIsHandle<T>) {
        Object* o = b->ref.get();
        if (!o) detail::ThrowDestroyed(b->cls);
        return static_cast<T*>(o);
    } else {
        return static_cast<T*>(Upcast(b->ptr, b->cls, cls));
    }
}

// One converted argument, passed on as the parameter type wants it.
template <class A>
struct Arg {
    using D = Bare<A>;
    using Got = decltype(Convert<D>::Get(std::declval<lua_State*>(), 0));
    Got value;
    Arg(lua_State* L, int idx) : value(Convert<D>::Get(L, idx)) {}
    decltype(auto) get() {
        if constexpr (std::is_lvalue_reference_v<Got> || std::is_lvalue_reference_v<A>)
            return (value);
        else
            return std::move(value);
    }
};

template <class... A>
constexpr std::array<int, sizeof...(A) + 1> ArgPositions() {
    std::array<int, sizeof...(A) + 1> pos{};
    constexpr int slots[] = {kArgSlots<A>..., 0};
    for (std::size_t i = 0; i < sizeof...(A); ++i) pos[i + 1] = pos[i] + slots[i];
    return pos;
}

template <class... A, std::size_t... I>
bool CheckArgs(lua_State* L, int first, TypeList<A...>, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto pos = ArgPositions<A...>();
    const int given = lua_gettop(L) - first + 1;
    if (given > pos[sizeof...(A)]) return false;
    return (true && ... && Convert<Bare<A>>::Check(L, first + pos[I]));
}

template <class... A, std::size_t... I, class Fn>
decltype(auto) WithArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, TypeList<A...>,
                        std::index_sequence<I...>, Fn&& fn) {
    [[maybe_unused]] constexpr auto pos = ArgPositions<A...>();
    std::tuple<Arg<A>...> args{Arg<A>(L, first + pos[I])...};
    return fn(std::get<I>(args).get()...);
}

// Pushes what a bound callable returned.
template <class R, class Fn>
int PushResult(lua_State* L, Fn&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else {
        // A reference to a value-owned object is pushed as a copy.
        decltype(auto) r = call();
        return Convert<Bare<R>>::Push(L, r);
    }
}

// Calls f with the object first: member pointers and callables taking T* or T&.
template <class F, class T, class... A>
decltype(auto) CallWithSelf(F& f, T* self, A&&... a) {
    if constexpr (std::is_member_pointer_v<F>) {
        return std::invoke(f, self, std::forward<A>(a)...);
    } else {
        using First = typename DropFirst<typename FnTraits<F>::Args>::first;
        if constexpr (std::is_pointer_v<std::remove_reference_t<First>>)
            return f(self, std::forward<A>(a)...);
        else
            return f(*self, std::forward<A>(a)...);
    }
}

// One candidate of a bound function. Self is the registered class for methods, void for
// static functions.
template <class F, class Self>
struct Invoker {
    F fn;
    const ClassInfo* cls = nullptr;

    using Tr = FnTraits<F>;
    static constexpr bool kMethod = !std::is_void_v<Self>;
    using LuaArgs =
        std::conditional_t<kMethod && !kIsMemberFn<F>, typename DropFirst<typename Tr::Args>::type,
                           typename Tr::Args>;
    static constexpr int kFirst = kMethod ? 2 : 1;
    using Seq = std::make_index_sequence<LuaArgs::size>;

    bool Matches(lua_State* L) const {
        if constexpr (kMethod) {
            Box* b = ToBox(L, 1);
            if (!b || !b->cls->IsA(cls)) return false;
        }
        return CheckArgs(L, kFirst, LuaArgs{}, Seq{});
    }
    int Invoke(lua_State* L) {
        if constexpr (kMethod) {
            Self* self = SelfOf<Self>(L, cls);
            return PushResult<typename Tr::Ret>(L, [&]() -> decltype(auto) {
                return WithArgs(L, kFirst, LuaArgs{}, Seq{}, [&](auto&&... a) -> decltype(auto) {
                    return CallWithSelf(fn, self, std::forward<decltype(a)>(a)...);
                });
            });
        } else {
            return PushResult<typename Tr::Ret>(L, [&]() -> decltype(auto) {
                return WithArgs(L, kFirst, LuaArgs{}, Seq{}, [&](auto&&... a) -> decltype(auto) {
                    return fn(std::forward<decltype(a)>(a)...);
                });
            });
        }
    }
};

// A bound function with one or more overloads, tried in order by count and type of arguments.
template <class... Inv>
struct FunctionThunk : ThunkBase {
    std::tuple<Inv...> candidates;
    explicit FunctionThunk(Inv... c) : candidates(std::move(c)...) {}

    int Call(lua_State* L) {
        if constexpr (sizeof...(Inv) == 1) {
            return std::get<0>(candidates).Invoke(L);
        } else {
            int result = -1;
            bool found = false;
            std::apply(
                [&](auto&... c) {
                    ((!found && c.Matches(L) ? (found = true, result = c.Invoke(L)) : 0), ...);
                },
                candidates);
            if (!found) detail::ThrowNoOverload(L, this, kind == Kind::Method ? 2 : 1);
            return result;
        }
    }
};

// Properties: read through __index, written through __newindex.
struct PropertyBase : ThunkBase {
    bool writable = false;
    virtual int Get(lua_State* L) = 0;                 // object at 1
    virtual void Set(lua_State* L, int valueIdx) = 0;  // object at 1
};
struct StaticPropertyBase : ThunkBase {
    bool writable = false;
    virtual int Get(lua_State* L) = 0;
    virtual void Set(lua_State* L, int valueIdx) = 0;
};

template <class T, class G, class S>
struct PropertyThunk : PropertyBase {
    G getter;
    S setter;
    const ClassInfo* cls;
    PropertyThunk(G g, S s, const ClassInfo* c)
        : getter(std::move(g)), setter(std::move(s)), cls(c) {
        writable = !std::is_same_v<S, std::nullptr_t>;
    }
    int Get(lua_State* L) override {
        T* self = SelfOf<T>(L, cls);
        using R = decltype(CallWithSelf(getter, self));
        return PushResult<R>(L, [&]() -> decltype(auto) { return CallWithSelf(getter, self); });
    }
    void Set(lua_State* L, int valueIdx) override {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            T* self = SelfOf<T>(L, cls);
            using V =
                std::conditional_t<std::is_member_function_pointer_v<S>, typename FnTraits<S>::Args,
                                   typename DropFirst<typename FnTraits<S>::Args>::type>;
            static_assert(V::size == 1, "a setter takes one value");
            using A = typename DropFirst<V>::first;
            Arg<A> a(L, valueIdx);
            CallWithSelf(setter, self, a.get());
        } else {
            (void)L;
            (void)valueIdx;
        }
    }
};

template <class T, class M, class C>
struct FieldThunk : PropertyBase {
    M C::*member;
    const ClassInfo* cls;
    FieldThunk(M C::*m, const ClassInfo* c) : member(m), cls(c) { writable = !std::is_const_v<M>; }
    int Get(lua_State* L) override {
        T* self = SelfOf<T>(L, cls);
        return Convert<Bare<M>>::Push(L, self->*member);
    }
    void Set(lua_State* L, int valueIdx) override {
        if constexpr (!std::is_const_v<M>) {
            T* self = SelfOf<T>(L, cls);
            Arg<M> a(L, valueIdx);
            self->*member = a.get();
        } else {
            (void)L;
            (void)valueIdx;
        }
    }
};

template <class G, class S>
struct StaticPropertyThunk : StaticPropertyBase {
    G getter;
    S setter;
    StaticPropertyThunk(G g, S s) : getter(std::move(g)), setter(std::move(s)) {
        writable = !std::is_same_v<S, std::nullptr_t>;
    }
    int Get(lua_State* L) override {
        using R = decltype(getter());
        return PushResult<R>(L, [&]() -> decltype(auto) { return getter(); });
    }
    void Set(lua_State* L, int valueIdx) override {
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            using A = typename DropFirst<typename FnTraits<S>::Args>::first;
            Arg<A> a(L, valueIdx);
            setter(a.get());
        } else {
            (void)L;
            (void)valueIdx;
        }
    }
};

template <class V>
struct StaticFieldThunk : StaticPropertyBase {
    V* var;
    explicit StaticFieldThunk(V* v) : var(v) { writable = !std::is_const_v<V>; }
    int Get(lua_State* L) override { return Convert<Bare<V>>::Push(L, *var); }
    void Set(lua_State* L, int valueIdx) override {
        if constexpr (!std::is_const_v<V>) {
            Arg<V> a(L, valueIdx);
            *var = a.get();
        } else {
            (void)L;
            (void)valueIdx;
        }
    }
};

// Constructor of a value-owned class for Static("New", lua::Ctor<T, Args...>{}).
template <class T, class... A>
struct Ctor {
    std::shared_ptr<T> operator()(A... a) const { return std::make_shared<T>(std::move(a)...); }
};

}  // namespace reef::lua
