-- The platform layer's names as scripts see them.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("platform", {
    {class = "WebPost", new = function() return WebPost.Instance end,
        {"Instance", "static roproperty"},
        {"serverURL", "static rwproperty"},
        {"Post", "method"},
        {"NewPost", "method"},
        {"CorPost", "method"},
        {"countdic", "rwproperty"},
    },
    {class = "PostForm", new = function() return PostForm.New() end,
        {"New", "static", {}},
        {"Add", "method", {"a", "x"}},
        {"Clean", "method", {}},
        {"ToString", "method", {}, eq = "{}"},
    },
    {class = "WebPostOperation", new = function() return WebPost.Instance:CorPost(0) end,
        {"isDone", "roproperty"},
    },
    {class = "Util",
        {"GameDot", "static"},
        {"GameDotWithCB", "static"},
        {"CorGameDot", "static"},
    },
})
