/*
 * Exposes the variable binder and its data types to Lua, so scripts can read, build and change the
 * variables attached to an object. The enum and the text converters come first, then the data
 * classes from the list entry up to VariableArray, and last the VariableBinder component that
 * holds them in `variables`. The data classes have a New that creates a shared object;
 * VariableBinder has none, being a component.
 */
#include "script/lua_variable_binder.h"

#include <memory>
#include <string>

#include "lua/bindings.h"
#include "lua/class.h"
#include "script/variable_binder.h"

namespace reef {

void BindVariableBinder(lua_State* L) {
    // Runs with each binding pass, before VariableBinder is exposed as a script class below.
    RegisterVariableBinder();
    using VT = VariableType;
    // The script sees just the names listed here, so an enumerator added to VariableType needs its
    // own pair in this table.
    lua::Enum<VT>(L, "VariableType",
                  {{"Object", VT::Object},
                   {"SceneObject", VT::SceneObject},
                   {"Component", VT::Component},
                   {"Boolean", VT::Boolean},
                   {"Integer", VT::Integer},
                   {"Float", VT::Float},
                   {"String", VT::String},
                   {"Color", VT::Color},
                   {"Vector2", VT::Vector2},
                   {"Vector3", VT::Vector3},
                   {"Vector4", VT::Vector4},
                   {"List", VT::List}});
    using DC = DataConverter;
    // Has no New: scripts call the conversions on the class itself, as in
    // DataConverter.ToColor(text). The lambdas fix each one to a single text argument.
    lua::Class<DC>(L, "DataConverter")
        .Static("ToBoolean", [](const std::string& t) { return DC::ToBoolean(t); })
        .Static("ToInt32", [](const std::string& t) { return DC::ToInt32(t); })
        .Static("ToSingle", [](const std::string& t) { return DC::ToSingle(t); })
        .Static("ToString", [](const std::string& t) { return DC::ToString(t); })
        .Static("ToColor", [](const std::string& t) { return DC::ToColor(t); })
        .Static("ToVector2", [](const std::string& t) { return DC::ToVector2(t); })
        .Static("ToVector3", [](const std::string& t) { return DC::ToVector3(t); })
        .Static("ToVector4", [](const std::string& t) { return DC::ToVector4(t); })
        .Static("ToRect", [](const std::string& t) { return DC::ToRect(t); });
    using VLO = VariableListObject;
    // objectValue is a property, not a field, because the member is a wrapper around the pointer:
    // reading unwraps it with get(), and writing assigns the raw Object* to it.
    lua::Class<VLO>(L, "VariableListObject")
        .Static("New", [] { return std::make_shared<VLO>(); })
        .Field("variableType", &VLO::variableType)
        .Field("dataValue", &VLO::dataValue)
        .Property(
            "objectValue", [](const VLO& v) { return v.objectValue.get(); },
            [](VLO& v, Object* o) { v.objectValue = o; })
        .Method("GetValue", [](const VLO& v) { return v.GetValue(); });
    lua::Class<VariableList>(L, "VariableList")
        .Static("New", [] { return std::make_shared<VariableList>(); })
        .Field("objectValueList", &VariableList::objectValueList);
    // Offers the same members as VariableListObject plus a name and a variableList; objectValue is
    // unwrapped in the same way.
    lua::Class<Variable>(L, "Variable")
        .Static("New", [] { return std::make_shared<Variable>(); })
        .Field("name", &Variable::name)
        .Field("variableType", &Variable::variableType)
        .Field("dataValue", &Variable::dataValue)
        .Field("variableList", &Variable::variableList)
        .Property(
            "objectValue", [](const Variable& v) { return v.objectValue.get(); },
            [](Variable& v, Object* o) { v.objectValue = o; })
        .Method("GetValue", [](const Variable& v) { return v.GetValue(); });
    // Get takes a position or a name. The index is passed on unshifted, so it follows the counting
    // of VariableArray::Get; nothing here converts from Lua's habit of starting at 1. Count has a
    // getter only.
    lua::Class<VariableArray>(L, "VariableArray")
        .Static("New", [] { return std::make_shared<VariableArray>(); })
        .Field("variables", &VariableArray::variables)
        .Property("Count", &VariableArray::Count)
        .Method(
            "Get", [](const VariableArray& a, int index) { return a.Get(index); },
            [](const VariableArray& a, const std::string& name) { return a.Get(name); });
    // luaTable has no setter, so scripts can read it but not assign another table through this
    // property, while `variables` is bound as a field.
    lua::Class<VariableBinder>(L, "VariableBinder")
        .Base<Component>()
        .Field("variables", &VariableBinder::variables)
        .Property("luaTable", [](const VariableBinder& b) { return b.luaTable; })
        .Method("GetLuaTable", &VariableBinder::GetLuaTable);
}

// Hands over the function without running it, since there is no lua_State here to bind into.
void RegisterVariableBinderBindings() {
    lua::Bindings::Add("variable_binder", &BindVariableBinder);
}

}  // namespace reef
