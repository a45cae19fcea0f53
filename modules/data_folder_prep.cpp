#include "modules/data_folder_prep.h"

#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "crypto/crypto_prefs.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/io/atomic_file.h"
#include "engine/io/web_request.h"
#include "log/log.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"

namespace reef::DataFolderPrep {

namespace fs = std::filesystem;

namespace {
const char* PlatformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    }
    return "Unknown";
}

// The version files a prepared data folder starts with: packaged name -> installed name.
constexpr std::pair<const char*, const char*> kVersionFiles[] = {
    {AppConst::HotresVersion, AppConst::HotresVersion},
    {AppConst::HotresVersionNum, AppConst::HotresVersionNum},
    {AppConst::HotresVersion, AppConst::HotresRemoteVersion}};

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Windows builds whose channel code does not start with "GFPC" keep an existing folder;
// everywhere else it is wiped. Whether the folder is new comes back in *isNew.
bool ResetDataFolder(bool* isNew) {
    const std::string assetDir = DataFolders::DataPath();
    const bool keepFolder = Application::platform() == RuntimePlatform::WindowsPlayer &&
                            AppConst::ChannelCode.substr(0, 4) != "GFPC";
    try {
        if (keepFolder) {
            *isNew = !fs::exists(assetDir);
            if (*isNew) fs::create_directories(assetDir);
        } else {
            if (fs::exists(assetDir)) fs::remove_all(assetDir);
            fs::create_directories(assetDir);
            *isNew = true;
        }
        return true;
    } catch (const std::exception& e) {
        LOG::Error(std::string("GameManager: cannot prepare the data folder: ") + e.what());
        return false;
    }
}

// A packaged file is read on the web I/O thread. Waiting for it here, up to kReadBudget seconds
// of a frame, extracts a run of small files in one frame instead of one a frame; past the budget
// the routine waits for the read across frames as usual. On a manual clock the wait has no
// budget, so that a run takes the same frames on every machine.
constexpr double kReadBudget = 0.010;

bool ReadWithinFrame(WebRequest& request) {
    using Steady = std::chrono::steady_clock;
    static int frame = -1;
    static Steady::time_point until;
    if (Time::frameCount() != frame) {
        frame = Time::frameCount();
        until = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                    std::chrono::duration<double>(kReadBudget));
    }
    if (!request.local()) return request.isDone();
    const bool bounded = Time::clock().realTime();
    while (!request.isDone()) {
        const double left = std::chrono::duration<double>(until - Steady::now()).count();
        if (bounded && left <= 0) return false;
        WebRequest::WaitForLocalFiles(bounded ? left : 1.0);
        WebRequest::PumpMainThread();
    }
    return true;
}

// withinFrame: the host's own preparation, which reads packaged files within the frame's budget.
Routine Extract(std::string localPath, std::string writePath, bool* ok, bool withinFrame) {
    auto request = WebRequest::Get(localPath);
    auto sent = request->SendWebRequest();
    if (!withinFrame || !ReadWithinFrame(*request)) co_await sent;
    bool written = false;
    if (request->result() != WebRequestResult::Success) {
        LOG::Error("ExtractFile: cannot read " + localPath + ": " + request->error());
    } else {
        try {
            WriteFileAtomically(writePath, request->text());
            written = true;
        } catch (const std::exception& e) {
            LOG::Error(std::string("ExtractFile: ") + e.what());
        }
    }
    if (ok) *ok = written;
}

// Android: every "init.txt" entry, then the version files, each extracted before the next.
Routine ExtractPackagedFiles(bool* ok) {
    *ok = false;
    const std::string packaged = Application::streamingAssetsPath();
    const std::string data = DataFolders::DataPath();
    auto list = WebRequest::Get(packaged + "/" + AppConst::InitFile);
    auto sent = list->SendWebRequest();
    if (!ReadWithinFrame(*list)) co_await sent;
    if (list->result() != WebRequestResult::Success) {
        LOG::Error("GameManager: cannot read " + packaged + "/" + AppConst::InitFile + ": " +
                   list->error());
        co_return;
    }
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& line : SplitCrLf(list->text())) {
        // Every entry is a path inside the packaged folder.
        const fs::path rel = fs::path(line).lexically_normal();
        if (rel.is_absolute() || rel.empty() || *rel.begin() == "..") {
            LOG::Error("GameManager: " + std::string(AppConst::InitFile) +
                       " names a file outside the packaged folder: " + line);
            co_return;
        }
        const std::string source = (fs::path(packaged) / line).string();
        copies.emplace_back(source, data + source.substr(packaged.size()));
    }
    for (auto [from, to] : kVersionFiles)
        copies.emplace_back(packaged + "/" + from, data + "/" + to);
    for (auto& [source, dest] : copies) {
        bool extracted = false;
        co_await Extract(source, dest, &extracted, true);
        if (!extracted) co_return;
    }
    *ok = true;
}

bool CopyVersionFiles() {
    const std::string packaged = Application::streamingAssetsPath();
    const std::string data = DataFolders::DataPath();
    try {
        for (auto [from, to] : kVersionFiles) fs::copy_file(packaged + "/" + from, data + "/" + to);
        return true;
    } catch (const std::exception& e) {
        LOG::Error(std::string("GameManager: cannot copy the version files: ") + e.what());
        return false;
    }
}
}  // namespace

Routine ExtractFile(std::string localPath, std::string writePath, bool* ok) {
    return Extract(std::move(localPath), std::move(writePath), ok, false);
}

Routine Prepare(Result* result) {
    *result = Result::Failed;
    bool isNew = false;
    if (!ResetDataFolder(&isNew)) co_return;
    if (auto* rm = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource))
        rm->UpdateMainifest();
    LOG::Log(std::string("application init : ") + PlatformName(Application::platform()));
    if (Application::platform() == RuntimePlatform::Android) {
        bool extracted = false;
        co_await ExtractPackagedFiles(&extracted);
        if (extracted) *result = Result::Prepared;
    } else if (!isNew) {  // a kept Windows folder: no copies, no new LocalVersion
        *result = Result::Kept;
    } else if (CopyVersionFiles()) {
        *result = Result::Prepared;
    }
}

std::string StoredLocalVersion() {
    try {
        return CryptoPrefs::GetString("LocalVersion", "");
    } catch (const std::exception& e) {
        LOG::Error(std::string("GameManager: cannot read LocalVersion: ") + e.what());
        return {};
    }
}

void StoreLocalVersion() {
    try {
        CryptoPrefs::SetString("LocalVersion", AppConst::AppVersion());
        CryptoPrefs::Save();
    } catch (const std::exception& e) {
        // As a failed preparation: logged, and the next start prepares again.
        LOG::Error(std::string("GameManager: cannot store LocalVersion: ") + e.what());
    }
}

}  // namespace reef::DataFolderPrep
