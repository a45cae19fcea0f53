#pragma once
// Script exposure of the start-up layer.
//   AppFacade.Instance (a Facade): SendMessageCommand(name[, body]), HasCommand(name),
//     RemoveCommand(name), RemoveMultiCommand({names}), GetManager(name) -> the manager bound
//     as its own class (nil when absent), AddManager(name, component), RemoveManager(name);
//     Facade.GameManagerObject(). Commands are registered from C++ only.
//   ManagerName.Lua ... ManagerName.Resource and NotiConst.START_UP ... UPDATE_PROGRESS: the
//     name strings.
//   Message.New(name[, body[, type]]): Name (read-only), Body, Type, ToString(). A body from a
//     script is kept as a string, number (double), boolean or, for anything else, the Lua value
//     itself; a body read by a script is nil for host values other than those.
//   Manager, View, AppView: classes for the host's managers and views.
//   TimerInfo.New(className, target): target is a table whose TimerUpdate function is called
//     as target:TimerUpdate() once per timer interval; tick, stop, delete (read and write),
//     className, target. The entry holds the table until it has been added to a timer manager
//     and removed from it again (the reference is released at the next frame); an entry
//     removed that way cannot be added again.
//   TimerManager: interval, timerRunning, objects, StartTimer, StopTimer, AddTimerEvent,
//     RemoveTimerEvent, StopTimerEvent, ResumeTimerEvent, Run.
//   ObjectPoolManager: CreatePool(name, initSize, maxSize, template) and GetPool(name) ->
//     SceneObjectPool or nil, Get(name), Release(name, go), PoolRootObject(). A SceneObjectPool
//     (poolName, poolSize, maxSize, poolRoot, poolObjectTemplate, NextAvailableObject,
//     ReturnObjectToPool, Clear) raises a Lua error once its pool was replaced or its manager
//     destroyed.
//   AppMain.Instance, AppMain.InitConfig(text), AppMain.ReplaceConfig(); app.objNames,
//     app:CheckInit(), app.configDone.
//   MainThreadDispatcher.Enqueue(fn): fn runs on the main thread at the queue's next pass (a
//     script error is logged there); MainThreadDispatcher.pendingCount().
#include "lua/lua_api.h"

namespace reef {

void BindStartup(lua_State* L);
// Adds BindStartup to lua::Bindings as "startup".
void RegisterStartupBindings();

}  // namespace reef
