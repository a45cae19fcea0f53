/*
 * Makes the start-up components and two scene-object templates known by name, so that templates
 * can refer to the types and AppMain::CheckInit can instantiate the objects. It has to run before
 * either happens.
 */
#include "startup/builtin_templates.h"

#include "engine/assets/templates.h"
#include "engine/controls/controls_registry.h"
#include "engine/core/component_registry.h"
#include "engine/ui/ui_registry.h"
#include "startup/app_main.h"
#include "startup/dont_destroy_object.h"
#include "startup/main_thread_dispatcher.h"

namespace reef {

namespace {
// The object that hosts the managers; it survives scene changes.
constexpr const char* kGameManager = R"json({
  "name": "GameManager",
  "components": [ { "type": "DontDestroyObject" } ]
})json";

// The user-interface input event system.
constexpr const char* kEventSystem = R"json({
  "name": "EventSystem",
  "components": [ { "type": "DontDestroyObject" }, { "type": "EventSystem" } ]
})json";
}  // namespace

void RegisterStartupComponents() {
    // Set before the work starts, so a repeated or nested call returns at once and nothing is
    // registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterUiComponents();
    RegisterControlComponents();
    ComponentRegistry::Register<AppMain>("AppMain").Field("objNames", &AppMain::objNames);
    ComponentRegistry::Register<MainThreadDispatcher>("MainThreadDispatcher");
    ComponentRegistry::Register<DontDestroyObject>("DontDestroyObject");
    // Each key is "Prefabs/" plus a default entry of objNames, the same path that CheckInit puts
    // together.
    Resources::AddBuiltin("Prefabs/GameManager", kGameManager);
    Resources::AddBuiltin("Prefabs/EventSystem", kEventSystem);
}

}  // namespace reef
