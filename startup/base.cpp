/*
 * Gives managers and views access to the facade, to other managers by name and to message
 * subscription. Lookups go through GetCachedManager, which asks the facade only when this object's
 * own cache has no live entry.
 */
#include "startup/base.h"

#include "startup/app_facade.h"
#include "startup/controller.h"
#include "startup/manager_name.h"
#include "startup/object_pool_manager.h"
#include "startup/timer_manager.h"

namespace reef {

AppFacade& Base::facade() const {
    return AppFacade::Instance();
}

Component* Base::GetCachedManager(const std::string& name) {
    Ref<Component>& slot = managers_[name];
    // An empty slot means never found or since destroyed. A failed lookup leaves it empty, so the
    // next call tries again and managers may be registered late.
    if (!slot) slot = Ref<Component>(facade().GetManager<Component>(name));
    return slot.get();
}

Component* Base::LuaManager() {
    return GetCachedManager(ManagerName::Lua);
}
Component* Base::NetManager() {
    return GetCachedManager(ManagerName::Network);
}
Component* Base::SoundManager() {
    return GetCachedManager(ManagerName::Sound);
}
reef::TimerManager* Base::TimerManager() {
    // Gives null when the component registered under this name has another type, so callers must
    // check the result.
    return dynamic_cast<reef::TimerManager*>(GetCachedManager(ManagerName::Timer));
}
ObjectPoolManager* Base::PoolManager() {
    return dynamic_cast<ObjectPoolManager*>(GetCachedManager(ManagerName::ObjectPool));
}
Component* Base::ResourceManager() {
    return GetCachedManager(ManagerName::Resource);
}

void Base::RegisterMessage(View* view, const std::vector<std::string>& messages) {
    Controller::Instance().RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(View* view, const std::vector<std::string>& messages) {
    Controller::Instance().RemoveViewCommand(view, messages);
}

}  // namespace reef
