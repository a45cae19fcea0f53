#include "engine/io/register_io.h"

namespace reef {

void RegisterEngineIo() {}

void ResetEngineIo() {}

}  // namespace reef
