#pragma once
#include "startup/facade.h"

namespace reef {

// The application's facade: a lazily created singleton that registers the start-up command
// under "StartUp" when it is constructed.
class AppFacade : public Facade {
public:
    static AppFacade& Instance();

    // Sends "StartUp", then removes its command: a second call sends a message nobody handles.
    void StartUp();

    // Drops the singleton, the controller's commands and subscriptions and the manager
    // dictionary (tests).
    static void ResetForTests();

private:
    AppFacade();
};

}  // namespace reef
