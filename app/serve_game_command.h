#pragma once
#include "app/cli.h"

namespace reef {

// `reef serve-game [--port N] [--host H] [--des-key K]`: the development game server
// (DevGameServer) until SIGINT or SIGTERM.
int ServeGameCommand(cli::Args& args);

}  // namespace reef
