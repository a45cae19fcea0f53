-- The hall screen: the template "Prefabs/HallPanel" (a canvas with a title, a start button, a
-- share button, a bonus button and a volume slider whose "Fill" image shows the value; "Prefabs/HallExtras" adds
-- a fish catalogue in a recycling grid, a paged view of tips and a reel that a swipe spins)
-- carries a LuaBehaviour naming this module, so the host calls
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
    -- The catalogue, the tips and the reel ("Prefabs/HallExtras"), where the host has them.
    if ScrollView and PageView and LoopList then
        local x = Resources.Instantiate("Prefabs/HallExtras", obj).transform
        this.catalogue = x:Find("Catalogue"):GetComponent(ScrollView)
        this.pages = x:Find("Pages"):GetComponent(PageView)
        this.pageLabel = x:Find("PageLabel"):GetComponent(Text)
        this.reelWindow = x:Find("Reel").gameObject
        this.reel = x:Find("Reel/Items"):GetComponent(LoopList)
        this.reelLabel = x:Find("ReelLabel"):GetComponent(Text)
    end
end

-- The catalogue: many entries in a recycling grid, each cell filled when it is shown.
local FISH_KINDS = {"Clownfish", "Goldfish", "Pufferfish", "Angelfish", "Lionfish", "Tuna"}
local REEL_NAMES = {[0] = "Clownfish", "Goldfish", "Pufferfish", "Angelfish", "Lionfish", "Tuna"}
HallPanel.CATALOGUE_SIZE = 600

local function tint(index)
    local k = (index * 47) % 360 / 60
    local x = 1 - math.abs(k % 2 - 1)
    local r, g, b = 1, x, 0
    if k >= 5 then r, g, b = 1, 0, x elseif k >= 4 then r, g, b = x, 0, 1
    elseif k >= 3 then r, g, b = 0, x, 1 elseif k >= 2 then r, g, b = 0, 1, x
    elseif k >= 1 then r, g, b = x, 1, 0 end
    return Color.New(0.55 + 0.45 * r, 0.55 + 0.45 * g, 0.55 + 0.45 * b, 1)
end

function HallPanel.FillCell(cell, index)
    local t = cell.transform
    t:Find("Label"):GetComponent(Text).text =
        string.format("%03d %s", index, FISH_KINDS[(index - 1) % #FISH_KINDS + 1])
    t:Find("Fish"):GetComponent(Image).color = tint(index)
    this.lastFilled = index
end

function HallPanel.OnPageChanged(page)
    this.page = page
    this.pageLabel.text = string.format("Tip %d / 3", page + 1)
    log("HallPanel: page {0}", page)
end

-- A swipe on the reel spins it; it stops on the next fish of the draw.
function HallPanel.OnReelSwiped()
    if this.reel.brun then return end
    this.spins = (this.spins or 0) + 1
    local id = (this.spins * 4) % 6
    this.reelLabel.text = "..."
    this.reel:Run(id, function()
        this.lucky = id
        this.reelLabel.text = "Lucky fish: " .. REEL_NAMES[id]
        log("HallPanel: the reel stopped on {0}", id)
    end, 1.0)
end

function HallPanel.Start()
    this.behaviour:AddClick(this.startButton, HallPanel.OnStartClick)
    this.behaviour:AddClick(this.shareButton, HallPanel.OnShareClick)
    this.behaviour:AddClick(this.bonusButton, HallPanel.OnBonusClick)
    this.behaviour:AddSliderListener(this.volumeSlider, HallPanel.OnVolumeChanged)
    require("Sound").Play("hall_music", 0, true, false)
    HallPanel.OnVolumeChanged(this.volumeSlider)
    if this.catalogue then
        this.catalogue.SetElement = HallPanel.FillCell
        this.catalogue.OnStartDrag = function()
            this.catalogueDragged = true
            log("HallPanel: catalogue dragged")
        end
        this.catalogue.Total = HallPanel.CATALOGUE_SIZE
        this.catalogue:Initialize()
    end
    if this.pages then
        this.pages.OnPageChanged = HallPanel.OnPageChanged
        HallPanel.OnPageChanged(0)
    end
    if this.reel then
        this.behaviour:AddEndDrag(this.reelWindow, HallPanel.OnReelSwiped)
        this.reelLabel.text = "Swipe the reel 滑动转盘"
    end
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
    this.catalogue, this.pages, this.pageLabel, this.reel = nil, nil, nil, nil
    this.reelWindow, this.reelLabel = nil, nil
end

return HallPanel
