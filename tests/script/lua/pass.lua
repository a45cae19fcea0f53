-- Runs after the sample game's Main: its modules are loaded and the host classes are bound.
assert(Game and Game.started, "the scripts' Main has not run")
assert(LuaHelper.GetLuaManager() ~= nil, "no LuaManager")
assert(not AppConst.UpdateCheck, "reef script turns the update check off")

Util.CallMethod("Game", "OnApplicationFocus", false)
assert(Game.focused == false, "Util.CallMethod did not reach Game.OnApplicationFocus")
Util.CallMethod("Game", "OnApplicationFocus", true)
assert(Game.focused == true)
