#pragma once
// Conversions between C++ values and Lua values. Convert<T> has
//   static bool Check(lua_State*, int idx)  - does the value fit T (overload resolution)
//   static ... Get(lua_State*, int idx)     - the value as T; throws ArgError when it does not fit
//   static int Push(lua_State*, const T&)   - pushes the value, returns the count pushed
// Supported: bool, integers (integral numbers only, range-checked), float/double (numeric
// strings are taken as numbers, as the Lua libraries do; overloads match numbers only), enums (as
// integers), std::string / std::string_view / const char* (byte-exact), byte arrays
// (std::vector<std::uint8_t> as Lua strings), std::optional (nil), std::vector (sequences from
// 1), std::map / std::unordered_map (tables), std::tuple (several results), ScriptFunction,
// ScriptTable, lua::Value, lua::Type (a class table), the math value types, scene objects
// (T*, T&, Ref<T>) and value-owned classes (std::shared_ptr<T>, T&, T by copy; T* arguments,
// and T* results as borrowed references).
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/math.h"
#include "engine/base/ui_color.h"
#include "engine/core/object.h"
#include "lua/lua_api.h"
#include "lua/object_box.h"
#include "lua/runtime.h"

namespace reef {
class ScriptFunction;
class ScriptTable;
}  // namespace reef

namespace reef::lua {

class Value;

// A value at argument position `index` does not fit; the trampoline words it as
// "bad argument #n to 'Class:Method' (what)".
class ArgError : public Error {
public:
    ArgError(int index, const std::string& what) : Error(what), index_(index) {}
    int index() const { return index_; }

private:
    int index_;
};

// Throws ArgError "<expected> expected, got <actual type>".
[[noreturn]] void ThrowTypeError(lua_State* L, int idx, std::string_view expected);
// The readable name of a C++ type (demangled).
std::string CppTypeName(const std::type_info& t);

inline int AbsIndex(lua_State* L, int idx) {
    return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}
[[noreturn]] void ThrowStackOverflow();
inline void EnsureStack(lua_State* L, int extra) {
    if (!lua_checkstack(L, extra)) ThrowStackOverflow();
}

template <class T>
using Bare = std::remove_cvref_t<T>;
template <class T>
constexpr bool kIsHandle = std::is_base_of_v<Object, std::remove_const_t<T>>;

// The registered class of a C++ type in the state of L; throws when it is not bound.
template <class T>
struct ClassSlot {
    static const ClassInfo* Find(lua_State* L) {
        Runtime* rt = Runtime::From(L);
        if (rt->serial() != serial_) {
            const ClassInfo* c = rt->FindClass(typeid(T));
            if (!c) throw Error(CppTypeName(typeid(T)) + " is not bound to the scripts");
            info_ = c;
            serial_ = rt->serial();
        }
        return info_;
    }

private:
    static inline std::uint64_t serial_ = 0;
    static inline const ClassInfo* info_ = nullptr;
};

// A class argument: a class table (`Transform`) or a class name.
struct Type {
    const ClassInfo* info = nullptr;
    bool IsInstance(const Object* obj) const {
        return info && obj && info->isInstance && info->isInstance(obj);
    }
};

// Bound classes taken by reference or copied (the primary template).
template <class T, class = void>
struct Convert {
    static_assert(std::is_class_v<T>, "no script conversion for this type");
    static bool Check(lua_State* L, int idx);
    static T& Get(lua_State* L, int idx);
    static int Push(lua_State* L, const T& v);
};

template <>
struct Convert<bool> {
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) <= LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int idx) {
        if (lua_type(L, idx) > LUA_TBOOLEAN) ThrowTypeError(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static int Push(lua_State* L, bool v) {
        lua_pushboolean(L, v);
        return 1;
    }
};

[[noreturn]] void ThrowNotInteger(lua_State* L, int idx, double d, double lo, double hi);

constexpr double Pow2(int n) {
    double r = 1;
    while (n-- > 0) r *= 2;
    return r;
}

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    // Every value of T lies in [kLo, kHi); both bounds are exact doubles.
    static constexpr double kLo = std::is_signed_v<T> ? -Pow2(sizeof(T) * 8 - 1) : 0.0;
    static constexpr double kHi = Pow2(sizeof(T) * 8 - (std::is_signed_v<T> ? 1 : 0));
    static bool Fits(double d) { return d >= kLo && d < kHi && double(T(d)) == d; }
    static bool Check(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TNUMBER && Fits(lua_tonumber(L, idx));
    }
    // Numeric strings are accepted, as by the Lua libraries.
    static T Get(lua_State* L, int idx) {
        const double d = lua_tonumber(L, idx);
        if (d == 0 && !lua_isnumber(L, idx)) ThrowTypeError(L, idx, "integer");
        if (!Fits(d)) ThrowNotInteger(L, idx, d, kLo, kHi);
        return T(d);
    }
    static int Push(lua_State* L, T v) {
        lua_pushnumber(L, lua_Number(v));
        return 1;
    }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T Get(lua_State* L, int idx) {
        const double d = lua_tonumber(L, idx);
        if (d == 0 && !lua_isnumber(L, idx)) ThrowTypeError(L, idx, "number");
        return T(d);
    }
    static int Push(lua_State* L, T v) {
        lua_pushnumber(L, lua_Number(v));
        return 1;
    }
};

template <class E>
struct Convert<E, std::enable_if_t<std::is_enum_v<E>>> {
    using U = std::underlying_type_t<E>;
    static bool Check(lua_State* L, int idx) { return Convert<U>::Check(L, idx); }
    static E Get(lua_State* L, int idx) { return E(Convert<U>::Get(L, idx)); }
    static int Push(lua_State* L, E v) { return Convert<U>::Push(L, U(v)); }
};

template <>
struct Convert<std::string_view> {
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    // Valid while the Lua value stays on the stack (arguments do).
    static std::string_view Get(lua_State* L, int idx) {
        const int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) ThrowTypeError(L, idx, "string");
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return {s, n};
    }
    static int Push(lua_State* L, std::string_view v) {
        lua_pushlstring(L, v.data(), v.size());
        return 1;
    }
};

template <>
struct Convert<std::string> {
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int idx) {
        return std::string(Convert<std::string_view>::Get(L, idx));
    }
    static int Push(lua_State* L, const std::string& v) {
        lua_pushlstring(L, v.data(), v.size());
        return 1;
    }
};

template <>
struct Convert<const char*> {
    static bool Check(lua_State* L, int idx) {
        return lua_type(L, idx) <= LUA_TNIL || lua_type(L, idx) == LUA_TSTRING;
    }
    // nil gives nullptr; valid while the Lua value stays on the stack.
    static const char* Get(lua_State* L, int idx) {
        if (lua_type(L, idx) <= LUA_TNIL) return nullptr;
        return Convert<std::string_view>::Get(L, idx).data();
    }
    static int Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
        return 1;
    }
};
template <>
struct Convert<char*> : Convert<const char*> {};

// The raw state as a parameter of a bound function; takes no argument from Lua.
template <>
struct Convert<lua_State*> {
    static bool Check(lua_State*, int) { return true; }
    static lua_State* Get(lua_State* L, int) { return L; }
};
template <class T>
constexpr int kArgSlots = std::is_same_v<Bare<T>, lua_State*> ? 0 : 1;

template <class T>
struct Convert<std::optional<T>> {
    static bool Check(lua_State* L, int idx) {
        return lua_type(L, idx) <= LUA_TNIL || Convert<T>::Check(L, idx);
    }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_type(L, idx) <= LUA_TNIL) return std::nullopt;
        return Convert<T>::Get(L, idx);
    }
    static int Push(lua_State* L, const std::optional<T>& v) {
        if (!v) {
            lua_pushnil(L);
            return 1;
        }
        return Convert<T>::Push(L, *v);
    }
};

// Byte arrays are Lua strings.
template <>
struct Convert<std::vector<std::uint8_t>> {
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::vector<std::uint8_t> Get(lua_State* L, int idx) {
        const std::string_view s = Convert<std::string_view>::Get(L, idx);
        return {s.begin(), s.end()};
    }
    static int Push(lua_State* L, const std::vector<std::uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
        return 1;
    }
};

namespace detail {
// Rewords an element's conversion error as an error of the container argument.
[[noreturn]] void RethrowElement(const ArgError& e, int idx, const std::string& where);
std::string KeyText(lua_State* L, int idx);
// Shared array views (array_ref.h): is the value at idx one, and push a table of its elements.
bool IsArrayRef(lua_State* L, int idx);
void PushArrayTable(lua_State* L, int idx);
}  // namespace detail

// A sequence, or a shared array view (copied).
template <class T, class A>
struct Convert<std::vector<T, A>> {
    static bool Check(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TTABLE || detail::IsArrayRef(L, idx);
    }
    static std::vector<T, A> Get(lua_State* L, int idx) {
        idx = AbsIndex(L, idx);
        if (lua_type(L, idx) != LUA_TTABLE && detail::IsArrayRef(L, idx)) {
            detail::PushArrayTable(L, idx);
            std::vector<T, A> out = Get(L, -1);
            lua_pop(L, 1);
            return out;
        }
        if (lua_type(L, idx) != LUA_TTABLE) ThrowTypeError(L, idx, "table");
        EnsureStack(L, 2);
        const int n = int(lua_objlen(L, idx));
        std::vector<T, A> out;
        out.reserve(n);
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            try {
                out.push_back(Convert<T>::Get(L, -1));
            } catch (const ArgError& e) {
                detail::RethrowElement(e, idx, "[" + std::to_string(i) + "]");
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static int Push(lua_State* L, const std::vector<T, A>& v) {
        EnsureStack(L, 3);
        lua_createtable(L, int(v.size()), 0);
        int i = 0;
        for (const auto& e : v) {
            Convert<T>::Push(L, e);
            lua_rawseti(L, -2, ++i);
        }
        return 1;
    }
};

template <class Map>
struct MapConvert {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static Map Get(lua_State* L, int idx) {
        idx = AbsIndex(L, idx);
        if (lua_type(L, idx) != LUA_TTABLE) ThrowTypeError(L, idx, "table");
        EnsureStack(L, 4);
        Map out;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            lua_pushvalue(L, -2);  // convert a copy: lua_tolstring would change the key itself
            try {
                K k = Convert<K>::Get(L, -1);
                out.emplace(std::move(k), Convert<V>::Get(L, -2));
            } catch (const ArgError& e) {
                detail::RethrowElement(e, idx, "[" + detail::KeyText(L, -1) + "]");
            }
            lua_pop(L, 2);
        }
        return out;
    }
    static int Push(lua_State* L, const Map& m) {
        EnsureStack(L, 4);
        lua_createtable(L, 0, int(m.size()));
        for (const auto& [k, v] : m) {
            Convert<K>::Push(L, k);
            Convert<V>::Push(L, v);
            lua_rawset(L, -3);
        }
        return 1;
    }
};
template <class K, class V, class C, class A>
struct Convert<std::map<K, V, C, A>> : MapConvert<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Convert<std::unordered_map<K, V, H, E, A>> : MapConvert<std::unordered_map<K, V, H, E, A>> {
};

// Several results.
template <class... T>
struct Convert<std::tuple<T...>> {
    static int Push(lua_State* L, const std::tuple<T...>& v) {
        EnsureStack(L, int(sizeof...(T)));
        return std::apply(
            [L](const auto&... e) { return (0 + ... + Convert<Bare<decltype(e)>>::Push(L, e)); },
            v);
    }
};

namespace detail {
[[noreturn]] void ThrowDestroyed(const ClassInfo* cls);
}  // namespace detail

// Scene objects by pointer (nil is nullptr; a destroyed object raises "attempt to use a
// destroyed <Class>") and value-owned objects.
template <class T>
struct Convert<T*, std::enable_if_t<std::is_class_v<T> && !std::is_same_v<T, lua_State>>> {
    using U = std::remove_const_t<T>;
    static bool Check(lua_State* L, int idx) {
        if (lua_type(L, idx) <= LUA_TNIL) return true;
        Box* b = ToBox(L, idx);
        if (!b) return false;
        if constexpr (kIsHandle<U>) {
            if (!b->cls->handle) return false;
            Object* o = b->ref.get();
            return !o || dynamic_cast<U*>(o) != nullptr;
        } else {
            return !b->cls->handle && b->cls->IsA(ClassSlot<U>::Find(L));
        }
    }
    static T* Get(lua_State* L, int idx) {
        if (lua_type(L, idx) <= LUA_TNIL) return nullptr;
        Box* b = ToBox(L, idx);
        if constexpr (kIsHandle<U>) {
            if (!b || !b->cls->handle) ThrowTypeError(L, idx, Name(L));
            Object* o = b->ref.get();
            if (!o) {
                if (b->ref.stale()) detail::ThrowDestroyed(b->cls);
                return nullptr;
            }
            U* t = dynamic_cast<U*>(o);
            if (!t) ThrowTypeError(L, idx, Name(L));
            return t;
        } else {
            const ClassInfo* c = ClassSlot<U>::Find(L);
            if (!b || !b->cls->IsA(c)) ThrowTypeError(L, idx, c->name);
            return static_cast<U*>(Upcast(b->ptr, b->cls, c));
        }
    }
    // A value-class pointer is pushed as a borrowed reference: the object must outlive the
    // scripts' use of it (singletons); push std::shared_ptr<T> to share ownership instead.
    static int Push(lua_State* L, T* v) {
        if constexpr (kIsHandle<U>) {
            PushHandle(L, const_cast<Object*>(static_cast<const Object*>(v)));
        } else if (!v) {
            lua_pushnil(L);
        } else {
            PushOwned(L, nullptr, const_cast<U*>(v), ClassSlot<U>::Find(L));
        }
        return 1;
    }
    static std::string Name(lua_State* L) {
        const ClassInfo* c = Runtime::From(L)->FindClass(typeid(U));
        return c ? c->name : CppTypeName(typeid(U));
    }
};

// A handle that may name a destroyed object (read as null, never raised): for calls such as
// Destroy that accept one.
template <class T>
struct Convert<Ref<T>> {
    static bool Check(lua_State* L, int idx) { return Convert<T*>::Check(L, idx); }
    static Ref<T> Get(lua_State* L, int idx) {
        if (Box* b = lua_type(L, idx) > LUA_TNIL ? ToBox(L, idx) : nullptr;
            b && b->cls->handle && b->ref.stale())
            return Ref<T>();
        return Ref<T>(Convert<T*>::Get(L, idx));
    }
    static int Push(lua_State* L, const Ref<T>& v) { return Convert<T*>::Push(L, v.get()); }
};

template <class T>
struct Convert<std::shared_ptr<T>> {
    using U = std::remove_const_t<T>;
    static bool Check(lua_State* L, int idx) { return Convert<T*>::Check(L, idx); }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        T* p = Convert<T*>::Get(L, idx);
        if (!p) return nullptr;
        if constexpr (kIsHandle<U>) {
            return std::static_pointer_cast<T>(p->shared_from_this());
        } else {
            return std::shared_ptr<T>(ToBox(L, idx)->owner, p);
        }
    }
    static int Push(lua_State* L, const std::shared_ptr<T>& v) {
        if constexpr (kIsHandle<U>) {
            return Convert<T*>::Push(L, v.get());
        } else {
            if (!v) {
                lua_pushnil(L);
                return 1;
            }
            U* p = const_cast<U*>(v.get());
            PushOwned(L, std::const_pointer_cast<U>(v), p, ClassSlot<U>::Find(L));
            return 1;
        }
    }
};

template <class T, class E>
bool Convert<T, E>::Check(lua_State* L, int idx) {
    return lua_type(L, idx) > LUA_TNIL && Convert<T*>::Check(L, idx) &&
           Convert<T*>::Get(L, idx) != nullptr;
}
template <class T, class E>
T& Convert<T, E>::Get(lua_State* L, int idx) {
    T* p = Convert<T*>::Get(L, idx);
    if (!p) ThrowTypeError(L, idx, Convert<T*>::Name(L));
    return *p;
}
template <class T, class E>
int Convert<T, E>::Push(lua_State* L, const T& v) {
    if constexpr (kIsHandle<T>) {
        return Convert<T*>::Push(L, &v);
    } else {
        return Convert<std::shared_ptr<T>>::Push(L, std::make_shared<T>(v));
    }
}

// Declared here, defined with their types.
template <>
struct Convert<ScriptFunction> {
    static bool Check(lua_State* L, int idx);
    static ScriptFunction Get(lua_State* L, int idx);  // nil gives an empty reference
    static int Push(lua_State* L, const ScriptFunction& v);
};
template <>
struct Convert<ScriptTable> {
    static bool Check(lua_State* L, int idx);
    static ScriptTable Get(lua_State* L, int idx);  // nil gives an empty reference
    static int Push(lua_State* L, const ScriptTable& v);
};
template <>
struct Convert<Value> {
    static bool Check(lua_State*, int) { return true; }
    static Value Get(lua_State* L, int idx);
    static int Push(lua_State* L, const Value& v);
};
template <>
struct Convert<Type> {
    static bool Check(lua_State* L, int idx);
    static Type Get(lua_State* L, int idx);
    static int Push(lua_State* L, const Type& v);
};

// Math value types: tables {x, y, ...} with the base scripts' metatables.
#define REEF_LUA_VALUE_CONVERT(T)                  \
    template <>                                    \
    struct Convert<T> {                            \
        static bool Check(lua_State* L, int idx);  \
        static T Get(lua_State* L, int idx);       \
        static int Push(lua_State* L, const T& v); \
    };
REEF_LUA_VALUE_CONVERT(Vector2)
REEF_LUA_VALUE_CONVERT(Vector3)
REEF_LUA_VALUE_CONVERT(Vector4)
REEF_LUA_VALUE_CONVERT(Quaternion)
REEF_LUA_VALUE_CONVERT(Color)
#undef REEF_LUA_VALUE_CONVERT

// Shorthands.
template <class T>
int Push(lua_State* L, T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, std::nullptr_t>) {
        lua_pushnil(L);
        return 1;
    } else {
        return Convert<D>::Push(L, std::forward<T>(v));
    }
}
template <class T>
decltype(auto) Get(lua_State* L, int idx) {
    return Convert<Bare<T>>::Get(L, idx);
}

}  // namespace reef::lua
