/*
 * Both functions have empty bodies, so calling either changes nothing.
 */
#include "engine/bundle/register_bundle.h"

namespace reef {

void RegisterEngineBundle() {}

void ResetEngineBundle() {}

}  // namespace reef
