#pragma once
// Script exposure of the variable binder:
//   VariableType, DataConverter (ToBoolean, ToInt32, ToSingle, ToString, ToColor, ToVector2,
//   ToVector3, ToVector4, ToRect: stored text -> value), VariableListObject (variableType,
//   objectValue, dataValue, GetValue), VariableList (objectValueList), Variable (name,
//   variableType, objectValue, dataValue, variableList, GetValue), VariableArray (variables,
//   Count, Get(index from 0 | name)), each with New(); VariableBinder (variables, luaTable,
//   GetLuaTable).
#include "lua/lua_api.h"

namespace reef {

void BindVariableBinder(lua_State* L);
// Adds BindVariableBinder to lua::Bindings as "variable_binder".
void RegisterVariableBinderBindings();

}  // namespace reef
