-- The hall screen: the template "Prefabs/HallPanel" (a canvas with a title, a start button, a
-- share button, a bonus button and a volume slider whose "Fill" image shows the value) carries a LuaBehaviour naming this module, so the host calls
-- HallPanel.Awake(obj), HallPanel.Start() and HallPanel.OnDestroy() for it; the controls are
-- bound here with AddClick and AddSliderListener. Start opens the fish pond (FishPond.lua). The
-- hall starts its music (Sound.lua), at the slider's volume.
HallPanel = HallPanel or {}
local this = HallPanel

local function log(text, ...)
    if LOG then return LOG.Log(text, ...) end
    local args = {...}
    print((text:gsub("{(%d+)}", function(i) return tostring(args[tonumber(i) + 1]) end)))
end

-- Builds the screen unless it is open; returns its object.
function HallPanel.Open()
    if not IsNull(this.gameObject) then return this.gameObject end
    return Resources.Instantiate("Prefabs/HallPanel")
end

function HallPanel.Close()
    if not IsNull(this.gameObject) then GameObject.Destroy(this.gameObject) end
end

function HallPanel.Awake(obj)
    local t = obj.transform
    this.gameObject = obj
    this.behaviour = obj:GetComponent(LuaBehaviour)
    this.title = t:Find("Title"):GetComponent(Text)
    this.startButton = t:Find("StartButton").gameObject
    this.shareButton = t:Find("ShareButton").gameObject
    this.bonusButton = t:Find("BonusButton").gameObject
    this.volumeSlider = t:Find("VolumeSlider").gameObject
    this.volumeLabel = t:Find("VolumeLabel"):GetComponent(Text)
    local fill = t:Find("VolumeSlider/Fill")
    this.volumeFill = fill and fill:GetComponent(Image)
    this.starts = 0
end

function HallPanel.Start()
    this.behaviour:AddClick(this.startButton, HallPanel.OnStartClick)
    this.behaviour:AddClick(this.shareButton, HallPanel.OnShareClick)
    this.behaviour:AddClick(this.bonusButton, HallPanel.OnBonusClick)
    this.behaviour:AddSliderListener(this.volumeSlider, HallPanel.OnVolumeChanged)
    require("Sound").Play("hall_music", 0, true, false)
    HallPanel.OnVolumeChanged(this.volumeSlider)
    log("HallPanel: open")
end

function HallPanel.OnStartClick(go)
    this.starts = this.starts + 1
    this.title.text = "Good luck! (" .. this.starts .. ")"
    log("HallPanel: {0} pressed", go.name)
    require("FishPond").Open()
end

-- The picture of the hall goes to the phone's share sheet (BridgeSDK.lua).
function HallPanel.OnShareClick(go)
    log("HallPanel: {0} pressed", go.name)
    require("BridgeSDK").ShareScreen(this.gameObject)
end

-- The bonus reef is an optional module, fetched on the loading scene (BonusReef.lua).
function HallPanel.OnBonusClick(go)
    log("HallPanel: {0} pressed", go.name)
    require("BonusReef").Open()
end

-- The slider's value is read from the control: the listener is not given it.
function HallPanel.OnVolumeChanged(slider)
    this.volume = slider:GetComponent(Slider).value
    this.volumeLabel.text = string.format("Volume %d%%", math.floor(this.volume * 100 + 0.5))
    if this.volumeFill then this.volumeFill.fillAmount = this.volume end
    require("Sound").SetMusicVolume(this.volume)
end

-- For controls bound to the component's OnClick on a template.
function HallPanel.OnClick()
    log("HallPanel: OnClick")
end

function HallPanel.OnDestroy()
    log("HallPanel: closed after {0} starts", this.starts)
    this.gameObject, this.behaviour, this.title = nil, nil, nil
    this.startButton, this.volumeSlider, this.volumeLabel, this.volumeFill = nil, nil, nil, nil
    this.shareButton, this.bonusButton = nil, nil
end

return HallPanel
