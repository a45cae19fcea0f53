-- The hot-resource driver as scripts see it.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("download", {
    {class = "Download.HotResDownloader", new = function() return Download.HotResDownloader.Get() end,
        {"Get", "static", {}},
        {"SetDownloadFiles", "method"},
        {"SetConcurrentCount", "method", {2}},
        {"Stop", "method", {}},
        {"StartWithCB", "method"},
        {"StartWithCor", "method"},
        {"IsDone", "roproperty"},
        {"AllSize", "roproperty", eq = 0},
        {"CurrentSize", "roproperty", eq = 0},
        {"IsSuccess", "roproperty", eq = false},
    },
})
