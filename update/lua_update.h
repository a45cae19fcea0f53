#pragma once
// Script exposure of the worker-pool front:
//   ThreadManager.Init(), ThreadManager.MaxWorkerThreads, ThreadManager.MaxCompletionPortThreads
//   (read-only, as Init read them), ThreadManager.Max, ThreadManager.Min.
// QueueUserWorkItem is not exposed: its work runs on a worker thread, and script code runs on
// the main thread only.
#include "binding/lua_api.h"

namespace reef {

void BindUpdate(lua_State* L);
// Adds BindUpdate to lua::Bindings as "update".
void RegisterUpdateBindings();

}  // namespace reef
