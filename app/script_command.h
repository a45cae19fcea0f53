#pragma once
#include "app/cli.h"

namespace reef {

// reef script FILE.lua [host options]: boots like `reef run` with the update check off, waits
// until the scripts' "Main" has run, then runs FILE.lua in the same Lua state as a coroutine
// resumed once per frame. Exit 0 when it returns; 1 (error and traceback on stderr) when it
// fails, the scripts fail to start, or the frame budget ends first.
int ScriptCommand(cli::Args& args);

}  // namespace reef
