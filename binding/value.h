#pragma once
// One Lua value held by the host: the element of the object arrays that LazyCall takes and
// returns. Numbers are doubles (Lua 5.1 has no integer type); tables, functions and other
// reference values are held as counted references.
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "binding/script_ref.h"
#include "engine/core/object.h"

namespace reef::lua {

class Value {
public:
    enum class Kind { Nil, Boolean, Number, String, Table, Function, Object, Other };

    Value() = default;
    Value(std::nullptr_t) {}
    template <class B>
    requires std::same_as<B, bool> Value(B b) : v_(b) {}
    template <class N>
    requires(std::is_arithmetic_v<N> && !std::same_as<N, bool>) Value(N n) : v_(double(n)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(ScriptTable t);
    Value(ScriptFunction f);
    template <class T>
    requires std::is_base_of_v<Object, T> Value(T* obj)
        : v_(Ref<Object>(static_cast<Object*>(obj))) {}
    Value(ScriptRef r) : v_(std::move(r)) {}

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    // Lua truthiness: everything but nil and false.
    bool truthy() const;
    // The accessors throw reef::Error when the value is of another kind.
    bool AsBool() const;
    double AsNumber() const;
    const std::string& AsString() const;
    ScriptTable AsTable() const;
    ScriptFunction AsFunction() const;
    Object* AsObject() const;  // null when destroyed
    // Any reference kind (table, function, other) as a plain reference.
    ScriptRef AsRef() const;

    void Push(lua_State* L) const;

private:
    std::variant<std::monostate, bool, double, std::string, ScriptTable, ScriptFunction,
                 Ref<Object>, ScriptRef>
        v_;
};

}  // namespace reef::lua
