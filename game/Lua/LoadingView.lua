-- The loading scene's progress: AsynLoadScene moves the slider while the module downloads and
-- unpacks; this view draws its fill, writes the status line and logs the progress in tenths,
-- and lets the next scene in once it is read.
LoadingView = LoadingView or {}
local this = LoadingView

function LoadingView.SetStatus(text)
    if this.status and not IsNull(this.status) then this.status.text = text end
end

-- Follows the slider every frame until the loading scene goes.
local function follow(slider)
    local tenth = -1
    while not IsNull(slider) do
        local value = slider.value
        if this.fill and not IsNull(this.fill) then this.fill.fillAmount = value end
        local now = math.floor(value * 10)
        if now ~= tenth then
            tenth = now
            LOG.Log("LoadingView: {0}%", now * 10)
        end
        coroutine.step()
    end
end

function LoadingView.InitSlider(slider)
    if not slider then return end
    local t = slider.transform
    local fill = t:Find("Fill")
    this.fill = fill and fill:GetComponent(Image)
    local status = t.parent:Find("Status")
    this.status = status and status:GetComponent(Text)
    LoadingView.SetStatus("Checking 检查中")
    if this.following then coroutine.stop(this.following) end
    this.following = coroutine.start(follow, slider)
end

function LoadingView.StartDownload()
    LOG.Log("LoadingView: downloading")
    LoadingView.SetStatus("Downloading 下载中")
end

function LoadingView.StartDecompress()
    LOG.Log("LoadingView: unpacking")
    LoadingView.SetStatus("Unpacking 解压中")
end

function LoadingView.FinishedDownload()
    LOG.Log("LoadingView: installed")
    LoadingView.SetStatus("Installed 已安装")
end

-- The scene is read in the background; it replaces this one once that is done.
function LoadingView.StartLoadingRes(op)
    LoadingView.SetStatus("Loading 加载中")
    coroutine.start(function()
        -- The load holds at 0.9 (in single precision) until its activation is allowed.
        while op.progress < 0.8999 and not op.isDone do coroutine.step() end
        op.allowSceneActivation = true
    end)
end

return LoadingView
