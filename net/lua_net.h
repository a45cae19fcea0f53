#pragma once
// Script exposure of the game-server connection:
//   ByteBuffer.New() / ByteBuffer.New(bytes)   Write*/Read* as in C++ (byte strings are Lua
//                                              strings); a read past the end is a Lua error;
//                                              ReadLong/WriteLong take numbers or decimal
//                                              strings (see ByteBuffer); buff.buffLen (settable)
//   NetworkManager (the manager component)     OnInit, InitNet, SendConnect, Close,
//                                              IsConnected, SendMessage, SendBufferMessageSync,
//                                              SendMessageSync(bytes), SetDesEncryptFun,
//                                              ClearEncryptFun, SetRecvMaxSize, Unload;
//                                              NetworkManager.AddEvent(code, buffer or nil)
//   Protocal.Connect / Exception / Disconnect / Message   101, 102, 103, 104
// It also connects the network layer to the scripts: SocketCommand delivers to
// "Network"."OnSocket"(code, buffer) (looked up once, again after a script reset) and Unload
// calls "Network"."Unload" when it exists.
#include "lua/lua_api.h"

namespace reef {

void BindNet(lua_State* L);
// Adds BindNet to lua::Bindings as "net" and sets NetScriptHooks.
void RegisterNetBindings();

}  // namespace reef
