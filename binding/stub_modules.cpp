/*
 * Lets scripts require modules whose native code is absent and puts off the failure until a script
 * calls one of their functions. OpenStub builds the table; its __index builds a closure for the
 * key that was read, and calling that closure raises the error.
 */
#include "binding/stub_modules.h"

namespace reef::lua {

namespace {

// upvalue 1: "<name>.<key>", upvalue 2: module name.
int Unavailable(lua_State* L) {
    return luaL_error(L, "%s is not available in this build (%s)",
                      lua_tostring(L, lua_upvalueindex(2)), lua_tostring(L, lua_upvalueindex(1)));
}

// __index of a stub table: upvalue 1 is the module name.
int StubIndex(lua_State* L) {
    // The type is tested first because lua_tostring would also accept a number; a key such as t[1]
    // is reported as "?".
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
    lua_pushfstring(L, "%s.%s", lua_tostring(L, lua_upvalueindex(1)), key);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, Unavailable, 2);
    return 1;
}

int OpenStub(lua_State* L, const char* name) {
    lua_newtable(L);
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "_stub");
    lua_pushstring(L, name);
    lua_setfield(L, -2, "_NAME");
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushcclosure(L, StubIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);

    // In Lua 5.1 this registry entry is the same table as package.loaded, so a replaced global
    // `package` does not matter.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    return 1;
}

}  // namespace

int OpenPbStub(lua_State* L) {
    return OpenStub(L, "pb");
}
int OpenSprotoCoreStub(lua_State* L) {
    return OpenStub(L, "sproto.core");
}
int OpenProtobufCStub(lua_State* L) {
    return OpenStub(L, "protobuf.c");
}

}  // namespace reef::lua
