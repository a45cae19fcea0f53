-- The sample game's entry. The host runs this file once the scripts start, then calls Main();
-- OnLevelWasLoaded(level) is called after every scene load, Update(dt) every frame.
require "Game"
require "Network"
require "BridgeSDK"

local function log(text, ...)
    if LOG then LOG.Log(text, ...) else print(text, ...) end
end

function Main()
    log("Main: the sample game's scripts are running")
    Game.started = true
    Resources.Instantiate("Prefabs/StartCanvas")  -- the sea behind the hall
    require("HallPanel").Open()
    Network.Connect()
end

function Update(dt)
    if FishPond then FishPond.Update(dt) end
end

function OnLevelWasLoaded(level)
    log("OnLevelWasLoaded: scene {0}", level)
end
