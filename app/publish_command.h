#pragma once
#include "app/cli.h"

namespace reef {

// `reef publish PACKAGES_DIR OUT_DIR [...]` builds a hot-resource tree from zip packages.
int PublishCommand(cli::Args& args);

}  // namespace reef
