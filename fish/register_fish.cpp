#include "fish/register_fish.h"

#include "log/log.h"

namespace reef {

void RegisterFish() {}

void ResetFish() {}

}  // namespace reef
