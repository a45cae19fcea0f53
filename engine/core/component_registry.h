#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/math.h"
#include "engine/base/math_json.h"
#include "engine/base/ui_color.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace reef {

// What a field's member holds, for direct access without JSON. Enums appear as their
// underlying integer type. None: the field has JSON access only.
enum class FieldValue : std::uint8_t {
    None,
    Bool,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
};

// One authored field of a component type: its name, a readable type name ("int", "float",
// "bool", "string", "Vector3", "string[]", ...) and type-erased access through JSON. This one
// description drives template loading, copies of objects and the script properties.
struct FieldInfo {
    std::string name;
    std::string type;
    // Both throw reef::Error when the component is not of the field's type; `set` also throws
    // when the value has the wrong JSON type or range (naming component, field and type) and
    // then leaves the member unchanged.
    std::function<nlohmann::json(const Component&)> get;
    std::function<void(Component&, const nlohmann::json&)> set;

    // Direct access for a plain data member whose type `value` names (not None): Member(c) is
    // the member's address in `c`, which must be an `owner` (or derive from it); unchecked.
    // Reads and writes through it bypass JSON and the checks of `set`.
    FieldValue value = FieldValue::None;
    std::type_index owner = typeid(void);
    void* Member(Component& c) const { return memberOf_(c, memberPtr_); }

private:
    template <class T>
    friend class ComponentRegistration;
    using MemberPtrStorage = std::max_align_t;
    void* (*memberOf_)(Component&, const MemberPtrStorage&) = nullptr;
    MemberPtrStorage memberPtr_{};
};

// A registered component type.
class ComponentType {
public:
    const std::string& name() const { return name_; }
    const std::vector<FieldInfo>& fields() const { return fields_; }
    const FieldInfo* FindField(std::string_view field) const;
    // Adds a new component of this type to the object (for "Transform": returns its transform).
    Component* Add(GameObject& go) const { return add_(go); }

    ComponentType(std::string name, std::type_index type,
                  std::function<Component*(GameObject&)> add)
        : name_(std::move(name)), type_(type), add_(std::move(add)) {}

private:
    template <class T>
    friend class ComponentRegistration;
    friend class ComponentRegistry;
    void AddField(FieldInfo f);

    std::string name_;
    std::type_index type_;
    std::function<Component*(GameObject&)> add_;
    std::vector<FieldInfo> fields_;
};

namespace field_detail {
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// The value type of a member: a member that watches its assignments (`tracked_type`) is read
// and written as its value, through JSON only.
template <class M, class = void>
struct Stored {
    using type = M;
};
template <class M>
struct Stored<M, std::void_t<typename M::tracked_type>> {
    using type = typename M::tracked_type;
};

template <class M>
std::string TypeName() {
    if constexpr (std::is_same_v<M, bool>)
        return "bool";
    else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>)
        return "int";
    else if constexpr (std::is_same_v<M, float>)
        return "float";
    else if constexpr (std::is_floating_point_v<M>)
        return "double";
    else if constexpr (std::is_same_v<M, std::string>)
        return "string";
    else if constexpr (std::is_same_v<M, Vector2>)
        return "Vector2";
    else if constexpr (std::is_same_v<M, Vector3>)
        return "Vector3";
    else if constexpr (std::is_same_v<M, Quaternion>)
        return "Quaternion";
    else if constexpr (IsVector<M>::value)
        return TypeName<typename M::value_type>() + "[]";
    else
        return "object";
}

template <class M>
constexpr FieldValue ValueOf() {
    if constexpr (std::is_enum_v<M>) {
        return ValueOf<std::underlying_type_t<M>>();
    } else if constexpr (std::is_same_v<M, bool>) {
        return FieldValue::Bool;
    } else if constexpr (std::is_integral_v<M>) {
        constexpr bool s = std::is_signed_v<M>;
        switch (sizeof(M)) {
            case 1: return s ? FieldValue::Int8 : FieldValue::UInt8;
            case 2: return s ? FieldValue::Int16 : FieldValue::UInt16;
            case 4: return s ? FieldValue::Int32 : FieldValue::UInt32;
            case 8: return s ? FieldValue::Int64 : FieldValue::UInt64;
        }
        return FieldValue::None;
    } else if constexpr (std::is_same_v<M, float>) {
        return FieldValue::Float;
    } else if constexpr (std::is_same_v<M, double>) {
        return FieldValue::Double;
    } else if constexpr (std::is_same_v<M, std::string>) {
        return FieldValue::String;
    } else if constexpr (std::is_same_v<M, Vector2>) {
        return FieldValue::Vector2;
    } else if constexpr (std::is_same_v<M, Vector3>) {
        return FieldValue::Vector3;
    } else if constexpr (std::is_same_v<M, Quaternion>) {
        return FieldValue::Quaternion;
    } else if constexpr (std::is_same_v<M, Color>) {
        return FieldValue::Color;
    } else {
        return FieldValue::None;
    }
}

template <class I>
bool FitsInteger(const nlohmann::json& j) {
    using L = std::numeric_limits<I>;
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= std::uint64_t(L::max());
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        return (L::is_signed || v >= 0) && v >= std::int64_t(L::min()) &&
               (v < 0 || std::uint64_t(v) <= std::uint64_t(L::max()));
    }
    if (j.is_number_float()) {  // 3.0 is an integer written by a lenient tool
        double d = j.get<double>();
        return std::trunc(d) == d && d >= double(L::min()) && d <= double(L::max());
    }
    return false;
}

// What is wrong with `j` as a value of M, or nothing when it converts cleanly.
template <class M>
std::optional<std::string> Problem(const nlohmann::json& j) {
    auto got = [&] { return std::optional<std::string>("got " + std::string(j.type_name())); };
    if constexpr (std::is_same_v<M, bool>) {
        if (!j.is_boolean()) return got();
    } else if constexpr (std::is_integral_v<M>) {
        if (!j.is_number()) return got();
        if (!FitsInteger<M>(j)) return "got " + j.dump() + ", not an integer in range";
    } else if constexpr (std::is_enum_v<M>) {
        if (!j.is_number() || !FitsInteger<std::underlying_type_t<M>>(j)) return got();
    } else if constexpr (std::is_floating_point_v<M>) {
        if (!j.is_number()) return got();
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (!j.is_string()) return got();
    } else if constexpr (std::is_same_v<M, Vector2> || std::is_same_v<M, Vector3> ||
                         std::is_same_v<M, Quaternion>) {
        constexpr std::size_t n = std::is_same_v<M, Vector2>   ? 2
                                  : std::is_same_v<M, Vector3> ? 3
                                                               : 4;
        constexpr std::size_t alt = n == 4 ? 3 : n;  // a quaternion also reads Euler angles
        if (!j.is_array()) return got();
        if (j.size() != n && j.size() != alt) return "got an array of " + std::to_string(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!j[i].is_number())
                return "element " + std::to_string(i) + ": got " + j[i].type_name();
    } else if constexpr (IsVector<M>::value) {
        if (!j.is_array()) return got();
        for (std::size_t i = 0; i < j.size(); ++i)
            if (auto p = Problem<typename M::value_type>(j[i]))
                return "element " + std::to_string(i) + ": " + *p;
    } else {
        try {
            (void)j.get<M>();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    }
    return std::nullopt;
}
}  // namespace field_detail

// Field descriptions of one registered type; returned by ComponentRegistry::Register.
template <class T>
class ComponentRegistration {
public:
    explicit ComponentRegistration(ComponentType& type) : type_(type) {}

    // Describes a data member; the type name is derived from the member's type unless given.
    // Describing a field name again replaces the earlier description.
    template <class M, class C>
    ComponentRegistration& Field(std::string name, M C::*member, std::string typeName = {}) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the component type");
        static_assert(!std::is_function_v<M>, "fields are data members");
        FieldInfo f;
        f.name = std::move(name);
        using V = typename field_detail::Stored<M>::type;
        f.type = typeName.empty() ? field_detail::TypeName<V>() : std::move(typeName);
        auto where = [comp = type_.name(), field = f.name] {
            return "component '" + comp + "' field '" + field + "'";
        };
        f.get = [member, where](const Component& c) -> nlohmann::json {
            auto* t = dynamic_cast<const T*>(&c);
            if (!t) throw Error(where() + " read on a " + c.TypeName());
            return nlohmann::json(static_cast<const V&>(t->*member));
        };
        f.set = [member, where, type = f.type](Component& c, const nlohmann::json& j) {
            auto* t = dynamic_cast<T*>(&c);
            if (!t) throw Error(where() + " written on a " + c.TypeName());
            if (auto p = field_detail::Problem<V>(j))
                throw Error(where() + " expects " + type + ", " + *p);
            t->*member = j.get<V>();
        };
        using Ptr = M C::*;
        static_assert(sizeof(Ptr) <= sizeof(FieldInfo::MemberPtrStorage) &&
                      std::is_trivially_copyable_v<Ptr>);
        f.value = std::is_same_v<V, M> ? field_detail::ValueOf<M>() : FieldValue::None;
        f.owner = typeid(T);
        std::memcpy(&f.memberPtr_, &member, sizeof member);
        f.memberOf_ = [](Component& c, const FieldInfo::MemberPtrStorage& stored) -> void* {
            Ptr m;
            std::memcpy(&m, &stored, sizeof m);
            return &(static_cast<T&>(c).*m);
        };
        type_.AddField(std::move(f));
        return *this;
    }

    // A field with hand-written JSON access, for members that are not plain values (assets by
    // name, lists of records). `get` reads the member as JSON; `set` converts and stores it and
    // throws reef::Error (the message is prefixed with component and field) for a bad value.
    ComponentRegistration& Custom(std::string name, std::string typeName,
                                  std::function<nlohmann::json(const T&)> get,
                                  std::function<void(T&, const nlohmann::json&)> set) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = std::move(typeName);
        auto where = [comp = type_.name(), field = f.name] {
            return "component '" + comp + "' field '" + field + "'";
        };
        f.get = [get = std::move(get), where](const Component& c) -> nlohmann::json {
            auto* t = dynamic_cast<const T*>(&c);
            if (!t) throw Error(where() + " read on a " + c.TypeName());
            return get(*t);
        };
        f.set = [set = std::move(set), where](Component& c, const nlohmann::json& j) {
            auto* t = dynamic_cast<T*>(&c);
            if (!t) throw Error(where() + " written on a " + c.TypeName());
            try {
                set(*t, j);
            } catch (const std::exception& e) {
                throw Error(where() + ": " + e.what());
            }
        };
        type_.AddField(std::move(f));
        return *this;
    }

private:
    ComponentType& type_;
};

// The process-wide table of component types by name: what templates, copies and the script
// binding may create. Any layer registers its own types (the start-up layer at start); the
// table lives in a function-local static, so registering from a static initialiser is safe too.
// "Transform" is built in with the fields "position" (Vector3), "rotation" (Quaternion
// [x, y, z, w], or Euler degrees [x, y, z] when set) and "scale" (Vector3).
class ComponentRegistry {
public:
    // Registers T (default constructible) under `name`. Registering a name again starts its
    // description afresh, so an idempotent start-up may call this each time.
    template <class T>
    static ComponentRegistration<T> Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        return ComponentRegistration<T>(Entry(std::move(name), typeid(T), [](GameObject& go) {
            return static_cast<Component*>(go.AddComponent<T>());
        }));
    }

    static const ComponentType* Find(std::string_view name);
    // The type registered for the component's exact dynamic type, or null.
    static const ComponentType* FindFor(const Component& c);
    static std::vector<const ComponentType*> Types();

private:
    static ComponentType& Entry(std::string name, std::type_index type,
                                std::function<Component*(GameObject&)> add);
};

}  // namespace reef
