/*
 * Plugs the network layer into the start-up tables and returns its process-wide settings to fixed
 * starting values; the lambdas stored here run later, when the start-up code calls them.
 */
#include "net/register_net.h"

#include "engine/core/component_registry.h"
#include "net/lua_net.h"
#include "net/net_script_hooks.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/socket_command.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"
#include "startup/noti_const.h"
#include "startup/start_up_command.h"

namespace reef {

void RegisterNet() {
    ComponentRegistry::Register<NetworkManager>("NetworkManager");
    ManagerFactories::Define(ManagerName::Network, [](Facade& f) -> Component* {
        return f.AddManager<NetworkManager>(ManagerName::Network);
    });
    StartUpCommand::RegisterNetworkCommand = [](Facade& f) {
        f.RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);
    };
    RegisterNetBindings();
}

// The component and manager factory registrations stay in place.
void ResetNet() {
    StartUpCommand::RegisterNetworkCommand = nullptr;
    NetScriptHooks::onSocket = nullptr;
    NetScriptHooks::unload = nullptr;
    // Without an argument this empties the whole queue, and dropping the result discards the
    // events undelivered.
    NetworkManager::TakeEvents();
    NetworkManager::SetQueueLimits({});
    NetworkManager::frameBudget = {};
    NetworkManager::ResetQueuePeak();
    NetworkClient::MAX_READ = 8192;
}

}  // namespace reef
