#include "log/register_log.h"

#include "log/log.h"
#include "log/lua_log.h"

namespace reef {

void RegisterLog() {
    RegisterLogBindings();
}

void ResetLog() {
    LOG::ResetForTests();
    LOG::SetFlags(false, false);
}

}  // namespace reef
