-- The module downloads as scripts see them.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("modules", {
    {class = "FileFetchComp",
        new = function() return FileFetchComp.GetComp(GameObject.New("names-fetch")) end,
        {"GetComp", "static"},
        {"DownloadFile", "static"},
        {"DownloadFiles", "static"},
        {"MoveStreamingAssetsFiles", "static"},
        {"MoveFiles", "static"},
        {"FirstMoveFiles", "static"},
        {"DownloadFileCor", "method"},
        {"DownloadFilesCor", "method", {{}}},
        {"ExtractFile", "method"},
        {"onFinished", "rwproperty"},
        {"loadList", "property"},
    },
})
