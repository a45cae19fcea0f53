#pragma once
// Script exposure of the single-file fetch:
//   WebDownloadComp (a Component): WebDownloadComp.Get(), WebDownloadComp.GetComp(go),
//   comp:CreateWebRequest(), comp:Download(), and the read-write members url, www,
//   onFinished and onCompelete (script functions called with the finished request).
//   WebRequest, the request the callbacks receive: url, method,
//   timeout (read-write), isDone, result (a WebRequestResult value), error, responseCode,
//   downloadedBytes, downloadProgress, text and data (the body as a string of bytes),
//   GetResponseHeader(name), Abort().
#include "lua/lua_api.h"

namespace reef {

void BindWebDownload(lua_State* L);
// Adds BindWebDownload to lua::Bindings as "web_download" and registers WebDownloadComp as a
// component type (so that scripts can add it by class).
void RegisterWebDownloadBindings();

}  // namespace reef
