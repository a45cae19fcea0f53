/*
 * Both bodies are empty, so calling either one, in any order, changes nothing.
 */
#include "tools/register_tools.h"

namespace reef {

void RegisterTools() {}

void ResetTools() {}

}  // namespace reef
