-- A variable-size list with the centring swipe handler, built over the hall and dragged by the
-- replay list_drags.json: the drag scrolls it on, the release centres the nearest record and
-- reports it; a second, quick flick goes one page further.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local waitFor = assert(loadfile(here .. "/wait.lua"))()

local canvasGo = GameObject.New("ListCanvas")
canvasGo:AddComponent(RectTransform)
canvasGo:AddComponent(Canvas).sortingOrder = 50
canvasGo:AddComponent(GraphicRaycaster)

local view = GameObject.New("List")
view:SetActive(false)
view.transform:SetParent(canvasGo.transform)
view:AddComponent(RectTransform).sizeDelta = Vector2.New(300, 400)  -- around (640, 360)
view:AddComponent(Image).color = Color.New(0.1, 0.1, 0.2, 0.9)
local template = GameObject.New("item")
template.transform:SetParent(view.transform)
template:AddComponent(RectTransform).sizeDelta = Vector2.New(280, 80)
template:AddComponent(Image).raycastTarget = false
local list = view:AddComponent(DListView)
local swipe = view:AddComponent(ListViewSwipeHandler)
list.fixedItemSize = 80
list.itemSpacing = 10
view:SetActive(true)
for i = 1, 40 do list:AddData(i) end
local centred = {}
swipe.centerOn = function(index) centred[#centred + 1] = index end

assert(Time.frameCount < 60, "the script started at frame " .. Time.frameCount .. ", after the drags")

waitFor("a centred record after the drag", 200, function() return #centred >= 1 end)
local first = centred[1]
assert(first >= 3 and first <= 8, "centred on " .. first)
waitFor("the list at rest", 200, function() return not swipe.m_UpdateCentering end)
assert(list.scrollOffset < 0, "the list did not scroll: " .. list.scrollOffset)

waitFor("a second centred record after the flick", 300, function() return #centred >= 2 end)
assert(centred[2] > first, "the flick went from " .. first .. " to " .. centred[2])
