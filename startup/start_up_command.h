#pragma once
#include <array>
#include <functional>

#include "startup/command.h"
#include "startup/manager_name.h"

namespace reef {

class Facade;

// Run once for "StartUp": registers the network command, then adds the managers in their fixed
// order. A manager whose layer has not defined a factory (ManagerFactories) is skipped.
class StartUpCommand : public ICommand {
public:
    // The order in which the managers are added. Adding a manager runs its Awake at once, so a
    // manager's Awake sees only the managers before it, while every Start sees all of them.
    static constexpr std::array<const char*, 7> kManagerOrder{
        ManagerName::Lua,  ManagerName::Sound,      ManagerName::Timer,   ManagerName::Network,
        ManagerName::Game, ManagerName::ObjectPool, ManagerName::Resource};

    // Registers the "DispatchMessage" command (the network layer's SocketCommand); set by the
    // network layer at program start. Empty: no network command is registered.
    static inline std::function<void(Facade&)> RegisterNetworkCommand;

    void Execute(const Message& message) override;
};

}  // namespace reef
