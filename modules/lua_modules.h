#pragma once
// Script exposure of the module downloads:
//   FileFetchComp (a Component): the statics GetComp(go), DownloadFile(go, url, fn),
//   DownloadFiles(go, urls, fn), MoveStreamingAssetsFiles(go, urls, fn),
//   MoveFiles(go, srcPaths, dstPaths, fn), FirstMoveFiles(go, fn); the methods
//   DownloadFileCor(url), DownloadFilesCor(urls), ExtractFile(localPath, writePath); the members
//   onFinished (read-write) and loadList (the WebRequests of the last DownloadFiles run).
//   DownloadTask, one file of the ranged downloader as failure lists hand it over: url, path,
//   length, current, finish, error (nil on success), isStartSubTask, subTaskFinish.
#include "lua/lua_api.h"

namespace reef {

void BindModules(lua_State* L);
// Adds BindModules to lua::Bindings as "modules" and registers the components.
void RegisterModulesBindings();

}  // namespace reef
