/*
 * Runs the start-up sequence: the optional network hook first, then each factory in kManagerOrder,
 * so the hook's work is done before the first manager's Awake runs.
 */
#include "startup/start_up_command.h"

#include <string>

#include "log/log.h"
#include "startup/app_facade.h"
#include "startup/manager_factories.h"

namespace reef {

void StartUpCommand::Execute(const Message& /*message*/) {
    Facade& facade = AppFacade::Instance();
    if (RegisterNetworkCommand) RegisterNetworkCommand(facade);
    for (const char* name : kManagerOrder) {
        if (auto add = ManagerFactories::Get(name)) {
            add(facade);
        } else {
            LOG::Log(std::string("StartUpCommand: ") + name + " not built in, skipped");
        }
    }
}

}  // namespace reef
