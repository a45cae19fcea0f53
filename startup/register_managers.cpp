/*
 * Makes this layer's components known by type name and defines how the facade adds its two
 * managers, which are created only when those factories run.
 */
#include "startup/register_managers.h"

#include "engine/core/component_registry.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"
#include "startup/object_pool_manager.h"
#include "startup/timer_manager.h"
#include "startup/view.h"

namespace reef {

void RegisterStartupManagers() {
    ComponentRegistry::Register<TimerManager>("TimerManager");
    ComponentRegistry::Register<ObjectPoolManager>("ObjectPoolManager");
    ComponentRegistry::Register<AppView>("AppView");

    // The facade name is "TimeManager", while the component type registered above is
    // "TimerManager"; the two are not interchangeable.
    ManagerFactories::Define(ManagerName::Timer, [](Facade& f) -> Component* {
        return f.AddManager<TimerManager>(ManagerName::Timer);
    });
    ManagerFactories::Define(ManagerName::ObjectPool, [](Facade& f) -> Component* {
        return f.AddManager<ObjectPoolManager>(ManagerName::ObjectPool);
    });
}

}  // namespace reef
