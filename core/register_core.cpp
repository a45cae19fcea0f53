/*
 * Forwards the core layer's registration and reset to the binding, AppConst and Settings.
 */
#include "core/register_core.h"

#include "core/app_const.h"
#include "core/lua_core.h"
#include "core/settings.h"

namespace reef {

void RegisterCore() {
    RegisterCoreBindings();
}

void ResetCore() {
    AppConst::ResetToDefaults();
    Settings::Clear();
}

}  // namespace reef
