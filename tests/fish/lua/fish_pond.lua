-- Fish of both sample templates swim along the sample's paths and are shot: each one-shot
-- bullet reports its fish once, a hit fish flashes, and after three hits it fades and dies.
-- Two more fish swim unharmed and stay on screen for the screenshot of the last frame.
local bundle = GameManager.LoadFromFile(Util.GetStreamingAssetUrl() .. "arts_pathbin")
assert(bundle, "arts_pathbin did not open")
PathMgr.Instance:InitByBytes(assert(bundle:ReadBytes("paths"), "no asset 'paths'"))
bundle:Unload(false)

-- Only the world is drawn: the hall's canvases would cover it.
for _, name in ipairs({"StartCanvas", "HallPanel"}) do
    local go = GameObject.Find(name)
    if go then go:SetActive(false) end
end
local camera = GameObject.New("PondCamera"):AddComponent(Camera)
camera.orthographicSize = 360  -- path units are pixels of a 1280 x 720 screen
camera.transform.position = Vector3.New(0, 0, -10)

local HITS_TO_DIE = 3
local FLASH = Color.New(1, 0.3, 0.3, 1)
local WHITE = Color.New(1, 1, 1, 1)
local CLEAR = Color.New(1, 1, 1, 0)

local function spawn(template, name, pathId, timeScale)
    local go = Resources.Instantiate(template, nil)
    assert(go, template .. " did not load")
    go.name = name
    go.transform.localScale = Vector3.New(100, 100, 1)
    local path = go:AddComponent(PathComp)
    path:InitPathData(pathId, PathMode.TopDown2D)
    path:SetTimeScale(timeScale)
    local controller = go:GetComponent(FishController)
    controller.controller:SetColor(WHITE)
    return {go = go, name = name, controller = controller, anim = controller.controller,
            hits = 0, dead = false}
end

-- The colour a fish shows: the sprite's tint, or the mesh animator's colour.
local function colorOf(fish)
    if fish.anim:GetAnimatorType() == AnimatorType.FishAnimator then
        return fish.anim.img.color
    end
    local v = fish.anim.block:GetVector("_OffsetColor")
    return Color.New(v.x, v.y, v.z, v.w)
end

local function near(a, b)
    return math.abs(a.r - b.r) < 0.02 and math.abs(a.g - b.g) < 0.02 and
        math.abs(a.b - b.b) < 0.02 and math.abs(a.a - b.a) < 0.02
end

local targets = {
    spawn("Prefabs/Fish01", "sprite-fish", 1001, 2),
    spawn("Prefabs/Fish02Gpu", "mesh-fish", 1002, 2),
}
local watchers = {
    spawn("Prefabs/Fish01", "sprite-watcher", 1004, 1),
    spawn("Prefabs/Fish02Gpu", "mesh-watcher", 1005, 1.5),
}
local byName = {}
for _, f in ipairs(targets) do byName[f.name] = f end

local function onHit(fish)
    fish.hits = fish.hits + 1
    if fish.hits < HITS_TO_DIE then
        fish.anim:FadeToColor(FLASH, WHITE, 0.15)
        assert(near(colorOf(fish), FLASH), fish.name .. " does not flash")
        fish.flashedAt = fish.hits
    else
        fish.dead = true
        fish.controller:Play(fish.anim:GetAnimatorType() == AnimatorType.FishAnimator and "Die"
            or "die")  -- the dying clip switches the hit boxes off
        fish.anim:FadeToColor(WHITE, CLEAR, 0.5)
        fish.dieFrames = 0
    end
end

-- A bullet: a trigger box on a kinematic body, moved toward its fish every frame; after its hit
-- it leaves the fish and comes back, which a one-shot bullet must not report again.
local bullets = {}
local reports = {}
local function fire(fish)
    local go = GameObject.New("bullet")
    go.transform.position = Vector3.New(0, -330, 0)
    local box = go:AddComponent(BoxCollider2D)
    box.size = Vector2.New(16, 16)
    box.isTrigger = true
    local body = go:AddComponent(Rigidbody2D)
    body.bodyType = RigidbodyType2D.Kinematic
    local b = {go = go, target = fish, reported = 0}
    go:AddComponent(BulletCollider):AttachColliderListener(function(name)
        b.reported = b.reported + 1
        reports[#reports + 1] = name
        assert(name == b.target.name, "bullet aimed at " .. b.target.name .. " hit " .. name)
        b.hitFrame = 0
        onHit(byName[name])
    end, false)
    bullets[#bullets + 1] = b
end

local SPEED = 45  -- world units a frame
local function moveBullet(b)
    local p = b.go.transform.position
    if b.hitFrame then
        -- Out of the fish for a frame, back onto it for two, then gone.
        b.hitFrame = b.hitFrame + 1
        local fishPos = IsNull(b.target.go) and p or b.target.go.transform.position
        if b.hitFrame == 1 then
            b.go.transform.position = Vector3.New(fishPos.x + 300, fishPos.y, 0)
        elseif b.hitFrame <= 3 then
            b.go.transform.position = Vector3.New(fishPos.x, fishPos.y, 0)
        else
            GameObject.Destroy(b.go)
            b.gone = true
        end
        return
    end
    if IsNull(b.target.go) then
        GameObject.Destroy(b.go)
        b.gone = true
        return
    end
    local t = b.target.go.transform.position
    local dx, dy = t.x - p.x, t.y - p.y
    local d = math.sqrt(dx * dx + dy * dy)
    if d <= SPEED then
        b.go.transform.position = Vector3.New(t.x, t.y, 0)
    else
        b.go.transform.position = Vector3.New(p.x + dx / d * SPEED, p.y + dy / d * SPEED, 0)
    end
end

-- A bullet every 12 frames at each living fish; a few more fly at a dying fish, whose hit boxes
-- are off. Paths of 14-16 s at time scale 2 take 210-240 frames.
local budget = 200
local frame = 0
local function allDead()
    for _, f in ipairs(targets) do
        if not IsNull(f.go) then return false end
    end
    return true
end
while not allDead() do
    frame = frame + 1
    if frame > budget then
        local state = {}
        for _, f in ipairs(targets) do state[#state + 1] = f.name .. ": " .. f.hits .. " hits" end
        error("fish not dead after " .. budget .. " frames (" .. table.concat(state, "; ") .. ")")
    end
    for _, f in ipairs(targets) do
        if not IsNull(f.go) and frame % 12 == 1 then fire(f) end
        if f.dead and not IsNull(f.go) then
            f.dieFrames = f.dieFrames + 1
            -- Half a second of fade at 1/30 s a frame, then the fish goes.
            if f.dieFrames > 16 then
                assert(colorOf(f).a < 0.05, f.name .. " did not fade: alpha " .. colorOf(f).a)
                GameObject.Destroy(f.go)
            end
        end
        if f.flashedAt and not f.dead and not IsNull(f.go) and near(colorOf(f), WHITE) then
            f.recovered = true
        end
    end
    for _, b in ipairs(bullets) do
        if not b.gone then moveBullet(b) end
    end
    coroutine.yield()
end

for _, f in ipairs(targets) do
    assert(f.hits == HITS_TO_DIE, f.name .. " took " .. f.hits .. " hits")
    assert(f.recovered, f.name .. " did not return to its colour after a flash")
end
local count = {}
for _, name in ipairs(reports) do count[name] = (count[name] or 0) + 1 end
for _, f in ipairs(targets) do
    assert(count[f.name] == HITS_TO_DIE, f.name .. " reported " .. tostring(count[f.name]))
end
local fired = #bullets
for _, b in ipairs(bullets) do
    assert(b.reported <= 1, "a one-shot bullet reported " .. b.reported .. " times")
end
assert(fired > 2 * HITS_TO_DIE, "no bullet flew at a dying fish (" .. fired .. " fired)")

-- Bullets left flying have nothing to hit; the watchers are unharmed and come into view.
for _, b in ipairs(bullets) do
    if not b.gone then GameObject.Destroy(b.go) end
end
local view = camera.pixelRect
local function inView(w)
    local p = camera:WorldToScreenPoint(w.go.transform.position)
    return p.x > 60 and p.x < view.width - 60 and p.y > 40 and p.y < view.height - 40
end
local waited = 0
while not (inView(watchers[1]) and inView(watchers[2])) do
    waited = waited + 1
    assert(waited <= 150, "the watchers did not come into view")
    coroutine.yield()
end
for _, w in ipairs(watchers) do
    assert(w.hits == 0, w.name .. " was hit")
end
