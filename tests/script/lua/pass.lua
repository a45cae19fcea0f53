-- Runs after the sample game's Main: its modules are loaded and the host classes are bound.
assert(Game and Game.started, "the scripts' Main has not run")
assert(LuaHelper.GetLuaManager() ~= nil, "no LuaManager")
assert(not AppConst.UpdateCheck, "reef script turns the update check off")
-- The sample game has no scene list: the host's own start scene is named "main".
assert(Util.SceneName() == "main", "Util.SceneName() is '" .. Util.SceneName() .. "'")

Util.CallMethod("Game", "OnApplicationFocus", false)
assert(Game.focused == false, "Util.CallMethod did not reach Game.OnApplicationFocus")
Util.CallMethod("Game", "OnApplicationFocus", true)
assert(Game.focused == true)
