#pragma once
// Registration of host classes and enumerations with a state. One chain per class:
//
//   lua::Class<GameObject>(L, "GameObject")
//       .Base<Object>()
//       .Static("New", &GameObject::Create)
//       .Static("Find", &GameObject::Find)
//       .Method("SetActive", &GameObject::SetActive)
//       .Property("activeSelf", &GameObject::activeSelf)
//       .Field("tag", &GameObject::tag);
//
// Opening the same class again adds to it. Registering a name again replaces it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/base/error.h"
#include "engine/core/object.h"
#include "lua/convert.h"
#include "lua/invoke.h"
#include "lua/lua_api.h"
#include "lua/runtime.h"

namespace reef::lua {

class State;

namespace detail {
// The host function or property behind a thunk userdata at idx, or null.
ThunkBase* ThunkAt(lua_State* L, int idx);
ClassInfo& OpenClass(lua_State* L, std::type_index type, std::string_view path, bool handle,
                     bool (*isInstance)(const Object*));
void SetBase(lua_State* L, ClassInfo& cls, const ClassInfo& base, void* (*toParent)(void*));
// Each pops the value on top of the stack and stores it in the class.
void SetMember(lua_State* L, const ClassInfo& cls, std::string_view name);
void SetStatic(lua_State* L, const ClassInfo& cls, std::string_view name);
void SetProperty(lua_State* L, const ClassInfo& cls, std::string_view name);
void SetStaticProperty(lua_State* L, const ClassInfo& cls, std::string_view name);
// Pushes the table at a dotted path from the globals, creating missing tables.
void OpenPath(lua_State* L, std::string_view path);
// The Lua state of a lua::State (defined with it, binding/state.cpp).
lua_State* StateOf(State& s);

template <class T>
bool IsInstanceOf(const Object* o) {
    return dynamic_cast<const T*>(o) != nullptr;
}
template <class T, class B>
void* ToBase(void* p) {
    return static_cast<B*>(static_cast<T*>(p));
}
}  // namespace detail

template <class T>
class Class {
public:
    static_assert(std::is_class_v<T>, "lua::Class binds class types");

    Class(lua_State* L, std::string_view path)
        : L_(L),
          info_(&detail::OpenClass(L, typeid(T), path, kIsHandle<T>,
                                   kIsHandle<T> ? &detail::IsInstanceOf<T> : nullptr)) {}
    Class(State& s, std::string_view path) : Class(detail::StateOf(s), path) {}

    // The registered base class whose members and statics this class inherits.
    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "B must be a base of T");
        static_assert(kIsHandle<B> == kIsHandle<T>, "a scene object's base is a scene object");
        const ClassInfo* b = Runtime::From(L_)->FindClass(typeid(B));
        if (!b) throw Error("register " + CppTypeName(typeid(B)) + " before " + info_->name);
        detail::SetBase(L_, *info_, *b, &detail::ToBase<T, B>);
        return *this;
    }

    // obj:name(...). Callables are member functions or take the object first (T* or T&).
    template <class... F>
    Class& Method(std::string_view name, F... overloads) {
        static_assert(sizeof...(F) > 0);
        auto* t =
            new FunctionThunk<Invoker<F, T>...>(Invoker<F, T>{std::move(overloads), info_}...);
        t->name = info_->name + ":" + std::string(name);
        t->kind = ThunkBase::Kind::Method;
        Push(t);
        detail::SetMember(L_, *info_, name);
        return *this;
    }
    // Class.name(...).
    template <class... F>
    Class& Static(std::string_view name, F... overloads) {
        static_assert(sizeof...(F) > 0);
        auto* t = new FunctionThunk<Invoker<F, void>...>(
            Invoker<F, void>{std::move(overloads), info_}...);
        t->name = info_->name + "." + std::string(name);
        Push(t);
        detail::SetStatic(L_, *info_, name);
        return *this;
    }
    // A raw lua_CFunction as Class.name (for variadic or hand-written functions).
    Class& Raw(std::string_view name, lua_CFunction f) {
        lua_pushcfunction(L_, f);
        detail::SetStatic(L_, *info_, name);
        return *this;
    }
    // obj.name; read-only without a setter.
    template <class G>
    Class& Property(std::string_view name, G getter) {
        return AddProperty(
            name, new PropertyThunk<T, G, std::nullptr_t>(std::move(getter), nullptr, info_));
    }
    template <class G, class S>
    Class& Property(std::string_view name, G getter, S setter) {
        return AddProperty(name,
                           new PropertyThunk<T, G, S>(std::move(getter), std::move(setter), info_));
    }
    // obj.name for a data member (read-only when const).
    template <class M, class C>
    Class& Field(std::string_view name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        return AddProperty(name, new FieldThunk<T, M, C>(member, info_));
    }
    // Class.name for a variable (read-only when const).
    template <class V>
    Class& StaticField(std::string_view name, V* var) {
        return AddStaticProperty(name, new StaticFieldThunk<V>(var));
    }
    template <class G>
    Class& StaticProperty(std::string_view name, G getter) {
        return AddStaticProperty(
            name, new StaticPropertyThunk<G, std::nullptr_t>(std::move(getter), nullptr));
    }
    template <class G, class S>
    Class& StaticProperty(std::string_view name, G getter, S setter) {
        return AddStaticProperty(
            name, new StaticPropertyThunk<G, S>(std::move(getter), std::move(setter)));
    }
    // Class.name as a plain value stored in the class table.
    template <class V>
    Class& Constant(std::string_view name, const V& value) {
        lua::Push(L_, value);
        detail::SetStatic(L_, *info_, name);
        return *this;
    }

    const ClassInfo& info() const { return *info_; }

private:
    template <class Th>
    void Push(Th* t) {
        detail::PushThunk(L_, t);
        lua_pushcclosure(L_, &Trampoline<Th>, 1);
    }
    Class& AddProperty(std::string_view name, PropertyBase* t) {
        t->name = info_->name + "." + std::string(name);
        t->kind = ThunkBase::Kind::Property;
        detail::PushThunk(L_, t);
        detail::SetProperty(L_, *info_, name);
        return *this;
    }
    Class& AddStaticProperty(std::string_view name, StaticPropertyBase* t) {
        t->name = info_->name + "." + std::string(name);
        t->kind = ThunkBase::Kind::Property;
        detail::PushThunk(L_, t);
        detail::SetStaticProperty(L_, *info_, name);
        return *this;
    }

    lua_State* L_;
    ClassInfo* info_;
};

// A table of integers at a dotted path: lua::Enum(L, "DownloadType", {{"NewDownload", 1}}).
void Enum(lua_State* L, std::string_view path,
          std::initializer_list<std::pair<std::string_view, std::int64_t>> values);
template <class E>
requires std::is_enum_v<E>
void Enum(lua_State* L, std::string_view path,
          std::initializer_list<std::pair<std::string_view, E>> values) {
    detail::OpenPath(L, path);
    for (const auto& [name, v] : values) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, lua_Number(std::underlying_type_t<E>(v)));
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

}  // namespace reef::lua
