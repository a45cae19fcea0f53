#pragma once
#include "app/cli.h"

namespace reef {

// reef api: registers every layer, binds a script state as the script host does and prints
// every bound class and table with its members as Markdown (docs/api.md, `make api`).
int ApiCommand(cli::Args& args);

}  // namespace reef
