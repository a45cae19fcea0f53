#pragma once
// Script properties made from the authored fields of registered component types
// (ComponentRegistry): the one field description that drives template loading also gives the
// scripts obj.field, read and written through the field's JSON access.
//
// Values cross as: numbers, strings and booleans as themselves; null as nil; "Vector2",
// "Vector3", "Quaternion" and "Color" fields as the binding's value types; other arrays as
// sequences from 1 and other objects as tables (and back). A value the field refuses raises a
// Lua error naming component, field and expected type; the member is left unchanged.
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>

#include "engine/core/component_registry.h"
#include "lua/class.h"
#include "lua/lua_api.h"
#include "lua/runtime.h"

namespace reef::lua {

// Adds to `cls` every field of the component type registered under `registeredName` as an
// instance property, except names that the class (or a base class) already has as a property
// or method: hand-written properties win. Nothing when no such type is registered. Returns the
// number of properties added.
int BindRegisteredFields(lua_State* L, const ClassInfo& cls, const ComponentType& type);
int BindRegisteredFields(lua_State* L, const ClassInfo& cls, std::string_view registeredName);

// The same for a class chain, under the class's own script name unless another is given:
//   lua::BindRegisteredFields(L, lua::Class<Slider>(L, "Slider").Base<Selectable>());
template <class T>
const Class<T>& BindRegisteredFields(lua_State* L, const Class<T>& cls,
                                     std::string_view registeredName = {}) {
    static_assert(std::is_base_of_v<Component, T>, "registered fields belong to components");
    BindRegisteredFields(
        L, cls.info(), registeredName.empty() ? std::string_view(cls.info().name) : registeredName);
    return cls;
}

// For every bound class whose script name is a registered component type: its fields, as
// above. Call after the classes are bound; safe to call again (existing names are kept). The
// built-in "Transform" type is skipped: its fields describe a template's local placement, and
// the Transform class has the engine's own properties.
int BindAllRegisteredFields(lua_State* L);

// JSON <-> Lua for field values. `typeHint` is the field's type name ("Vector3", "Color", ...):
// it picks the value type for arrays; other hints convert structurally.
void PushJson(lua_State* L, const nlohmann::json& value, std::string_view typeHint = {});
nlohmann::json ToJson(lua_State* L, int idx, std::string_view typeHint = {});

}  // namespace reef::lua
