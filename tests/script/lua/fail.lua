-- Fails after one frame; reef script reports the error with its traceback and exits 1.
local function check(value, what)
    if not value then error(what .. " is missing") end
end

coroutine.yield()
check(Game.noSuchThing, "Game.noSuchThing")
