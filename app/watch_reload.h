#pragma once
#include "app/script_watch.h"
#include "engine/core/object.h"

namespace reef {

class GameObject;
class LuaManager;

// --watch: the script folders of the started scripts, reloaded on a change. An error in the
// new scripts keeps the old ones running and is shown as a line across the top of the window.
class WatchReload {
public:
    // Once per frame after the scripts' Main ran.
    void Step();

private:
    void Begin(LuaManager& mgr);
    // The error as a line across the top of the window; "" removes it.
    void ShowError(const std::string& why);

    ScriptWatch watch_;
    bool watching_ = false;
    Ref<GameObject> line_;
};

}  // namespace reef
