#pragma once
#include "app/cli.h"

namespace reef {

// `reef paths build SRC.json OUT.bytes` writes a path file from its readable source;
// `reef paths show FILE.bytes [--png OUT.png]` prints each path's summary and can draw them.
int PathsCommand(cli::Args& args);

}  // namespace reef
