#include "update/check_game_version.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "download/downloader.h"
#include "download/hot_res_downloader.h"
#include "download/url_for_log.h"
#include "download/web_download_comp.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/io/atomic_file.h"
#include "engine/io/web_request.h"
#include "install/decompress_task.h"
#include "install/update_stage.h"
#include "install/verify_compress_files_task.h"
#include "log/log.h"
#include "platform/native_bridge.h"
#include "platform/web_post.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/app_main.h"
#include "startup/language.h"
#include "startup/manager_name.h"
#include "update/get_update_files_task.h"
#include "update/local_ticks.h"
#include "update/update_manager.h"
#include "update/version_answer.h"
#include "update/version_ui.h"

namespace reef::Version {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxAnswerBytes = 1u << 20;  // the version answer is a few hundred bytes
constexpr std::size_t kApkFragment = 1048576;      // package bytes written per append
constexpr std::int32_t kMergeLimit = 524288;

// Runs the checker's routines when AppMain is absent (tools, tests).
struct VersionCheckHost : Component {
    std::string TypeName() const override { return "VersionCheckHost"; }
};

bool IsChinese(const std::string& lang, bool* traditional) {
    *traditional = lang == "ChineseTraditional";
    return *traditional || lang == "ChineseSimplified";
}

// English when the language cannot be read (the stored choice is unreadable).
std::string Language() {
    try {
        return CurrentLanguage();
    } catch (const std::exception& e) {
        LOG::Warn("CheckGameVersion: the language is unknown ({0}); using English", e.what());
        return "English";
    }
}

// The language is looked up on each call, so a text follows a changed setting the next time it is
// fetched. Languages other than the two Chinese ones get English.
std::string Pick(const char* zhs, const char* zht, const char* en) {
    bool traditional = false;
    if (!IsChinese(Language(), &traditional)) return en;
    return traditional ? zht : zhs;
}

std::string ReplaceSize(std::string text, std::int64_t bytes) {
    // Replaces the first "{0}" alone, 3 being its length; a text without it comes back unchanged.
    const auto pos = text.find("{0}");
    if (pos != std::string::npos)
        text.replace(pos, 3, Download::HotResDownloader::ToByteUnitFormat(bytes));
    return text;
}

void Post(int event) {
    // A failing analytics event is logged and swallowed, so it cannot stop the update or a retry.
    try {
        WebPost::Instance()->Post(event, nullptr);
    } catch (const std::exception& e) {
        LOG::Error("CheckGameVersion: analytics event {0}: {1}", event, e.what());
    }
}

// Streams a package into its file through a temporary name, 1 MiB per write, and reports the
// progress; the file appears under its name only once the whole body has arrived.
class ApkHandler final : public DownloadHandlerScript {
public:
    explicit ApkHandler(fs::path path) : file_(std::move(path)) {}

    void ReceiveContentLength(std::uint64_t length) override { length_ = std::int64_t(length); }
    // Chunks collect in `pending_` and go out whole once they reach 1048576 bytes: 1048000 waiting
    // plus a chunk of 16384 makes one write of 1064384. Progress counts received bytes, including
    // those still waiting. A failed write keeps its reason in `failure_` and returns false, before
    // the progress is touched.
    bool ReceiveData(const char* data, std::size_t length) override {
        try {
            pending_.append(data, length);
            if (pending_.size() >= kApkFragment) Flush();
        } catch (const std::exception& e) {
            failure_ = e.what();
            LOG::Error("DownloadApk: {0}", failure_);
            return false;
        }
        downloaded_ += std::int64_t(length);
        const float fraction = ProgressFraction(downloaded_, length_);
        const std::string text = ProgressText(downloaded_, length_);
        VersionUi::UpdateProgress(fraction, text);
        auto& manager = UpdateManager::Instance();
        manager.percent = fraction;
        manager.description = text;
        return true;
    }
    void CompleteContent() override {
        try {
            // The rest below one fragment is written here, before Commit gives the file its name.
            // An exception leaves `complete_` false, which the routine checks because the transfer
            // itself may have succeeded.
            Flush();
            file_.Commit();
            complete_ = true;
        } catch (const std::exception& e) {
            failure_ = e.what();
            LOG::Error("DownloadApk: {0}", failure_);
        }
    }

    bool complete() const { return complete_; }
    const std::string& failure() const { return failure_; }

private:
    void Flush() {
        if (pending_.empty()) return;
        file_.Write(pending_);
        pending_.clear();
    }

    AtomicFile file_;
    std::string pending_;
    std::int64_t downloaded_ = 0;
    std::int64_t length_ = 0;
    bool complete_ = false;
    std::string failure_;
};

Routine DownloadApkRoutine(std::string apkurl) {
    VersionUi::DisplayLoading();
    CheckGameVersion::SetPhase("download");
    const fs::path path = Application::persistentDataPath() + AppConst::ApkName;
    std::shared_ptr<WebRequest> request;
    std::shared_ptr<ApkHandler> handler;
    try {
        std::error_code ec;
        fs::remove(path, ec);  // every attempt starts from zero
        fs::create_directories(path.parent_path());
        handler = std::make_shared<ApkHandler>(path);
        request = WebRequest::Get(apkurl);
        request->SetRequestHeader("Cache-Control", "no-cache");
        // A package may take long; a server that stops sending may not.
        request->stallTimeout = CheckGameVersion::apkStallTimeout;
        request->SetDownloadHandler(handler);
    } catch (const std::exception& e) {
        LOG::Error("DownloadApk: {0}", e.what());
        request.reset();
    }
    if (request) {
        auto op = request->SendWebRequest();
        co_await op;
        if (request->result() == WebRequestResult::Success && handler->complete()) {
            VersionUi::UpdateInstall();
            CheckGameVersion::SetPhase("install");
            NativeBridge::Ensure()->InstallAPK(path.string());
            co_return;
        }
        CheckGameVersion::SetPhase({});
        LOG::Error("DownloadApk {0}: {1}", UrlForLog(apkurl),
                   handler->failure().empty() ? request->error() : handler->failure());
    }
    VersionUi::Show(
        GetText(Text::ApkDownloadFailed), [apkurl] { CheckGameVersion::DownloadApk(apkurl); },
        [] { VersionUi::Quit(); });
}

}  // namespace

// The "{0}" in NewVersion and MobileData is still in the returned text; SizeText fills it in.
std::string GetText(Text text) {
    switch (text) {
        case Text::CheckFailed:
            return Pick("检查更新失败，请重试", "檢查更新失敗，請重試",
                        "Check for update failed, please try again");
        case Text::NewVersion:
            return Pick("检测到有新版本（{0}M），是否更新至最新版本？",
                        "檢測到有新版本（{0}M），是否更新至最新版本？",
                        "A new version({0}M) is detected, do you update to the latest version?");
        case Text::VersionTitle: return Pick("版本更新", "版本更新", "Version Update");
        case Text::UpdateButton: return Pick("更新", "更新", "Update");
        case Text::CancelButton: return Pick("取消", "取消", "Cancel");
        case Text::SkipButton: return Pick("跳过", "跳過", "Skip");
        case Text::ApkDownloadFailed:
            return Pick("网络不稳定，版本更新失败，请重试？", "網絡不穩定，版本更新失敗，請重試？",
                        "The network is unstable and the version update failed. Please try "
                        "again?");
        case Text::MobileData:
            return Pick("本次版本大小{0}MB，请更新后再进入游戏\n\n<size=30>您正使用移动流量</size>",
                        "本次版本大小{0}MB，請更新後再進入遊戲\n\n<size=30>您正使用移動流量</size>",
                        "Size of this version is {0}MB, Please update before entering the "
                        "game\n\n<size=30>You are using mobile data.</size>");
        case Text::ResDownloadFailed:
            return Pick("网络不稳定，下载数据包失败，请重试？",
                        "網絡不穩定，下載數據包失敗，請重試？",
                        "The network is unstable and the download of the data package failed. "
                        "Please try again?");
        case Text::VerifyFailed:
            return Pick("验证数据失败，请重新下载", "驗證數據失敗，請重新下載",
                        "Failed to verify data, please download again");
        case Text::UnpackFailed:
            return Pick("更新异常，请重试", "更新異常，請重試",
                        "Update abnormal, please try again");
    }
    // Reached for a value that matches no case, since the switch has no default.
    return {};
}

std::string SizeText(Text text, std::int64_t bytes) {
    return ReplaceSize(GetText(text), bytes);
}

std::string ProgressText(std::int64_t downloaded, std::int64_t length) {
    return Download::HotResDownloader::ToByteUnitFormat(downloaded) + "M/" +
           Download::HotResDownloader::ToByteUnitFormat(length) + "M";
}

float ProgressFraction(std::int64_t downloaded, std::int64_t length) {
    // A length of zero or less, as before one has been announced, gives 0 and avoids the division.
    // More bytes than announced are capped: 3 of 2 gives 1, not 1.5. Dividing as double keeps
    // large byte counts precise until the final cast.
    if (length <= 0) return 0;
    return std::clamp(float(double(downloaded) / double(length)), 0.0f, 1.0f);
}

std::int64_t TicksNow() {
    return LocalTicksNow();
}

// Prefers AppMain, then a host made earlier, then a new one, so repeated calls without AppMain
// share one object. It is marked DontDestroyOnLoad so that a scene change does not take the
// running coroutines with it.
Component* CheckGameVersion::Host() {
    if (AppMain* main = AppMain::Instance()) return main;
    if (GameObject* go = GameObject::Find("/VersionCheckHost"))
        if (auto* host = go->GetComponent<VersionCheckHost>()) return host;
    GameObject* go = GameObject::Create("VersionCheckHost");
    GameObject::DontDestroyOnLoad(go);
    return go->AddComponent<VersionCheckHost>();
}

void CheckGameVersion::SetPhase(std::string next) {
    if (next == phase) return;
    phase = std::move(next);
    if (onPhase) onPhase();
}

// The routine gets its own shared_ptr, which keeps the checker alive between frames;
// shared_from_this throws if no shared_ptr owns the object.
void CheckGameVersion::Start() {
    Host()->StartCoroutine(RequestVersion(shared_from_this()));
}

void CheckGameVersion::DownloadApk(const std::string& apkurl) {
    Host()->StartCoroutine(DownloadApkRoutine(apkurl));
}

void CheckGameVersion::CheckHotRes() {
    Host()->StartCoroutine(CheckHotResRoutine(shared_from_this()));
}

Routine CheckGameVersion::RequestVersion(std::shared_ptr<CheckGameVersion> self) {
    VersionUi::DisplayLoading();
    SetPhase("check");
    LOG::Log("AppConst.UpdateUrl------:" + UrlForLog(AppConst::UpdateUrl));
    std::shared_ptr<WebRequest> request;
    try {
        const std::string param =
            AppConst::UpdateChannel.empty() ? AppConst::Channel : AppConst::UpdateChannel;
        request = WebRequest::Post(AppConst::UpdateUrl, {{"cmd", "version"},
                                                         {"param", param},
                                                         {"type", "Android"},
                                                         {"version", AppConst::AppVersion()}});
        request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>(kMaxAnswerBytes));
        request->timeout = self->update_timeout;
    } catch (const std::exception& e) {
        LOG::Error("CheckGameVersion: {0}", e.what());
        request.reset();
    }
    LOG::Log("检测版本更新内容Android****AppConst.AppVersion" + AppConst::AppVersion() +
             "---AppConst.Channel-" + AppConst::Channel + "--AppConst.UpdateChannel" +
             AppConst::UpdateChannel);
    if (request) {
        auto op = request->SendWebRequest();
        co_await op;
    }
    if (!request || request->result() != WebRequestResult::Success ||
        request->responseCode() != 200) {
        LOG::Error("接服务器失败，请检查网络");
        self->Complete(false, false);
        co_return;
    }
    const std::string body = request->text();
    request.reset();
    // The body carries the encrypted addresses: only its size is logged.
    LOG::Log("result {0} -------return------svr response data!!!!!!!",
             std::to_string(body.size()) + " bytes");
    try {
        self->Decided(Decide(ParseVersionAnswer(body)));
    } catch (const std::exception& e) {
        LOG::Error("json parse error {0}", e.what());
        SetPhase({});
        VersionUi::Show(
            GetText(Text::CheckFailed), [self] { self->Start(); }, [] { VersionUi::Quit(); });
    }
}

void CheckGameVersion::Decided(const Decision& d) {
    if (d.resources) {
        // Has to be stored before CheckHotRes, whose routine takes its base address from here.
        UpdateManager::Instance().hotresUpdateUrl = d.baseUrl;
        LOG::Log("hotresUpdateUrl {0}", UrlForLog(d.baseUrl));
        CheckHotRes();
        return;
    }
    VersionUi::SetTitle(GetText(Text::VersionTitle));
    // The first name labels the refusing button: "Cancel" when the update is forced and refusing
    // quits, "Skip" when the user may go on without it.
    VersionUi::SetButtonName(GetText(d.forceUpdate ? Text::CancelButton : Text::SkipButton),
                             GetText(Text::UpdateButton));
    auto self = shared_from_this();
    VersionUi::Show(
        SizeText(Text::NewVersion, d.size),
        [d] {
            if (d.install)
                DownloadApk(d.apkurl);
            else
                VersionUi::OpenURL(d.apkurl);
        },
        [self, force = d.forceUpdate] {
            if (force) {
                VersionUi::Quit();
                return;
            }
            // Skipping reports (false, false), the same pair as a failed check, so listeners
            // cannot tell the two apart by the arguments.
            VersionUi::CloseProgress();
            self->Complete(false, false);
        },
        !d.install);
}

Routine CheckGameVersion::CheckHotResRoutine(std::shared_ptr<CheckGameVersion> self) {
    const std::string base = UpdateManager::Instance().hotresUpdateUrl;
    // Shared with the fetch's callback, which may outlive this routine.
    struct Fetch {
        std::shared_ptr<WebRequest> www;
        bool done = false;
    };
    auto fetch = std::make_shared<Fetch>();
    Ref<WebDownloadComp> comp;
    try {
        comp = Ref<WebDownloadComp>(WebDownloadComp::Get());
        comp->url = base + "/" + AppConst::HotresVersionNum + "?t=" + std::to_string(TicksNow());
        comp->maxBytes = 64 << 10;  // a version number
        comp->CreateWebRequest()->timeout = self->update_timeout;
        comp->onCompelete = [fetch](const std::shared_ptr<WebRequest>& www) {
            fetch->www = www;
            fetch->done = true;
        };
        comp->Download();
    } catch (const std::exception& e) {
        LOG::Error("get version num = {0}", e.what());
        fetch->done = true;
    }
    // Raw pointers in the wait: a shared_ptr copied into a temporary of a co_await expression
    // is released twice by GCC.
    co_await WaitUntil([f = fetch.get()] { return f->done; });
    if (comp) GameObject::Destroy(comp->gameObject());
    std::shared_ptr<WebRequest> fetched = std::move(fetch->www);
    if (!fetched || fetched->result() != WebRequestResult::Success || !fetched->error().empty()) {
        if (fetched) LOG::Error("get version num = {0}", fetched->error());
        VersionUi::CloseProgress();
        self->Complete(false, false);
        co_return;
    }
    const std::string num = fetched->text();
    fetched.reset();

    auto task = std::make_shared<GetUpdateFilesTask>(base, DataFolders::DataZipPath(), num);
    task->timeOut = self->update_timeout;
    std::optional<std::string> error;
    task->OnCompelete = [&error](const std::string& e) { error = e; };
    co_await task->Run();
    task->OnCompelete = nullptr;
    if (!error || !error->empty()) {
        self->Complete(false, false);
        co_return;
    }
    LOG::Log("task.totalSize {0}", task->totalSize);
    if (task->totalSize > 0 || task->hasUpdate()) {
        self->StartHotres(task);
        co_return;
    }
    VersionUi::CloseProgress();
    self->Complete(false, true);
}

void CheckGameVersion::StartHotres(const std::shared_ptr<GetUpdateFilesTask>& task) {
    if (OnStartHotres) {
        try {
            OnStartHotres.Call();
        } catch (const std::exception& e) {
            LOG::Error("CheckGameVersion.OnStartHotres: {0}", e.what());
        }
    }
    switch (Application::internetReachability()) {
        case NetworkReachability::ReachableViaLocalAreaNetwork: Download(task); break;
        case NetworkReachability::ReachableViaCarrierDataNetwork: {
            VersionUi::SetTitle(GetText(Text::VersionTitle));
            VersionUi::SetButtonName(GetText(Text::CancelButton), GetText(Text::UpdateButton));
            auto self = shared_from_this();
            VersionUi::Show(
                SizeText(Text::MobileData, task->totalSize), [self, task] { self->Download(task); },
                [] { VersionUi::Quit(); });
            break;
        }
        case NetworkReachability::NotReachable:
            // Retry once the player has the network back, instead of waiting with the panel up.
            LOG::Warn("CheckGameVersion: no network at the download decision");
            RetryDialog(Text::ResDownloadFailed);
            break;
    }
}

void CheckGameVersion::Download(const std::shared_ptr<GetUpdateFilesTask>& task) {
    auto self = shared_from_this();
    if (task->updateFiles.empty()) {
        Host()->StartCoroutine(VerifyAndUnpack(self, task));
        return;
    }
    SetPhase("download");
    Tormik::Downloader::MaxMergeCount = kMergeLimit;
    Download::HotResDownloader* d = Download::HotResDownloader::Get();
    d->SetDownloadFiles(task->updateFiles, UpdateManager::Instance().hotresUpdateUrl,
                        DataFolders::DataZipPath());
    Ref<Download::HotResDownloader> ref(d);
    d->StartWithCB([self, task, ref](bool) {
        const bool ok = ref && ref->IsSuccess();
        if (ref) GameObject::Destroy(ref->gameObject());
        if (ok)
            Host()->StartCoroutine(VerifyAndUnpack(self, task));
        else
            self->RetryDialog(Text::ResDownloadFailed);
    });
}

Routine CheckGameVersion::VerifyAndUnpack(std::shared_ptr<CheckGameVersion> self,
                                          std::shared_ptr<GetUpdateFilesTask> task) {
    VersionUi::UpdateDecompress();
    SetPhase("verify");
    auto verify = std::make_shared<VerifyCompressFilesTask>(task->updateFiles);
    Host()->StartCoroutine(verify->Run());
    UpdateStage::Reach("verify");
    co_await WaitUntil([v = verify.get()] { return v->isFinish; });
    if (!verify->verify) {
        self->RetryDialog(Text::VerifyFailed);
        co_return;
    }

    SetPhase("unpack");
    auto unpack = std::make_shared<DecompressTask>(task->needUncompressFiles);
    if (!task->needUncompressFiles.empty())
        if (auto* rm = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource))
            rm->Clear();
    co_await unpack->Run();
    if (unpack->error) {
        self->RetryDialog(Text::UnpackFailed);
        co_return;
    }
    try {
        UpdateManager::Instance().Complete(0);
    } catch (const std::exception& e) {
        // version.txt keeps the old list: the next attempt redoes the unpacking.
        LOG::Error("CheckGameVersion: the version list was not committed: {0}", e.what());
        self->RetryDialog(Text::UnpackFailed);
        co_return;
    }
    UpdateStage::Reach("commit");
    VersionUi::CloseProgress();
    Post(2);
    self->Complete(true, true);
}

void CheckGameVersion::RetryDialog(Text text) {
    SetPhase({});
    auto self = shared_from_this();
    VersionUi::Show(
        GetText(text),
        [self] {
            // The retry is counted before the check it starts can post anything of its own.
            Post(3);
            self->CheckHotRes();
        },
        [] { VersionUi::Quit(); });
}

void CheckGameVersion::Complete(bool isHotres, bool isSucces) {
    SetPhase({});
    VersionUi::CloseProgress();
    if (OnComplete) {
        try {
            OnComplete(isHotres, isSucces);
        } catch (const std::exception& e) {
            LOG::Error("CheckGameVersion.OnComplete: {0}", e.what());
        }
    }
    if (OnCompleteCB) {
        try {
            OnCompleteCB.Call(isHotres, isSucces);
        } catch (const std::exception& e) {
            LOG::Error("CheckGameVersion.OnCompleteCB: {0}", e.what());
        }
    }
}

}  // namespace reef::Version
