#pragma once
// Arrays the scripts share with the host instead of copying. A std::vector<T> pushed as an
// ArrayRef<T> is a userdata view of that very vector:
//
//   local w = data.wayPoints      -- the same view on every read (rawequal holds)
//   #w, w[1], w[#w] = v           -- 1-based; writes land in the host's vector
//   for i, p in ipairs(w) do      -- ipairs and pairs walk views (and tables as before)
//
// An index outside 1..#w, a key that is not an integer and a value of the wrong type raise
// errors. The view keeps the vector's owner alive (a shared_ptr), so it stays safe when the
// host drops the object. Views are accepted wherever a std::vector<T> argument is (as a copy)
// and wherever an ArrayRef<T> is (shared); plain tables are copied into a new vector.
//
// Binding a vector member as a shared array (the owner derives from
// std::enable_shared_from_this):
//   lua::Class<PathData>(L, "PathData")
//       .Property("wayPoints", lua::ArrayGet(&PathData::wayPoints),
//                 lua::ArraySet(&PathData::wayPoints));
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "lua/convert.h"
#include "lua/lua_api.h"

namespace reef::lua {

template <class T>
class ArrayRef {
public:
    ArrayRef() = default;
    explicit ArrayRef(std::shared_ptr<std::vector<T>> v) : v_(std::move(v)) {}
    // `member` of `owner`; the reference keeps the owner alive.
    template <class O>
    ArrayRef(std::shared_ptr<O> owner, std::vector<T>& member) : v_(std::move(owner), &member) {}

    std::vector<T>& operator*() const { return *v_; }
    std::vector<T>* operator->() const { return v_.get(); }
    std::vector<T>* get() const { return v_.get(); }
    explicit operator bool() const { return v_ != nullptr; }
    const std::shared_ptr<std::vector<T>>& shared() const { return v_; }

private:
    std::shared_ptr<std::vector<T>> v_;
};

// The shared array of `member` of `owner`, an object held by a std::shared_ptr whose class
// derives from std::enable_shared_from_this. Throws reef::Error when nothing shares it.
template <class O, class T>
ArrayRef<T> RefTo(O& owner, std::vector<T>& member) {
    std::shared_ptr<O> shared = owner.weak_from_this().lock();
    if (!shared) throw Error(CppTypeName(typeid(O)) + " is not shared: its arrays have no owner");
    return ArrayRef<T>(std::shared_ptr<O>(std::move(shared)), member);
}

// Installs the array metatable and the ipairs and pairs that walk views (kept for tables).
// Idempotent; also done by the first push of a view. Call it before scripts capture ipairs.
void OpenArrayRefs(lua_State* L);

namespace detail {

// What the metamethods need of one element type.
struct ArrayOps {
    std::string (*elementName)(lua_State* L);
    std::size_t (*size)(void* vec);
    void (*get)(lua_State* L, void* vec, std::size_t i);           // pushes element i
    void (*set)(lua_State* L, void* vec, std::size_t i, int idx);  // throws ArgError
};

// Pushes the view of `vec` (the same userdata while one is alive).
void PushArrayRef(lua_State* L, std::shared_ptr<void> owner, void* vec, const ArrayOps* ops);
// The vector of the view at idx when its elements are those of `ops`, else null; `owner`
// receives the view's owner.
void* ToArrayRef(lua_State* L, int idx, const ArrayOps* ops, std::shared_ptr<void>* owner);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
std::string ElementName(lua_State* L) {
    using U = Bare<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return "boolean";
    } else if constexpr (std::is_integral_v<U>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<U>) {
        return "number";
    } else if constexpr (std::is_same_v<U, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<U, Vector2>) {
        return "Vector2";
    } else if constexpr (std::is_same_v<U, Vector3>) {
        return "Vector3";
    } else if constexpr (std::is_same_v<U, Vector4>) {
        return "Vector4";
    } else if constexpr (std::is_same_v<U, Quaternion>) {
        return "Quaternion";
    } else if constexpr (std::is_same_v<U, Color>) {
        return "Color";
    } else if constexpr (IsOptional<U>::value) {
        return ElementName<typename U::value_type>(L);
    } else if constexpr (std::is_class_v<U>) {
        return Convert<U*>::Name(L);
    } else {
        return CppTypeName(typeid(U));
    }
}

template <class T>
struct ArrayOpsOf {
    static std::size_t Size(void* vec) { return static_cast<std::vector<T>*>(vec)->size(); }
    static void Get(lua_State* L, void* vec, std::size_t i) {
        const std::vector<T>& v = *static_cast<std::vector<T>*>(vec);
        const T& e = v[i];
        Convert<T>::Push(L, e);
    }
    static void Set(lua_State* L, void* vec, std::size_t i, int idx) {
        T value = Convert<T>::Get(L, idx);
        auto& v = *static_cast<std::vector<T>*>(vec);
        if (i >= v.size()) throw Error("the array changed size while an element was written");
        v[i] = std::move(value);
    }
    static inline const ArrayOps ops{&ElementName<T>, &Size, &Get, &Set};
};

}  // namespace detail

template <class T>
struct Convert<ArrayRef<T>> {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element references");
    static const detail::ArrayOps* Ops() { return &detail::ArrayOpsOf<T>::ops; }
    static bool Check(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TTABLE || detail::ToArrayRef(L, idx, Ops(), nullptr);
    }
    // A view shares its vector; a table is copied into a new one.
    static ArrayRef<T> Get(lua_State* L, int idx) {
        std::shared_ptr<void> owner;
        if (void* vec = detail::ToArrayRef(L, idx, Ops(), &owner))
            return ArrayRef<T>(
                std::shared_ptr<std::vector<T>>(owner, static_cast<std::vector<T>*>(vec)));
        if (lua_type(L, idx) != LUA_TTABLE)
            ThrowTypeError(L, idx, detail::ElementName<T>(L) + " array");
        return ArrayRef<T>(std::make_shared<std::vector<T>>(Convert<std::vector<T>>::Get(L, idx)));
    }
    static int Push(lua_State* L, const ArrayRef<T>& v) {
        if (!v) {
            lua_pushnil(L);
            return 1;
        }
        detail::PushArrayRef(L, v.shared(), v.get(), Ops());
        return 1;
    }
};

// Property callables for a vector member bound as a shared array: the getter returns the
// member's view, the setter copies the given table or array into the member.
template <class O, class T>
struct ArrayGetter {
    std::vector<T> O::*member;
    ArrayRef<T> operator()(O& o) const { return RefTo(o, o.*member); }
};
template <class O, class T>
struct ArraySetter {
    std::vector<T> O::*member;
    void operator()(O& o, std::vector<T> v) const { o.*member = std::move(v); }
};
template <class O, class T>
ArrayGetter<O, T> ArrayGet(std::vector<T> O::*member) {
    return {member};
}
template <class O, class T>
ArraySetter<O, T> ArraySet(std::vector<T> O::*member) {
    return {member};
}

}  // namespace reef::lua
