-- The game's application events, called by the host's Main component:
--   Game.CheckApplicationQuit()      every frame the back key is held: an open fish pond takes
--                                    the press and closes; otherwise the game quits
--   Game.OnApplicationPause(paused)  the application goes to / comes back from the background
--   Game.OnApplicationFocus(focused) the application loses / gets the input focus
Game = Game or {}

Game.started = false
Game.paused = false
Game.focused = true
Game.quitting = false

local function log(text, ...)
    if LOG then LOG.Log(text, ...) else print(text, ...) end
end

function Game.CheckApplicationQuit()
    if Game.quitting then return end
    -- The frames after the one a screen took the press are still that press.
    local pressed = not Input or Input.GetKeyDown("Escape")
    if Game.backTaken and not pressed then return end
    Game.backTaken = false
    if FishPond and FishPond.OnBack() then
        Game.backTaken = true
        return
    end
    Game.quitting = true
    log("Game: back key, quitting")
    if Application and Application.Quit then Application.Quit() end
end

function Game.OnApplicationPause(paused)
    Game.paused = paused and true or false
    log("Game: paused {0}", Game.paused)
end

function Game.OnApplicationFocus(focused)
    Game.focused = focused and true or false
    log("Game: focused {0}", Game.focused)
end

return Game
