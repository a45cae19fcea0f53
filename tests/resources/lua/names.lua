-- The resource bundle manager as scripts see it (Util's asset helpers are with the script host).
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("resources", {
    {class = "ResourceManager", new = function() return LuaHelper.GetResourceManager() end,
        {"manifest", "property"},
        {"manifestBundle", "property"},
        {"bundles", "property"},
        {"residentBundleNames", "property"},
        {"InitStartUp", "method"},
        {"UpdateMainifest", "method"},
        {"Initialize", "method", {}},
        {"LoadBundle", "method"},
        {"GetBundle", "method", {"names-no-such-bundle"}},
        {"LoadAsset", "method"},
        {"LoadTemplate", "method"},
        {"LoadSprite", "method"},
        {"LoadTexture", "method"},
        {"LoadAudioClip", "method"},
        {"LoadMaterial", "method"},
        {"LoadVideoClip", "method"},
        {"LoadText", "method"},
        {"UnLoad", "method", {"names-no-such-bundle"}},
        {"ForceUnLoad", "method", {"names-no-such-bundle"}},
        {"Clear", "method"},
        {"ForceClear", "method"},
        {"AddResidentBundleName", "method", {"names-resident"}},
        {"RemoveResidetBundleName", "method", {"names-resident"}},
    },
})
