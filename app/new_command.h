#pragma once
#include "app/cli.h"

namespace reef {

// `reef new DIR` writes a minimal game to start from (configuration, development settings,
// version files, the start-up panels, a Main, one screen with a button, one script test).
int NewCommand(cli::Args& args);

}  // namespace reef
