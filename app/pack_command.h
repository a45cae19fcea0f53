#pragma once
#include "app/cli.h"

namespace reef {

// `reef pack SRC OUT` builds resource bundles and their manifest from a source folder;
// `reef pack --list FILE` lists the assets of a bundle file.
int PackCommand(cli::Args& args);

}  // namespace reef
