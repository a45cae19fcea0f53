#pragma once
// Script exposure of the version check:
//   Version.CheckGameVersion.New(), checker:Start(), checker:CheckHotRes(),
//   Version.CheckGameVersion.DownloadApk(apkurl), and the fields OnComplete(isHotres, isSucces)
//   (a script function, called before OnCompleteCB), OnCompleteCB, OnStartHotres and
//   update_timeout.
#include "lua/lua_api.h"

namespace reef {

void BindVersion(lua_State* L);
// Adds BindVersion to lua::Bindings as "version".
void RegisterVersionBindings();

}  // namespace reef
