#include "update/lua_update.h"

#include "install/thread_manager.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

namespace {
// No C++ object lives in this frame: luaL_error does not return.
int RefuseWorkItem(lua_State* L) {
    return luaL_error(L,
                      "ThreadManager.QueueUserWorkItem: script functions cannot run on a worker "
                      "thread; the scripts run on the main thread only (do the work in a "
                      "coroutine, or in host code that reports back to the main thread)");
}
}  // namespace

void BindUpdate(lua_State* L) {
    // The getters read the statics at each access, so a script that calls Init first sees the
    // values left by it.
    lua::Class<ThreadManager>(L, "ThreadManager")
        .Static("Init", &ThreadManager::Init)
        .StaticProperty("MaxWorkerThreads", [] { return ThreadManager::MaxWorkerThreads; })
        .StaticProperty("MaxCompletionPortThreads",
                        [] { return ThreadManager::MaxCompletionPortThreads; })
        .StaticProperty("Max", [] { return ThreadManager::Max; })
        .StaticProperty("Min", [] { return ThreadManager::Min; })
        .Raw("QueueUserWorkItem", &RefuseWorkItem);
}

void RegisterUpdateBindings() {
    lua::Bindings::Add("update", &BindUpdate);
}

}  // namespace reef
