-- The scene "Hall" (Resources/Scenes/Hall.json), the way back from other scenes: the sea and
-- the hall screen as Main() opens them at the start.
HallScene = HallScene or {}

function HallScene.Awake(obj) end

function HallScene.Start()
    LOG.Log("HallScene: back in the hall")
    Resources.Instantiate("Prefabs/StartCanvas")
    require("HallPanel").Open()
end

return HallScene
