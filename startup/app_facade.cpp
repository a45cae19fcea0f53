/*
 * Creates the application facade on first use and runs start-up once: the constructor registers
 * the command, and StartUp sends its message and then removes it.
 */
#include "startup/app_facade.h"

#include <memory>
#include <mutex>

#include "startup/noti_const.h"
#include "startup/start_up_command.h"

namespace reef {

namespace {
std::mutex g_instanceLock;
std::unique_ptr<AppFacade> g_instance;
}  // namespace

AppFacade::AppFacade() {
    RegisterCommand<StartUpCommand>(NotiConst::START_UP);
}

AppFacade& AppFacade::Instance() {
    std::lock_guard lock(g_instanceLock);
    // The constructor is private, so std::make_unique could not call it.
    if (!g_instance) g_instance.reset(new AppFacade());
    return *g_instance;
}

void AppFacade::StartUp() {
    SendMessageCommand(NotiConst::START_UP);
    RemoveCommand(NotiConst::START_UP);
}

void AppFacade::ResetForTests() {
    {
        std::lock_guard lock(g_instanceLock);
        g_instance.reset();
    }
    // Commands live in the controller, not in the facade, so they must be cleared separately.
    Controller::Instance().ResetForTests();
    Facade::ResetManagers();
}

}  // namespace reef
