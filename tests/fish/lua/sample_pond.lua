-- The sample game's fish pond: Start opens it over the hall, shots (bullets from a pool) at a
-- fish flash it and catch it after three hits, the score rolls to the points, and the back key
-- returns to the hall with the pond and its fish gone.
local hall = GameObject.Find("HallPanel")
assert(hall and not FishPond, "the hall is not showing")
HallPanel.OnStartClick(HallPanel.startButton)
assert(FishPond and FishPond.IsOpen(), "Start did not open the pond")
assert(GameObject.Find("HallPanel") == nil, "the hall still shows over the pond")
assert(HallPanel.Open() == hall, "the hidden hall was not kept")

-- Wait for a fish in view, then fire at it until it is caught.
local camera = FishPond.camera
local view = camera.pixelRect
local function target()
    for name, fish in pairs(FishPond.fish) do
        if not fish.dying and not IsNull(fish.go) then
            local p = camera:WorldToScreenPoint(fish.go.transform.position)
            if p.x > 100 and p.x < view.width - 100 and p.y > 200 and p.y < view.height - 80 then
                return name, fish, p
            end
        end
    end
end
assert(FishPond.score.text == "0", "the score starts at " .. FishPond.score.text)
local frames, caught, name, fish, flashed = 0, nil, nil, nil, nil
while not caught do
    frames = frames + 1
    assert(frames <= 600, "no fish caught in 600 frames (" .. FishPond.hits .. " hits)")
    if not fish then
        local p
        name, fish, p = target()
        if fish then FishPond.Fire(p) end
    elseif fish.dying then
        caught = fish
    elseif frames % 6 == 0 and not IsNull(fish.go) then
        FishPond.Fire(camera:WorldToScreenPoint(fish.go.transform.position))
    elseif IsNull(fish.go) then
        fish = nil  -- swam off before it was caught
    end
    coroutine.yield()
    if fish and fish.hits == 1 and not flashed then flashed = fish.sprite.color end
end
assert(flashed and flashed.r > 0.9 and flashed.g < 0.6, "the first hit did not flash the fish")
assert(caught.hits == 3, name .. " caught after " .. caught.hits .. " hits")
assert(FishPond.caught == 1, "caught count " .. FishPond.caught)
assert(FishPond.points == FishPond.hits * 10 + 50, "points " .. FishPond.points)
local pool = assert(Util.GetPool("PondBullets"), "no bullet pool")

-- It fades and goes, and the score ends at the points.
local waited = 0
while not IsNull(caught.go) or FishPond.score.text ~= tostring(FishPond.points) do
    waited = waited + 1
    assert(waited <= 60, name .. " was not destroyed after its fade, or the score shows " ..
        FishPond.score.text .. " for " .. FishPond.points)
    coroutine.yield()
end
assert(FishPond.fish[name] == nil, name .. " is still listed")
local spare = pool.despawnedCount
assert(spare > 0, "no spent bullet went back to the pool")
local shot = FishPond.Fire(Vector2.New(view.width / 2, view.height - 100))
assert(shot and pool:IsSpawned(shot.go) and pool.despawnedCount == spare - 1,
    "a new shot did not reuse a spent bullet")

-- The back key closes the pond (the host calls this while the key is held).
local pond = FishPond.gameObject
local swimming = {}
for n in pairs(FishPond.fish) do swimming[#swimming + 1] = n end
assert(#swimming > 0, "no fish left to clear")
Game.CheckApplicationQuit()
assert(not Game.quitting, "the back key quit from the pond")
assert(not FishPond.IsOpen(), "the back key did not close the pond")
coroutine.yield()
assert(IsNull(pond), "the pond was not destroyed")
assert(GameObject.Find("HallPanel") == hall, "the hall did not come back")
for _, n in ipairs(swimming) do assert(GameObject.Find(n) == nil, n .. " outlived the pond") end
