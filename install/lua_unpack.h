#pragma once
// Script exposure of package verification and unpacking:
//   ZipHelper.Decompression(zipFilePath, outputPath): unpacks a zip file into a folder; a failure
//   raises an error with its cause.
//   VerifyCompressFilesTask (the verifier a host component runs): DefaultFilesCount (5), and on
//   an instance updateFiles, finish, verify, failedList (read-only) and isStop (writable).
//   DecompressTask (the unpacker): updateFiles, finish, error (nil on success; read-only) and
//   isStop (writable).
// Scripts cannot create the tasks: a task runs as a host routine, which scripts cannot start.
#include "lua/lua_api.h"

namespace reef {

void BindUnpack(lua_State* L);
// Adds BindUnpack to lua::Bindings as "unpack".
void RegisterUnpackBindings();

}  // namespace reef
