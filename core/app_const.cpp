/*
 * Restores the settings record to its defaults and forwards the log's two inputs to it.
 */
#include "core/app_const.h"

#include "engine/core/application.h"
#include "log/log.h"

namespace reef {

std::string AppConst::FrameworkRoot() {
    return Application::dataPath() + "/" + AppName;
}

void AppConst::ResetToDefaults() {
#define REEF_APPCONST_RESET(type, name, value) name = value;
    REEF_APPCONST_SETTINGS(REEF_APPCONST_RESET)
#undef REEF_APPCONST_RESET
    clientIp.reset();
    // Runs last because PushLogFlags reads Environment and showAssertDialog, which must already
    // hold their defaults.
    PushLogFlags();
}

void AppConst::PushLogFlags() {
    LOG::SetFlags(IsProd(), showAssertDialog);
}

}  // namespace reef
