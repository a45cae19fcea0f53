#include "platform/register_platform.h"

#include "log/log.h"

namespace reef {

void RegisterPlatform() {}

void ResetPlatform() {}

}  // namespace reef
