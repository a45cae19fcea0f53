#include "modules/res_download_comp.h"

#include <utility>

#include "core/app_const.h"
#include "download/hot_res_downloader.h"
#include "download/web_download_task.h"
#include "engine/assets/scene_manager.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "modules/download_task.h"
#include "modules/guarded.h"
#include "update/update_manager.h"
#include "util/util.h"

namespace reef {

namespace {
// Clears a running flag when the routine's frame goes, finished or stopped.
struct Running {
    bool* flag;
    explicit Running(bool* f) : flag(f) { *flag = true; }
    ~Running() { *flag = false; }
};

template <class... A>
void CallScript(const char* module, const char* func, const A&... args) {
    Guarded(func, [&] { Util::CallMethod(module, func, args...); });
}

template <class... A>
void Notify(const ScriptFunction& fn, const char* name, const A&... args) {
    if (ScriptFunction f = fn) Guarded(name, [&] { f.Call(args...); });
}
}  // namespace

// ResDownloadComp

ResDownloadComp::ResDownloadComp() : m_concurrentCount(Tormik::Downloader::ConcurrentCount) {}

ResDownloadComp* ResDownloadComp::ResDownload(GameObject* go) {
    if (!go) return nullptr;
    if (auto* c = go->GetComponent<ResDownloadComp>()) return c;
    return go->AddComponent<ResDownloadComp>();
}

void ResDownloadComp::StartDownload(std::int32_t code) {
    hotresCode = code;
    Stop();
    needUpdate = UpdateManager::Instance().NeedUpdate(code);
    DownloadFiles(UpdateManager::Instance().GetModuleFileEntity(code));
}

void ResDownloadComp::DownloadWithFiles(std::int32_t code, std::vector<FileEntity> entities) {
    hotresCode = code;
    Stop();
    needUpdate = true;
    DownloadFiles(std::move(entities));
}

void ResDownloadComp::DownloadFiles(std::vector<FileEntity> entities) {
    if (needUpdate && !entities.empty()) {
        loadRoutine_ = StartCoroutine(Load(std::move(entities)));
        return;
    }
    Notify(onFinished, "ResDownloadComp.onFinished");
}

Routine ResDownloadComp::Load(std::vector<FileEntity> list) {
    Running running(&running_);
    ModuleDownloadSteps steps;
    steps.concurrentCount = m_concurrentCount;
    steps.skipCompress = isSkipCompress;
    steps.startDownload = [this](const std::vector<FileEntity>& d) {
        Notify(onStartDownload, "ResDownloadComp.onStartDownload", std::int32_t(d.size()), d);
    };
    steps.downloadFailed = [this](const FailedDownloads& failed) {
        const char* name = "ResDownloadComp.onDownloadFailed";
        if (auto* tasks = std::get_if<1>(&failed))
            Notify(onDownloadFailed, name, *tasks);
        else if (auto* web = std::get_if<2>(&failed))
            Notify(onDownloadFailed, name, *web);
        else
            Notify(onDownloadFailed, name);
    };
    steps.verifyFailed = [this](const std::vector<FileEntity>& f) {
        Notify(onVerifyFailed, "ResDownloadComp.onVerifyFailed", f);
    };
    steps.startCompress = [this](std::int64_t total) {
        Notify(onStartCompress, "ResDownloadComp.onStartCompress", total);
    };
    steps.compressFailed = [this](const std::string& e) {
        Notify(onCompressFailed, "ResDownloadComp.onCompressFailed", e);
    };
    steps.finished = [this] { Notify(onFinished, "ResDownloadComp.onFinished"); };
    co_await download_.Run(this, std::move(list), std::move(steps));
}

float ResDownloadComp::GetProgress() const {
    if (!download_.updateting) return 1;
    const UpdateManager& m = UpdateManager::Instance();
    return download_.decompressing ? float(m.decompressPercent) : m.percent;
}

std::int32_t ResDownloadComp::GetAllSize() const {
    return download_.m_downloader ? std::int32_t(download_.m_downloader->AllSize()) : 0;
}

std::int32_t ResDownloadComp::GetCurrentSize() const {
    return download_.m_downloader ? std::int32_t(download_.m_downloader->CurrentSize()) : 0;
}

void ResDownloadComp::Stop() {
    if (running_) StopCoroutine(loadRoutine_);
    download_.Stop();
}

void ResDownloadComp::OnDestroy() {
    Stop();
    for (ScriptFunction* f : {&onFinished, &onDownloadFailed, &onVerifyFailed, &onCompressFailed,
                              &onStartDownload, &onStartCompress})
        f->Reset();
}

// AsynLoadScene

void AsynLoadSceneGlobe::StartAsynLoadSceneRoutine() {
    if (loadhandler) loadhandler->StartRoutine();
}

void AsynLoadSceneGlobe::StopAsynLoadSceneRoutine() {
    if (loadhandler) loadhandler->StopRoutine();
}

void AsynLoadSceneGlobe::Reset() {
    nextSceneIndex = 0;
    hotres = 0;
    loadhandler = nullptr;
}

void AsynLoadScene::Awake() {
    AsynLoadSceneGlobe::loadhandler = this;
    if (!loadingSliderPath.empty())
        if (GameObject* go = gameObject()->FindChild(loadingSliderPath))
            loadingSlider = go->GetComponent<Slider>();
    CallScript("LoadingCtrl", "LoadPanel");
}

void AsynLoadScene::Start() {
    StartRoutine();
}

void AsynLoadScene::StartRoutine() {
    if (running_) StopCoroutine(loadRoutine_);
    loadRoutine_ = StartCoroutine(Check());
}

void AsynLoadScene::StopRoutine() {
    if (!running_) return;
    StopCoroutine(loadRoutine_);
    download_.Stop();
    if (operation) operation->allowSceneActivation = true;
}

void AsynLoadScene::SetSlider(float value) {
    if (Slider* s = loadingSlider.get()) s->set_value(value);
}

void AsynLoadScene::Update() {
    if (!updateting) return;
    const UpdateManager& m = UpdateManager::Instance();
    SetSlider(decompressing ? float(m.decompressPercent) : m.percent);
}

Routine AsynLoadScene::Check() {
    Running running(&running_);
    SetSlider(0);
    CallScript("LoadingView", "InitSlider", loadingSlider.get());
    if (AppConst::UpdateCheck)
        needUpdate = UpdateManager::Instance().NeedUpdate(AsynLoadSceneGlobe::hotres);
    Debug::Log(std::string("asyn.need update ") + (needUpdate ? "True" : "False"));
    if (needUpdate && AppConst::UpdateCheck)
        co_await Download(
            UpdateManager::Instance().GetModuleFileEntity(AsynLoadSceneGlobe::hotres));
    else
        co_await LoadScene();
}

Routine AsynLoadScene::LoadScene() {
    updateting = false;
    SetSlider(0);
    if (!operation) {
        try {
            operation = SceneManager::LoadSceneAsync(AsynLoadSceneGlobe::nextSceneIndex);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("AsynLoadScene: ") + e.what());
            co_return;
        }
        operation->allowSceneActivation = false;
    }
    CallScript("LoadingView", "StartLoadingRes", operation);
    auto op = operation;
    co_await op;
}

Routine AsynLoadScene::Download(std::vector<FileEntity> list) {
    bool failed = false, done = false;
    ModuleDownloadSteps steps;
    steps.lastToFirst = true;
    steps.hotresGetsAll = true;
    steps.ownDownloaderObject = true;
    steps.nothingToDownload = [] {
        UpdateManager& m = UpdateManager::Instance();
        m.percent = 1;
        // The byte total of nothing to fetch.
        m.description = Util::ToByteUnitFormat(0) + "M/" + Util::ToByteUnitFormat(0) + "M";
    };
    steps.startDownload = [](const std::vector<FileEntity>&) {
        CallScript("LoadingView", "StartDownload");
    };
    steps.downloadFailed = [&](const FailedDownloads&) {
        failed = true;
        CallScript("LoadingCtrl", "UpdateFailure");
    };
    steps.verifyFailed = [&](const std::vector<FileEntity>&) {
        failed = true;
        CallScript("LoadingCtrl", "UpdateFailure");
    };
    steps.startCompress = [](std::int64_t) { CallScript("LoadingView", "StartDecompress"); };
    steps.compressFailed = [&](const std::string&) {
        failed = true;
        CallScript("LoadingCtrl", "UpdateFailure");
    };
    steps.finished = [&] { done = true; };
    co_await download_.Run(this, std::move(list), std::move(steps));
    if (failed || !done) co_return;
    CallScript("LoadingView", "FinishedDownload");
    try {
        UpdateManager::Instance().Complete(AsynLoadSceneGlobe::hotres);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("AsynLoadScene: the module was not committed: ") + e.what());
        CallScript("LoadingCtrl", "UpdateFailure");
        co_return;
    }
    co_await LoadScene();
}

void AsynLoadScene::OnDestroy() {
    operation.reset();
    StopRoutine();
    if (AsynLoadSceneGlobe::loadhandler == this) AsynLoadSceneGlobe::loadhandler = nullptr;
    Debug::Log("AsynLoadScene was destroyed");
}

}  // namespace reef
