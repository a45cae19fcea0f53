-- The bonus reef: an optional module. Its packages ("bonus_reef.zip", module bit 1) stay on the
-- update server until the hall's bonus button asks for them; the loading scene fetches and
-- installs them, then opens the scene "BonusReef", which shows the module's picture and message
-- ("reef.png" and "message.txt" of its bundle "bonus_reef").
require "LoadingCtrl"
BonusReef = BonusReef or {}
local this = BonusReef

BonusReef.module = 1
BonusReef.sceneIndex = 2 -- "Scenes/BonusReef" in scenes.json

function BonusReef.Open()
    LoadingCtrl.Open(BonusReef.sceneIndex, BonusReef.module)
end

function BonusReef.Awake(obj)
    local t = obj.transform
    this.gameObject = obj
    this.behaviour = obj:GetComponent(LuaBehaviour)
    this.picture = t:Find("Picture"):GetComponent(RawImage)
    this.message = t:Find("Message"):GetComponent(Text)
    this.backButton = t:Find("BackButton").gameObject
end

function BonusReef.Start()
    this.behaviour:AddClick(this.backButton, BonusReef.OnBackClick)
    -- Bundles are read only in update mode (the development layout has none).
    local rm = AppConst.UpdateMode and LuaHelper.GetResourceManager()
    local text = rm and rm:LoadText("bonus/reef", "message.txt")
    this.message.text = text and text.text or "The bonus reef is not installed."
    local picture = text and rm:LoadTexture("bonus/reef", "reef.png")
    if picture then this.picture.texture = picture end
    this.picture.enabled = picture ~= nil
    LOG.Log("BonusReef: open{0}; {1}", picture and " with its picture" or "", this.message.text)
end

function BonusReef.OnBackClick()
    LoadingCtrl.LoadSceneSoon("Hall")
end

function BonusReef.OnDestroy()
    this.gameObject, this.behaviour, this.picture, this.message = nil, nil, nil, nil
    this.backButton = nil
end

return BonusReef
