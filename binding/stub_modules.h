#pragma once
// Stand-ins for the protocol-buffer and sproto C modules, which this build does not have.
// Each opener makes a table, stores it in package.loaded under the module's require name and
// leaves it on the stack, like a real module. The table has:
//   _stub = true          so that scripts can tell the stand-in from the real module;
//   _NAME = "<name>"      the require name;
// and every other key reads as a function that raises "<name> is not available in this build
// (<name>.<key>)". Nothing else: no encoding or decoding is done.
//   pb           OpenPbStub
//   sproto.core  OpenSprotoCoreStub
//   protobuf.c   OpenProtobufCStub
#include "lua/lua_api.h"

namespace reef::lua {

int OpenPbStub(lua_State* L);
int OpenSprotoCoreStub(lua_State* L);
int OpenProtobufCStub(lua_State* L);

}  // namespace reef::lua
