-- The boot manager as scripts see it: its operations, the scripts' own flag and the bundle
-- loaders that skip the 8-byte header.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

local bundle = Util.GetStreamingAssetUrl() .. "arts_pathbin"

names.check("boot", {
    {class = "GameManager", new = function() return LuaHelper.GetGameManager() end,
        {"initialize", "static property", eq = true},
        {"isUpdateModulChange", "static rwproperty"},
        {"ExtractFile", "method"},
        {"RequestUpdateUrl", "method"},
        {"RequestStopServerState", "method"},
        {"OnInitialize", "method"},
        {"QuitGame", "method"},

        {"LoadFromFile", "static", {bundle}},
        {"LoadAndDecode", "static", {bundle}},
        {"GetBuffKeyLen", "static", {}, eq = 8},
    },
})
