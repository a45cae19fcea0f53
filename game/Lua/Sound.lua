-- The sample's sounds: clips of the sound bundle "arts_sound" (packed from game/assets/arts/sound,
-- made by game/art/make_sounds.py), played through the "SoundManager". Channel 0 is the music.
Sound = Sound or {}
local this = Sound

-- The sound manager, or nil in a host without one.
local function manager()
    local helper = rawget(_G, "LuaHelper")
    return helper and helper.GetSoundManager()
end

-- The clip named `name`, or nil when the bundle or the clip is missing.
function Sound.Clip(name)
    this.clips = this.clips or {}
    if this.clips[name] then return this.clips[name] end
    if not this.bundle then
        local loader = rawget(_G, "GameManager")
        if not loader then return nil end
        this.bundle = loader.LoadFromFile(Util.GetStreamingAssetUrl() .. "arts_sound")
        if not this.bundle then return nil end
    end
    local clip = Util.LoadAudioClipAsset(this.bundle, name)
    this.clips[name] = clip
    return clip
end

function Sound.Play(name, channel, loop, wait)
    local sm = manager()
    local clip = sm and Sound.Clip(name)
    if clip then sm:PlayAudio(clip, channel, loop, wait) end
end

-- The music's volume, 0 to 1.
function Sound.SetMusicVolume(value)
    local sm = manager()
    if sm then sm:SetAudioValue("BgmVal", value) end
end

return Sound
