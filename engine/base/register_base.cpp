/*
 * Provides a registration and a reset that both do nothing.
 */
#include "engine/base/register_base.h"

namespace reef {

void RegisterEngineBase() {}

void ResetEngineBase() {}

}  // namespace reef
