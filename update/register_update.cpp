#include "update/register_update.h"

#include "update/decompress_progress.h"
#include "update/lua_unpack.h"
#include "update/lua_update.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterUnpackBindings();
}

void ResetUpdate() {
    DecompressProgress::Reset();
}

}  // namespace reef
