#include "update/lua_update.h"

#include "binding/bindings.h"
#include "binding/class.h"
#include "update/thread_manager.h"

namespace reef {

void BindUpdate(lua_State* L) {
    lua::Class<ThreadManager>(L, "ThreadManager")
        .Static("Init", &ThreadManager::Init)
        .StaticProperty("MaxWorkerThreads", [] { return ThreadManager::MaxWorkerThreads; })
        .StaticProperty("MaxCompletionPortThreads",
                        [] { return ThreadManager::MaxCompletionPortThreads; })
        .StaticProperty("Max", [] { return ThreadManager::Max; })
        .StaticProperty("Min", [] { return ThreadManager::Min; });
}

void RegisterUpdateBindings() {
    lua::Bindings::Add("update", &BindUpdate);
}

}  // namespace reef
