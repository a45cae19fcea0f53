#pragma once
#include "app/cli.h"

namespace reef {

// `reef serve-update --root DIR [--port N]` serves a published tree on loopback.
int ServeUpdateCommand(cli::Args& args);

}  // namespace reef
