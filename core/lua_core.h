#pragma once
// Script exposure of the settings record: AppConst and DownloadType.
//   AppConst.<setting>      every setting, read and write (DownloadType values as integers)
//   AppConst.<constant>     the build-time constants, read-only
//   AppConst.AppVersion, AppConst.FrameworkRoot   derived on every read, read-only
//   AppConst.clientIp       a string, or nil while unset (assigning nil unsets it)
//   AppConst.IsProd()       Environment == "PROD"
//   DownloadType.NewDownload / WebDownload / HttpClientDownload   1, 2, 3
#include "lua/lua_api.h"

namespace reef {

void BindCore(lua_State* L);
// Adds BindCore to lua::Bindings as "core".
void RegisterCoreBindings();

}  // namespace reef
