#include "boot/game_manager.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "core/app_const.h"
#include "core/bundle_header.h"
#include "core/data_folders.h"
#include "crypto/crypto_prefs.h"
#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/io/atomic_file.h"
#include "engine/io/web_request.h"
#include "log/log.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"
#include "update/thread_manager.h"
#include "update/update_commit.h"

namespace reef {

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

reef::ResourceManager* Resources() {
    return AppFacade::Instance().GetManager<reef::ResourceManager>(ManagerName::Resource);
}
}  // namespace

std::shared_ptr<AssetBundle> GameManager::LoadFromFile(const std::string& filePath) {
    return BundleHeader::LoadFromFile(filePath);
}
std::shared_ptr<AssetBundle> GameManager::LoadAndDecode(const std::string& resFile) {
    return BundleHeader::LoadAndDecode(resFile);
}
int GameManager::GetBuffKeyLen() {
    return BundleHeader::GetBuffKeyLen();
}

Routine GameManager::ExtractFile(std::string localPath, std::string writePath, bool* ok) {
    auto request = WebRequest::Get(localPath);
    co_await request->SendWebRequest();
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

namespace {
Routine ExtractFor(std::shared_ptr<ExtractFileOperation> op, std::string localPath,
                   std::string writePath) {
    // Marks the operation done however the routine ends: finished, or dropped unfinished.
    struct Done {
        ExtractFileOperation* op;
        ~Done() { op->done = true; }
    } done{op.get()};
    bool ok = false;
    co_await GameManager::ExtractFile(std::move(localPath), std::move(writePath), &ok);
    op->ok = ok;
}
}  // namespace

std::shared_ptr<ExtractFileOperation> GameManager::StartExtractFile(std::string localPath,
                                                                    std::string writePath) {
    auto op = std::make_shared<ExtractFileOperation>();
    StartCoroutine(ExtractFor(op, std::move(localPath), std::move(writePath)));
    return op;
}

void GameManager::Awake() {
    GameObject::DontDestroyOnLoad(gameObject());
    ThreadManager::Init();
}

void GameManager::Start() {
    // Before anything reads the data folder: an update cut short at its commit is finished.
    if (AppConst::UpdateMode)
        UpdateCommit::Recover(DataFolders::DataPath(), DataFolders::DataZipPath());
    if (auto* rm = Resources()) rm->InitStartUp();
    if (!AppConst::UpdateMode) {
        OnInitialize();
        return;
    }
    StartCoroutine(StartRoutine());
}

Routine GameManager::StartRoutine() {
    const std::string local = StoredLocalVersion();
    LOG::Log("version " + local);
    if (local != AppConst::AppVersion()) {
        Prep prep = Prep::Failed;
        co_await PrepareDataFolder(&prep);
        if (prep == Prep::Prepared) StoreLocalVersion();
        if (prep == Prep::Failed)
            // "LocalVersion" stays as it was, so the next start prepares the folder again. The
            // boot goes on: the version check can still repair the folder, and the scripts
            // report what they miss.
            LOG::Error("GameManager: the data folder " + DataFolders::DataPath() +
                       " was not prepared; it will be prepared again at the next start");
    }
    prepared_ = true;
    if (!AppConst::UpdateCheck) {
        OnInitialize();
        co_return;
    }
    co_await NextFrame{};
    RequestUpdateUrl();
}

std::string GameManager::StoredLocalVersion() {
    try {
        return CryptoPrefs::GetString("LocalVersion", "");
    } catch (const std::exception& e) {
        LOG::Error(std::string("GameManager: cannot read LocalVersion: ") + e.what());
        return {};
    }
}

void GameManager::StoreLocalVersion() {
    try {
        CryptoPrefs::SetString("LocalVersion", AppConst::AppVersion());
        CryptoPrefs::Save();
    } catch (const std::exception& e) {
        // As a failed preparation: logged, and the next start prepares again.
        LOG::Error(std::string("GameManager: cannot store LocalVersion: ") + e.what());
    }
}

Routine GameManager::PrepareDataFolder(Prep* result) {
    *result = Prep::Failed;
    bool isNew = false;
    if (!ResetDataFolder(&isNew)) co_return;
    if (auto* rm = Resources()) rm->UpdateMainifest();
    LOG::Log(std::string("application init : ") + PlatformName(Application::platform()));
    if (Application::platform() == RuntimePlatform::Android) {
        bool extracted = false;
        co_await ExtractPackagedFiles(&extracted);
        if (extracted) *result = Prep::Prepared;
    } else if (!isNew) {  // a kept Windows folder: no copies, no new LocalVersion
        *result = Prep::Kept;
    } else if (CopyVersionFiles()) {
        *result = Prep::Prepared;
    }
}

// Windows builds whose channel code does not start with "GFPC" keep an existing folder;
// everywhere else it is wiped. Whether the folder is new comes back in *isNew.
bool GameManager::ResetDataFolder(bool* isNew) {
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

// Android: every "init.txt" entry, then the version files, each extracted before the next.
Routine GameManager::ExtractPackagedFiles(bool* ok) {
    *ok = false;
    const std::string packaged = Application::streamingAssetsPath();
    const std::string data = DataFolders::DataPath();
    auto list = WebRequest::Get(packaged + "/" + AppConst::InitFile);
    co_await list->SendWebRequest();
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
        co_await ExtractFile(source, dest, &extracted);
        if (!extracted) co_return;
    }
    *ok = true;
}

bool GameManager::CopyVersionFiles() {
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

void GameManager::RequestUpdateUrl() {
    if (!versionCheck) {
        LOG::Warn("GameManager: this build has no version check; starting without it");
        OnInitialize();
        return;
    }
    versionCheck(*this, [ref = Ref<GameManager>(this)] {
        if (ref) ref->OnInitialize();
    });
}

void GameManager::OnInitialize() {
    LOG::Log("oninitialize");
    if (auto* rm = Resources()) rm->UpdateMainifest();
    if (auto* lua = AppFacade::Instance().GetManager<reef::LuaManager>(ManagerName::Lua))
        lua->InitStart();
    initialize = true;
}

void GameManager::QuitGame() {
    Application::Quit();
}

void GameManager::OnDestroy() {
    auto& facade = AppFacade::Instance();
    if (auto* net = facade.GetManager<reef::NetworkManager>(ManagerName::Network)) net->Unload();
    if (auto* lua = facade.GetManager<reef::LuaManager>(ManagerName::Lua)) lua->Close();
    LOG::Log("~GameManager was destroyed");
}

void RegisterGameManager() {
    ComponentRegistry::Register<GameManager>("GameManager");
    ManagerFactories::Define(ManagerName::Game, [](Facade& f) -> Component* {
        return f.AddManager<GameManager>(ManagerName::Game);
    });
}

}  // namespace reef
