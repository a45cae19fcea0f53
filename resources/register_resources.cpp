/*
 * Runs the layer's registrations in one call: both managers, their script bindings and the panel
 * template loader; the reset has nothing to undo.
 */
#include "resources/register_resources.h"

#include "resources/lua_resources.h"
#include "resources/lua_sound.h"
#include "resources/panel_template_loader.h"
#include "resources/resource_manager.h"
#include "resources/sound_manager.h"

namespace reef {

void RegisterResources() {
    RegisterResourceManager();
    RegisterResourcesBindings();
    RegisterSoundManager();
    RegisterSoundBindings();
    InstallPanelTemplateLoader();
}

void ResetResources() {}

}  // namespace reef
