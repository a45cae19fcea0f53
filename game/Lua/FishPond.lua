-- The fish pond the hall's Start button opens (template "Prefabs/FishPond"): fish of both sample
-- templates swim along the sample's paths, a tap fires a bullet from the turret toward the
-- pointer (bullets come from a pool), a hit fish flashes and after HITS_TO_DIE hits fades and
-- dies; the score rolls up to each new value. The back button or the back key returns to the
-- hall. Main's Update calls FishPond.Update(dt) every frame.
FishPond = FishPond or {}
local this = FishPond

local HITS_TO_DIE = 3
local MAX_FISH = 5
local SPAWN_EVERY = 1.2  -- seconds
local BULLET_SPEED = 1200  -- world units (screen pixels) a second
local BULLET_POOL = "PondBullets"
local BULLETS_KEPT = 8  -- spare bullets above this go back after a second
local POINTS_HIT, POINTS_CATCH = 10, 50
local ROLL_SECONDS = 0.5
local FLASH_SECONDS = 0.3
local PATHS = {1001, 1002, 1003, 1004, 1005}
local TEMPLATES = {"Prefabs/Fish01", "Prefabs/Fish02Gpu"}
local WHITE = Color.New(1, 1, 1, 1)
local CLEAR = Color.New(1, 1, 1, 0)

local function log(text, ...)
    if LOG then return LOG.Log(text, ...) end
    print(text, ...)
end

-- The sample's path file, read once.
local function loadPaths()
    local mgr = PathMgr.Instance
    if mgr.IsInit then return true end
    local bundle = GameManager.LoadFromFile(Util.GetStreamingAssetUrl() .. "arts_pathbin")
    if not bundle then return false end
    local bytes = bundle:ReadBytes("paths")
    bundle:Unload(false)
    if not bytes then return false end
    mgr:InitByBytes(bytes)
    return true
end

-- The hall's screens stay built while the pond covers them.
local function showHall(on)
    for _, name in ipairs({"StartCanvas", "HallPanel"}) do
        local go = GameObject.Find(name) or this.hidden and this.hidden[name]
        if go then
            go:SetActive(on)
            this.hidden = this.hidden or {}
            this.hidden[name] = go
        end
    end
end

function FishPond.IsOpen()
    return not IsNull(this.gameObject)
end

function FishPond.Open()
    if FishPond.IsOpen() then return this.gameObject end
    if not loadPaths() then
        log("FishPond: the path file arts_pathbin cannot be read")
        return nil
    end
    showHall(false)
    return Resources.Instantiate("Prefabs/FishPond", nil)
end

function FishPond.Close()
    if FishPond.IsOpen() then GameObject.Destroy(this.gameObject) end
    this.gameObject = nil
    showHall(true)
end

-- The back key closes the pond instead of quitting (Game.CheckApplicationQuit asks first).
function FishPond.OnBack()
    if not FishPond.IsOpen() then return false end
    log("FishPond: back to the hall")
    FishPond.Close()
    return true
end

function FishPond.Awake(obj)
    local t = obj.transform
    this.gameObject = obj
    this.camera = t:Find("Camera"):GetComponent(Camera)
    this.fishRoot = t:Find("Fish")
    this.bulletRoot = t:Find("Bullets")
    this.turret = t:Find("Turret")
    this.backButton = t:Find("UI/BackButton").gameObject
    this.score = t:Find("UI/Score"):GetComponent(Text)
    this.fish, this.bullets = {}, {}
    this.spawnIn, this.spawned, this.hits, this.caught, this.points = 0, 0, 0, 0, 0
    this.shown = 0
    this.score.text = "0"
    -- The bullet template waits switched off under the bullet folder; the pool copies it.
    Util.ClearPool(BULLET_POOL)
    local bullet = Resources.Instantiate("Prefabs/PondBullet", this.bulletRoot.gameObject)
    bullet:SetActive(false)
    Util.CreatePool(BULLET_POOL, this.bulletRoot, bullet, BULLETS_KEPT)
    this.pool = Util.GetPool(BULLET_POOL)
end

function FishPond.Start()
    this.gameObject:GetComponent(LuaBehaviour):AddClick(this.backButton, FishPond.OnBack)
    log("FishPond: open")
end

-- Rolls the score from what it was last rolling to toward the points.
function FishPond.ShowScore()
    if this.roll then this.roll:Kill() end
    this.roll = Util.RollText(this.shown, this.points, ROLL_SECONDS, this.score, false)
    this.shown = this.points
end

-- A mesh fish is drawn by its stand-in sprite "Look" (the 2D renderer draws no meshes), tinted
-- with the colour its animator holds.
local function spriteOf(fish)
    if fish.anim:GetAnimatorType() == AnimatorType.FishAnimator then return fish.anim.img end
    return fish.go.transform:Find("Look"):GetComponent(SpriteRenderer)
end

function FishPond.Spawn(template, pathId)
    this.spawned = this.spawned + 1
    local go = Resources.Instantiate(template, this.fishRoot.gameObject)
    if not go then return nil end
    go.name = "fish" .. this.spawned
    go.transform.localScale = Vector3.New(100, 100, 1)
    local controller = go:GetComponent(FishController)
    local fish = {go = go, name = go.name, controller = controller, anim = controller.controller,
                  hits = 0}
    fish.sprite = spriteOf(fish)
    fish.mesh = fish.anim:GetAnimatorType() == AnimatorType.GpuAnimator
    fish.anim:SetColor(WHITE)
    local path = go:AddComponent(PathComp)
    path.onFinished = function() FishPond.Remove(fish) end
    path:InitPathData(pathId, PathMode.TopDown2D)
    path:SetTimeScale(1.5)
    this.fish[fish.name] = fish
    return fish
end

function FishPond.Remove(fish)
    if this.fish then this.fish[fish.name] = nil end
    if not IsNull(fish.go) then GameObject.Destroy(fish.go) end
end

function FishPond.OnFishHit(name)
    local fish = this.fish and this.fish[name]
    if not fish or fish.dying then return end
    fish.hits = fish.hits + 1
    this.hits = this.hits + 1
    this.points = this.points + POINTS_HIT
    if fish.hits < HITS_TO_DIE then
        fish.flash = Util.SetSpriteColor(fish.sprite, FLASH_SECONDS)
    else
        if fish.flash then fish.flash:Kill() end
        fish.flash = nil
        fish.dying = 0.6
        this.caught = this.caught + 1
        this.points = this.points + POINTS_CATCH
        fish.controller:Play(fish.mesh and "die" or "Die")  -- its hit boxes go off
        fish.anim:FadeToColor(WHITE, CLEAR, fish.dying)
        log("FishPond: {0} caught", name)
    end
    FishPond.ShowScore()
end

-- Fires from the turret toward a screen point (pixels from the lower left).
function FishPond.Fire(screenPoint)
    local target = this.camera:ScreenToWorldPoint(Vector3.New(screenPoint.x, screenPoint.y, 10))
    local from = this.turret.position
    local dx, dy = target.x - from.x, target.y - from.y
    if dy <= 0 then return nil end  -- only upward
    local d = math.sqrt(dx * dx + dy * dy)
    this.turret.localEulerAngles = Vector3.New(0, 0, -math.deg(math.atan2(dx, dy)))
    local go = this.pool:Spawn()
    if not go then return nil end
    go.transform.position = Vector3.New(from.x + dx / d * 60, from.y + dy / d * 60, 0)
    go:GetComponent(Rigidbody2D).bodyType = RigidbodyType2D.Kinematic
    local bullet = {go = go, vx = dx / d * BULLET_SPEED, vy = dy / d * BULLET_SPEED}
    go:GetComponent(BulletCollider):AttachColliderListener(function(name)
        bullet.spent = true
        FishPond.OnFishHit(name)
    end, false)
    this.bullets[#this.bullets + 1] = bullet
    require("Sound").Play("shot", 1, false, false)
    return bullet
end

local function updateFish(dt)
    for name, fish in pairs(this.fish) do
        if IsNull(fish.go) then
            this.fish[name] = nil
        else
            -- Upright whichever way the path heads.
            fish.sprite.flipY = fish.go.transform.right.x < 0
            -- A mesh fish shows its animator's colour, except while a hit flashes its sprite.
            if fish.mesh and not (fish.flash and fish.flash:IsActive()) then
                local v = fish.anim.block:GetVector("_OffsetColor")
                fish.sprite.color = Color.New(v.x, v.y, v.z, v.w)
            end
            if fish.dying then
                fish.dying = fish.dying - dt
                if fish.dying <= 0 then FishPond.Remove(fish) end
            end
        end
    end
end

local function updateBullets(dt)
    local kept = {}
    for _, b in ipairs(this.bullets) do
        local p = not IsNull(b.go) and b.go.transform.position
        if p and not b.spent and math.abs(p.x) < 700 and math.abs(p.y) < 420 then
            b.go.transform.position = Vector3.New(p.x + b.vx * dt, p.y + b.vy * dt, 0)
            kept[#kept + 1] = b
        elseif p then
            this.pool:Despawn(b.go)
        end
    end
    this.bullets = kept
end

-- A tap or click fires, except on the back button.
local function pointerPressed()
    if Input.touchCount > 0 then
        local touch = Input.GetTouch(0)
        if touch.phase == TouchPhase.Began then return touch.position end
        return nil
    end
    if Input.GetMouseButtonDown(0) then return Input.mousePosition end
    return nil
end

function FishPond.Update(dt)
    if not FishPond.IsOpen() then return end
    this.spawnIn = this.spawnIn - dt
    local alive = 0
    for _ in pairs(this.fish) do alive = alive + 1 end
    if this.spawnIn <= 0 and alive < MAX_FISH then
        this.spawnIn = SPAWN_EVERY
        FishPond.Spawn(TEMPLATES[this.spawned % #TEMPLATES + 1],
            PATHS[this.spawned % #PATHS + 1])
    end
    local p = pointerPressed()
    local back = this.backButton:GetComponent(RectTransform)
    if p and not RectTransformUtility.RectangleContainsScreenPoint(back, Vector2.New(p.x, p.y)) then
        FishPond.Fire(p)
    end
    updateFish(dt)
    updateBullets(dt)
end

function FishPond.OnDestroy()
    log("FishPond: closed ({0} hits, {1} caught, {2} points)", this.hits, this.caught, this.points)
    if this.roll then this.roll:Kill() end
    Util.ClearPool(BULLET_POOL)
    this.gameObject, this.camera, this.fishRoot, this.bulletRoot, this.turret = nil, nil, nil, nil, nil
    this.backButton, this.score, this.fish, this.bullets = nil, nil, nil, nil
    this.pool, this.roll = nil, nil
end

return FishPond
