/*
 * Exposes the fields that component types register as properties on their Lua classes, and
 * converts between JSON and Lua values. BindRegisteredFields gives each field whose name is still
 * free one of two properties: DirectFieldProperty reads and writes the member in memory, while
 * FieldProperty goes through the field's JSON get and set with PushJson and ToJson. The field's
 * type string travels along as a hint, which lets a JSON array become a Vector3 and a Lua table
 * become the matching array. The classes must be registered before their fields are bound, since
 * BindAllRegisteredFields passes over types that have no class.
 */
#include "binding/component_fields.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/base/math.h"
#include "engine/base/ui_color.h"
#include "lua/convert.h"
#include "lua/invoke.h"
#include "lua/object_box.h"

namespace reef::lua {

namespace {

using nlohmann::json;

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Strips one array level from a hint: "Vector3[]" gives "Vector3" and "float[][]" gives "float[]".
// A hint that is not an array gives an empty one, so its elements are converted by their own type
// alone.
std::string_view ElementHint(std::string_view hint) {
    return EndsWith(hint, "[]") ? hint.substr(0, hint.size() - 2) : std::string_view();
}

// Accepts either of two lengths, n or alt; callers with one valid length pass it twice.
bool AllNumbers(const json& j, std::size_t n, std::size_t alt) {
    if (!j.is_array() || (j.size() != n && j.size() != alt)) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    return true;
}

float At(const json& j, std::size_t i, float absent) {
    return i < j.size() ? j[i].get<float>() : absent;
}

// A table that is a sequence 1..n with no other keys (n > 0).
bool IsSequence(lua_State* L, int idx) {
    // The length of a table with holes can be any border, so it is only a candidate that the key
    // walk must confirm. For keys 1, 2 and 4 it may be 4, where the count of 3 differs, or 2,
    // where key 4 is out of range; both give false. The index must be absolute, as the walk pushes
    // onto the stack.
    const int n = int(lua_objlen(L, idx));
    if (n == 0) return false;
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        // Pops the value at once, so that the key is on top both for the checks and for the next
        // lua_next.
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TNUMBER) {
            lua_pop(L, 1);
            return false;
        }
        const double k = lua_tonumber(L, -1);
        if (k < 1 || k > n || std::floor(k) != k) {
            lua_pop(L, 1);
            return false;
        }
        ++count;
    }
    return count == n;
}

json NumberJson(double d) {
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
        return json(std::int64_t(d));
    return json(d);
}

// An instance property backed by one registered field.
struct FieldProperty : PropertyBase {
    // Each property owns a copy of the field description but only points to the class, which must
    // therefore outlive it.
    FieldInfo field;
    const ClassInfo* cls;
    FieldProperty(FieldInfo f, const ClassInfo* c) : field(std::move(f)), cls(c) {
        writable = true;
    }
    int Get(lua_State* L) override {
        Component* self = SelfOf<Component>(L, cls);
        PushJson(L, field.get(*self), field.type);
        return 1;
    }
    void Set(lua_State* L, int valueIdx) override {
        Component* self = SelfOf<Component>(L, cls);
        // The conversion runs before field.set is entered, so a value that ToJson rejects does not
        // reach the component.
        field.set(*self, ToJson(L, valueIdx, field.type));
    }
};

// An instance property that reads and writes the member in place, converted as a hand-bound
// data member of type V is. A value that does not convert raises the error naming component,
// field and type, and leaves the member unchanged.
template <class V>
struct DirectFieldProperty : PropertyBase {
    FieldInfo field;
    const ClassInfo* cls;
    std::string component;
    DirectFieldProperty(FieldInfo f, const ClassInfo* c, std::string comp)
        : field(std::move(f)), cls(c), component(std::move(comp)) {
        writable = true;
    }
    int Get(lua_State* L) override {
        void* at = field.Member(*SelfOf<Component>(L, cls));
        if constexpr (std::is_scalar_v<V>) {
            V v;
            // Copying the bytes avoids reading an enum object through a pointer to an integer
            // type, which the language's aliasing rules forbid.
            std::memcpy(&v, at, sizeof v);  // also an enum's underlying integer
            return Convert<V>::Push(L, v);
        } else {
            return Convert<V>::Push(L, *static_cast<const V*>(at));
        }
    }
    void Set(lua_State* L, int valueIdx) override {
        void* at = field.Member(*SelfOf<Component>(L, cls));
        if constexpr (std::is_scalar_v<V>) {
            // Converts completely before the copy, so an ArgError leaves the old bytes in place.
            const V v = Converted(L, valueIdx);
            std::memcpy(at, &v, sizeof v);
        } else {
            *static_cast<V*>(at) = Converted(L, valueIdx);
        }
    }
    // Rewrites only ArgError; other exceptions pass through unchanged. For a number the value is
    // added to the message, because the type alone would not explain a range error such as 300
    // written to a UInt8 field.
    V Converted(lua_State* L, int idx) const {
        try {
            return Convert<V>::Get(L, idx);
        } catch (const ArgError&) {
            std::string got = TypeNameAt(L, idx);
            if (lua_type(L, idx) == LUA_TNUMBER) {
                // The longest finite output, a sign, 17 digits, the point and an exponent like
                // e+308, takes 24 characters; with the leading space and the terminator that is
                // 26, which fits.
                char buf[32];
                std::snprintf(buf, sizeof buf, " %.17g", double(lua_tonumber(L, idx)));
                got += buf;
            }
            throw ArgError(idx, "component '" + component + "' field '" + field.name +
                                    "' expects " + field.type + ", got " + got);
        }
    }
};

// The direct property for the field's value type, or null when it has none.
PropertyBase* NewDirectProperty(const FieldInfo& f, const ClassInfo* cls, const std::string& comp) {
    // The type_identity argument carries only a type, letting each case below choose V for the
    // property. The new object belongs to the caller.
    auto make = [&]<class V>(std::type_identity<V>) -> PropertyBase* {
        return new DirectFieldProperty<V>(f, cls, comp);
    };
    switch (f.value) {
        case FieldValue::None: return nullptr;
        case FieldValue::Bool: return make(std::type_identity<bool>{});
        case FieldValue::Int8: return make(std::type_identity<std::int8_t>{});
        case FieldValue::UInt8: return make(std::type_identity<std::uint8_t>{});
        case FieldValue::Int16: return make(std::type_identity<std::int16_t>{});
        case FieldValue::UInt16: return make(std::type_identity<std::uint16_t>{});
        case FieldValue::Int32: return make(std::type_identity<std::int32_t>{});
        case FieldValue::UInt32: return make(std::type_identity<std::uint32_t>{});
        case FieldValue::Int64: return make(std::type_identity<std::int64_t>{});
        case FieldValue::UInt64: return make(std::type_identity<std::uint64_t>{});
        case FieldValue::Float: return make(std::type_identity<float>{});
        case FieldValue::Double: return make(std::type_identity<double>{});
        case FieldValue::String: return make(std::type_identity<std::string>{});
        case FieldValue::Vector2: return make(std::type_identity<Vector2>{});
        case FieldValue::Vector3: return make(std::type_identity<Vector3>{});
        case FieldValue::Quaternion: return make(std::type_identity<Quaternion>{});
        case FieldValue::Color: return make(std::type_identity<Color>{});
    }
    // Reached by a value that matches no case; like None, it sends the field to the JSON route.
    return nullptr;
}

// Whether the class (or a base) already has `name` as a property or method.
bool Taken(lua_State* L, const ClassInfo& cls, const std::string& name) {
    // Uses lua_gettable rather than a raw read, so names inherited through the metatables count
    // too. Static members are not looked at.
    for (int ref : {cls.props, cls.members}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, -2);
        const bool found = !lua_isnil(L, -1);
        lua_pop(L, 2);
        if (found) return true;
    }
    return false;
}

}  // namespace

// A hint takes effect only when the JSON has the right shape. A "Vector3" hint with [1, 2] falls
// through to the general conversion and gives a plain table of two numbers.
void PushJson(lua_State* L, const json& value, std::string_view typeHint) {
    EnsureStack(L, 4);
    if (typeHint == "Vector2" && AllNumbers(value, 2, 2)) {
        Convert<Vector2>::Push(L, {At(value, 0, 0), At(value, 1, 0)});
        return;
    }
    if (typeHint == "Vector3" && AllNumbers(value, 3, 3)) {
        Convert<Vector3>::Push(L, {At(value, 0, 0), At(value, 1, 0), At(value, 2, 0)});
        return;
    }
    if (typeHint == "Quaternion" && AllNumbers(value, 4, 4)) {
        Convert<Quaternion>::Push(
            L, {At(value, 0, 0), At(value, 1, 0), At(value, 2, 0), At(value, 3, 1)});
        return;
    }
    // Three numbers are enough for a color: [1, 0.5, 0] gets an alpha of 1.
    if (typeHint == "Color" && AllNumbers(value, 4, 3)) {
        Convert<Color>::Push(L,
                             {At(value, 0, 1), At(value, 1, 1), At(value, 2, 1), At(value, 3, 1)});
        return;
    }
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded: lua_pushnil(L); return;
        case json::value_t::boolean: lua_pushboolean(L, value.get<bool>()); return;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: lua_pushnumber(L, value.get<double>()); return;
        case json::value_t::string: {
            const auto& s = value.get_ref<const std::string&>();
            lua_pushlstring(L, s.data(), s.size());
            return;
        }
        case json::value_t::array: {
            const std::string_view element = ElementHint(typeHint);
            lua_createtable(L, int(value.size()), 0);
            int i = 0;
            for (const auto& e : value) {
                // A null element pushes nil and leaves a hole at its index, so later elements keep
                // their positions: in [1, null, 3] the 3 is still at index 3.
                PushJson(L, e, element);
                lua_rawseti(L, -2, ++i);
            }
            return;
        }
        case json::value_t::object: {
            lua_createtable(L, 0, int(value.size()));
            for (const auto& [k, v] : value.items()) {
                lua_pushlstring(L, k.data(), k.size());
                // Members are converted without a hint, so an array of three numbers inside an
                // object stays a plain table.
                PushJson(L, v);
                lua_rawset(L, -3);
            }
            return;
        }
        case json::value_t::binary: break;
    }
    throw Error("a binary value cannot cross into the scripts");
}

json ToJson(lua_State* L, int idx, std::string_view typeHint) {
    idx = AbsIndex(L, idx);
    EnsureStack(L, 4);
    // The hints for math types apply to tables alone. A value of another type is converted by its
    // Lua type below, whatever the hint says.
    if (lua_type(L, idx) == LUA_TTABLE) {
        if (typeHint == "Vector2") {
            const Vector2 v = Convert<Vector2>::Get(L, idx);
            return json::array({v.x, v.y});
        }
        if (typeHint == "Vector3") {
            const Vector3 v = Convert<Vector3>::Get(L, idx);
            return json::array({v.x, v.y, v.z});
        }
        if (typeHint == "Quaternion") {
            const Quaternion q = Convert<Quaternion>::Get(L, idx);
            return json::array({q.x, q.y, q.z, q.w});
        }
        if (typeHint == "Color") {
            const Color c = Convert<Color>::Get(L, idx);
            return json::array({c.r, c.g, c.b, c.a});
        }
    }
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
        case LUA_TNONE: return nullptr;
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER: return NumberJson(lua_tonumber(L, idx));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TTABLE: {
            const std::string_view element = ElementHint(typeHint);
            // An empty Lua table could be an array or an object, and the hint decides: with
            // "float[]" it becomes [], without an array hint {}. A length of 0 is not proof of
            // emptiness, since {a = 1} has it too, so lua_next must also find no key. When it
            // finds none it has already popped the nil, so only the other path pops.
            const bool emptyArray = lua_objlen(L, idx) == 0 && !element.empty() && [&] {
                lua_pushnil(L);
                if (!lua_next(L, idx)) return true;
                lua_pop(L, 2);
                return false;
            }();
            if (emptyArray) return json::array();
            if (IsSequence(L, idx)) {
                json out = json::array();
                const int n = int(lua_objlen(L, idx));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, idx, i);
                    try {
                        // The nested call makes -1 absolute before it pushes anything. The handler
                        // below passes on the index of the failing element with the error.
                        out.push_back(ToJson(L, -1, element));
                    } catch (const ArgError& e) {
                        detail::RethrowElement(e, idx, "[" + std::to_string(i) + "]");
                    }
                    lua_pop(L, 1);
                }
                return out;
            }
            json out = json::object();
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                // Tested before lua_tolstring, which would turn a number key into a string in
                // place and confuse lua_next. Mixed tables such as {1, x = 2} and sequences with
                // holes fail IsSequence and end here with an error.
                if (lua_type(L, -2) != LUA_TSTRING) {
                    lua_pop(L, 2);
                    throw ArgError(idx, "table keys must be strings or a sequence from 1");
                }
                std::size_t n = 0;
                const char* k = lua_tolstring(L, -2, &n);
                std::string key(k, n);
                try {
                    out[key] = ToJson(L, -1);
                } catch (const ArgError& e) {
                    detail::RethrowElement(e, idx, "[" + key + "]");
                }
                lua_pop(L, 1);
            }
            return out;
        }
        // Functions, threads and userdata, shared array views included, have no JSON form and
        // raise an error.
        default: ThrowTypeError(L, idx, "a value that converts to JSON");
    }
}

// Returns how many properties were added. Names the class or a base already has are skipped, so
// members bound by hand take precedence over registered fields. The properties keep a pointer to
// cls, so it must be the lasting registered object and not a temporary copy.
int BindRegisteredFields(lua_State* L, const ClassInfo& cls, const ComponentType& type) {
    if (!cls.handle) throw Error(cls.name + " is not a component class");
    int added = 0;
    for (const FieldInfo& f : type.fields()) {
        if (Taken(L, cls, f.name)) continue;
        // In place when the class's instances are of the field's component type; through
        // JSON (which checks the type) otherwise and for values with no direct conversion.
        PropertyBase* t = f.owner == cls.type ? NewDirectProperty(f, &cls, type.name()) : nullptr;
        if (!t) t = new FieldProperty(f, &cls);
        // The qualified name, class and field joined by a dot, is set before the thunk is pushed;
        // SetProperty then files it under the bare field name.
        t->name = cls.name + "." + f.name;
        t->kind = ThunkBase::Kind::Property;
        detail::PushThunk(L, t);
        detail::SetProperty(L, cls, f.name);
        ++added;
    }
    return added;
}

// An unregistered name is no error and adds 0. A registered one still throws if cls is not a
// handle class.
int BindRegisteredFields(lua_State* L, const ClassInfo& cls, std::string_view registeredName) {
    const ComponentType* type = ComponentRegistry::Find(registeredName);
    return type ? BindRegisteredFields(L, cls, *type) : 0;
}

int BindAllRegisteredFields(lua_State* L) {
    Runtime* rt = Runtime::From(L);
    int added = 0;
    for (const ComponentType* type : ComponentRegistry::Types()) {
        // The engine's Transform fields are a template's local placement; scripts have the
        // engine's own transform properties instead.
        if (type->name() == "Transform") continue;
        const ClassInfo* cls = rt->FindClass(type->name());
        // The handle test keeps a value-owned class that shares a component's name from raising
        // the error in BindRegisteredFields and stopping the loop.
        if (cls && cls->handle) added += BindRegisteredFields(L, *cls, *type);
    }
    return added;
}

}  // namespace reef::lua
