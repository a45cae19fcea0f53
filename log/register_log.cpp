#include "log/register_log.h"

#include "engine/core/component_registry.h"
#include "log/assert_dialog.h"
#include "log/debug_tools.h"
#include "log/gm_easter_egg.h"
#include "log/log.h"
#include "log/lua_log.h"

namespace reef {

void RegisterLog() {
    RegisterLogBindings();
    // Component types are registered on the first call only; the bindings and the dialog are set
    // up on each call.
    static bool components = false;
    if (!components) {
        components = true;
        ComponentRegistry::Register<AssertDialog>("AssertDialog");
        ComponentRegistry::Register<DebugTools>("DebugTools");
        ComponentRegistry::Register<GMEasterEgg>("GMEasterEgg");
    }
    AssertDialog::Install();
}

void ResetLog() {
    LOG::ResetForTests();
    LOG::SetFlags(false, false);
    AssertDialog::ResetForTests();
    DebugTools::m_fps = 0;
    DebugTools::isShowTools = false;
}

}  // namespace reef
