#include "startup/main.h"

#include "engine/game_object.h"
#include "startup/app_facade.h"

namespace reef {

// The start scene carries Main next to AppMain, whose configuration routine ensures the
// "GameManager" object a few frames later; the framework starts as soon as that object exists.
void Main::Start() {
    if (GameObject::Find("GameManager")) {
        AppFacade::Instance().StartUp();
        return;
    }
    StartCoroutine([]() -> Routine {
        co_await WaitUntil([] { return GameObject::Find("GameManager") != nullptr; });
        AppFacade::Instance().StartUp();
    }());
}

}  // namespace reef
