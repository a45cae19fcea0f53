/*
 * Gives `PanelTemplate` a loader that fetches start-up panels from resource bundles; the manager
 * is looked up on each call, so it need not exist when the loader is installed.
 */
#include "resources/panel_template_loader.h"

#include "core/app_const.h"
#include "engine/assets/template_asset.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/panel_template.h"

namespace reef {

void InstallPanelTemplateLoader() {
    PanelTemplate::loader = [](const std::string& path, const std::string& name,
                               GameObject* parent) -> GameObject* {
        if (!AppConst::UpdateMode) return nullptr;
        auto* rm = AppFacade::Instance().GetManager<ResourceManager>("ResourceManager");
        if (!rm) return nullptr;
        // With false the bundle name comes from the path alone.
        const auto tmpl = rm->LoadTemplate(path, name, false);
        return tmpl ? tmpl->Instantiate(parent) : nullptr;
    };
}

}  // namespace reef
