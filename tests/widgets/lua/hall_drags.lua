-- The hall's catalogue grid, tips pages and reel, driven by the drags of hall_drags.json
-- (replayed with --input): the grid shows later entries, the pages move on by one, and the
-- reel spins and stops on the fish of the draw.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local waitFor = assert(loadfile(here .. "/wait.lua"))()

waitFor("the hall opened", 300, function() return HallPanel and HallPanel.catalogue ~= nil end)
assert(HallPanel.lastFilled == 18, "first fill ended at " .. tostring(HallPanel.lastFilled))
assert(HallPanel.page == 0, "the tips start on page " .. tostring(HallPanel.page))

waitFor("the catalogue dragged on", 120, function()
    return HallPanel.catalogueDragged and HallPanel.lastFilled > 24
end)
local grid = HallPanel.catalogue.gameObject.transform:Find("content")
local shown = 0
for i = 0, grid.childCount - 1 do
    if grid:GetChild(i).gameObject.activeSelf then shown = shown + 1 end
end
assert(shown <= 3 * 7 + 6, shown .. " cells alive")

waitFor("the next tip", 120, function() return HallPanel.page == 1 end)
assert(HallPanel.pageLabel.text == "Tip 2 / 3", HallPanel.pageLabel.text)

waitFor("the reel stopped", 900, function() return HallPanel.lucky ~= nil end)
assert(HallPanel.lucky == 4, "stopped on " .. HallPanel.lucky)
local stopped = HallPanel.reel.gameObject.transform:Find("4")
assert(stopped.localPosition.y == 0, "the fish rests at " .. stopped.localPosition.y)
assert(HallPanel.reelLabel.text == "Lucky fish: Lionfish", HallPanel.reelLabel.text)
