#pragma once
#include "app/cli.h"

namespace reef {

// `reef package SRC_DIR OUT.zip` makes one hot-update package of a folder of files.
int PackageCommand(cli::Args& args);

}  // namespace reef
