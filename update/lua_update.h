#pragma once
// Script exposure of the worker-pool front:
//   ThreadManager.Init(), ThreadManager.MaxWorkerThreads, ThreadManager.MaxCompletionPortThreads
//   (read-only, as Init read them), ThreadManager.Max, ThreadManager.Min.
//   ThreadManager.QueueUserWorkItem(callback, state) raises an error saying why it cannot be
//   done: its work would run on a worker thread, and script code runs on the main thread only.
#include "lua/lua_api.h"

namespace reef {

void BindUpdate(lua_State* L);
// Adds BindUpdate to lua::Bindings as "update".
void RegisterUpdateBindings();

}  // namespace reef
