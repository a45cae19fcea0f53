-- Two followers on paths of the sample game's packaged path file: each must report waypoints
-- in order and then the end of its path. Under --fast a frame is 1/30 s of path time.
local bundle = GameManager.LoadFromFile(Util.GetStreamingAssetUrl() .. "arts_pathbin")
assert(bundle, "arts_pathbin did not open")
local bytes = bundle:ReadBytes("paths")
assert(bytes, "arts_pathbin has no asset 'paths'")
bundle:Unload(false)
local mgr = PathMgr.Instance
mgr:InitByBytes(bytes)

local ids = {1001, 1002}
local runs = {}
for i, id in ipairs(ids) do
    local data = mgr:GetPathData(id)
    assert(data and data.id == id, "path " .. id .. " is not registered")
    local go = GameObject.New("fish" .. i)
    local comp = go:AddComponent(PathComp)
    local run = {id = id, comp = comp, points = {}, finished = 0, count = #data.wayPoints}
    comp.onWaypointChange = function(pointID, animSpeed, event, wayPoints)
        assert(type(animSpeed) == "number", "animSpeed is " .. type(animSpeed))
        assert(#wayPoints == run.count, "waypoints of path " .. id .. ": " .. #wayPoints)
        local expected = (id == 1002 and pointID == 2) and "turn" or nil
        assert(event == expected, "event at waypoint " .. pointID .. " of " .. id .. ": " ..
            tostring(event))
        run.points[#run.points + 1] = pointID
    end
    comp.onFinished = function() run.finished = run.finished + 1 end
    assert(type(comp.onFinished) == "function", "onFinished does not read back")
    comp:InitPathData(id, PathMode.TopDown2D)  -- resets the time scale
    comp:SetTimeScale(8)  -- a 14-16 s path in about 60 frames
    assert(comp:GetTimeScale() == 8, "time scale not kept")
    assert(comp.pathData.id == id, "follower is not on path " .. id)
    runs[i] = run
end

-- Half the frames the slower path needs at time scale 1.
local budget = 240
local function done()
    for _, r in ipairs(runs) do
        if #r.points == 0 or r.finished == 0 then return false end
    end
    return true
end
local frames = 0
while not done() do
    frames = frames + 1
    if frames > budget then
        local state = {}
        for _, r in ipairs(runs) do
            state[#state + 1] = r.id .. ": " .. #r.points .. " waypoints, finished " .. r.finished
        end
        error("paths not finished after " .. budget .. " frames (" .. table.concat(state, "; ") .. ")")
    end
    coroutine.yield()
end

for _, r in ipairs(runs) do
    for k = 2, #r.points do
        assert(r.points[k] > r.points[k - 1], "waypoints of " .. r.id .. " out of order")
    end
    assert(#r.points == r.count, "path " .. r.id .. " reported " .. #r.points .. " waypoints")
    assert(r.finished == 1, "path " .. r.id .. " finished " .. r.finished .. " times")
    -- Clearing the callback drops the script function.
    r.comp.onFinished = nil
    assert(r.comp.onFinished == nil, "onFinished not cleared")
end
