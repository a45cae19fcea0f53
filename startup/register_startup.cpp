/*
 * Gathers the layer's separate registrations into one call and its process-wide state into one
 * reset.
 */
#include "startup/register_startup.h"

#include "startup/abonormal.h"
#include "startup/app_facade.h"
#include "startup/builtin_templates.h"
#include "startup/loading_stage.h"
#include "startup/lua_loading.h"
#include "startup/lua_startup.h"
#include "startup/main_thread_dispatcher.h"
#include "startup/manager_factories.h"
#include "startup/panel_template.h"
#include "startup/register_managers.h"

namespace reef {

void RegisterStartup() {
    RegisterStartupComponents();
    RegisterStartupManagers();
    RegisterStartupBindings();
    RegisterLoadingBindings();
    RegisterStartupCanvas();
}

// This also drops the definitions made by RegisterStartupManagers, so RegisterStartup has to run
// again before the next start-up command, or that command skips those managers.
void ResetStartup() {
    AppFacade::ResetForTests();
    MainThreadDispatcher::Clear();
    ManagerFactories::Clear();
    LoadingStage::ResetForTests();
    Abonormal::ResetForTests();
}

}  // namespace reef
