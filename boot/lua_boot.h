#pragma once
// Script exposure of the boot manager:
//   GameManager.initialize, GameManager.isUpdateModulChange   static flags, read and write
//   GameManager.LoadFromFile(path), LoadAndDecode(path)       bundles past the 8-byte header
//   GameManager.GetBuffKeyLen()                               8
//   gm:ExtractFile(localPath, writePath)   starts the extraction routine on the manager and
//       returns its ExtractFileOperation: op.isDone once it has ended (also when the manager
//       went first), op.ok whether the file was written. From a script coroutine:
//           local op = gm:ExtractFile(src, dst)
//           while not op.isDone do coroutine.step() end
//   gm:RequestUpdateUrl(), gm:RequestStopServerState(), gm:OnInitialize(), gm:QuitGame()
#include "lua/lua_api.h"

namespace reef {

void BindBoot(lua_State* L);
// Adds BindBoot to lua::Bindings as "boot".
void RegisterBootBindings();

}  // namespace reef
