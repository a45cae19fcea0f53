-- The loading scene (scene "Loading", Resources/Scenes/Loading.json): its AsynLoadScene brings
-- a module up to date and then loads the module's scene. LoadingCtrl.Open(scene, module) goes
-- there from any screen; the component calls LoadingCtrl.LoadPanel() when it is created and
-- LoadingCtrl.UpdateFailure() when the module could not be fetched, verified or unpacked, which
-- offers a retry and the way back to the hall. The progress is LoadingView's (LoadingView.lua).
require "LoadingView"
require "HallScene"
LoadingCtrl = LoadingCtrl or {}
local this = LoadingCtrl

-- Scene loads replace the screen the caller's control is on: they wait for the next frame.
function LoadingCtrl.LoadSceneSoon(name)
    coroutine.start(function()
        coroutine.step()
        SceneManager.LoadScene(name)
    end)
end

-- Fetches the packages of the module bits `module` (0: none) and then loads scene `sceneIndex`.
function LoadingCtrl.Open(sceneIndex, module)
    AsynLoadSceneGlobe.nextSceneIndex = sceneIndex
    AsynLoadSceneGlobe.hotres = module
    LOG.Log("LoadingCtrl: scene {0} with module {1}", sceneIndex, module)
    if AsynLoadSceneGlobe.loadhandler then
        AsynLoadSceneGlobe.StartAsynLoadSceneRoutine()
    else
        LoadingCtrl.LoadSceneSoon("Loading")
    end
end

function LoadingCtrl.Awake(obj)
    local t = obj.transform
    this.gameObject = obj
    this.behaviour = obj:GetComponent(LuaBehaviour)
    this.retryButton = t:Find("RetryButton").gameObject
    this.backButton = t:Find("BackButton").gameObject
end

function LoadingCtrl.Start()
    this.behaviour:AddClick(this.retryButton, LoadingCtrl.OnRetryClick)
    this.behaviour:AddClick(this.backButton, LoadingCtrl.OnBackClick)
end

function LoadingCtrl.LoadPanel()
    LOG.Log("LoadingCtrl: loading scene {0}, module {1}", AsynLoadSceneGlobe.nextSceneIndex,
        AsynLoadSceneGlobe.hotres)
end

local function showButtons(shown)
    if IsNull(this.gameObject) then return end
    this.retryButton:SetActive(shown)
    this.backButton:SetActive(shown)
end

function LoadingCtrl.UpdateFailure()
    LOG.Log("LoadingCtrl: the module could not be installed")
    LoadingView.SetStatus("Download failed 下载失败")
    showButtons(true)
end

function LoadingCtrl.OnRetryClick()
    showButtons(false)
    AsynLoadSceneGlobe.StartAsynLoadSceneRoutine()
end

function LoadingCtrl.OnBackClick()
    showButtons(false)
    AsynLoadSceneGlobe.StopAsynLoadSceneRoutine()
    LoadingCtrl.LoadSceneSoon("Hall")
end

function LoadingCtrl.OnDestroy()
    this.gameObject, this.behaviour, this.retryButton, this.backButton = nil, nil, nil, nil
end

return LoadingCtrl
