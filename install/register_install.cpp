/*
 * Forwards set-up to the script bindings and the stage hook, and reset to the unpacking progress
 * and the update stage.
 */
#include "install/register_install.h"

#include "install/decompress_progress.h"
#include "install/lua_unpack.h"
#include "install/update_stage.h"

namespace reef {

void RegisterInstall() {
    RegisterUnpackBindings();
    Version::UpdateStage::KillAtStageFromEnvironment();
}

void ResetInstall() {
    DecompressProgress::Reset();
    Version::UpdateStage::Reset();
}

}  // namespace reef
