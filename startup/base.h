#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace reef {

class AppFacade;
class ObjectPoolManager;
class TimerManager;
class View;

// Common base of managers and views: the facade and cached manager lookups. A cached manager
// that has been destroyed is looked up again. The managers that live in upper layers are
// returned as Component*; their layers cast to their own types.
class Base : public Component {
public:
    // The facade singleton (read each time rather than cached, so a test reset is seen).
    AppFacade& facade() const;

    // The manager registered under `name`, cached after the first successful lookup; null while
    // there is none.
    Component* GetCachedManager(const std::string& name);

    Component* LuaManager();             // "LuaManager"
    Component* NetManager();             // "NetworkManager"
    Component* SoundManager();           // "SoundManager"
    reef::TimerManager* TimerManager();  // "TimeManager"
    ObjectPoolManager* PoolManager();    // "ObjectPoolManager"
    Component* ResourceManager();        // "ResourceManager"

    // Subscribe / unsubscribe a view to message names (forwarded to the controller).
    void RegisterMessage(View* view, const std::vector<std::string>& messages);
    void RemoveMessage(View* view, const std::vector<std::string>& messages);

private:
    std::unordered_map<std::string, Ref<Component>> managers_;
};

}  // namespace reef
