/*
 * Carries the boot from the first component callback to running scripts. Start either goes
 * straight to OnInitialize or, in update mode, runs StartRoutine, which brings the data folder up
 * to the application version and then passes through the version check to OnInitialize. Other
 * managers are looked up by name through the facade at the moment of use, and a missing one is
 * skipped. The bundle and extraction functions only forward to BundleHeader and DataFolderPrep.
 */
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
#include "install/thread_manager.h"
#include "install/update_commit.h"
#include "log/log.h"
#include "modules/data_folder_prep.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"
#include "startup/manager_name.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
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
    return DataFolderPrep::ExtractFile(std::move(localPath), std::move(writePath), ok);
}

namespace {
// The operation and both strings are taken by value because the coroutine outlives the call that
// started it. Locals are destroyed before parameters, so the raw pointer in the guard is still
// valid when its destructor runs.
Routine ExtractFor(std::shared_ptr<ExtractFileOperation> op, std::string localPath,
                   std::string writePath) {
    // Marks the operation done however the routine ends: finished, or dropped unfinished.
    struct Done {
        ExtractFileOperation* op;
        ~Done() { op->done = true; }
    } done{op.get()};
    bool ok = false;
    co_await GameManager::ExtractFile(std::move(localPath), std::move(writePath), &ok);
    // Written before the guard sets done at scope exit, so a caller that polls done and then reads
    // ok sees the final result. A routine dropped during the wait leaves ok false.
    op->ok = ok;
}
}  // namespace

std::shared_ptr<ExtractFileOperation> GameManager::StartExtractFile(std::string localPath,
                                                                    std::string writePath) {
    auto op = std::make_shared<ExtractFileOperation>();
    // The pointer is copied, not moved, since the caller needs the same operation to poll.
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
    // Without update mode StartRoutine never runs, so prepared() stays false although the boot
    // completes.
    if (!AppConst::UpdateMode) {
        OnInitialize();
        return;
    }
    StartCoroutine(StartRoutine());
}

Routine GameManager::StartRoutine() {
    const std::string local = DataFolderPrep::StoredLocalVersion();
    LOG::Log("version " + local);
    // Any difference counts, not just a newer version: stored "1.2" with application "1.1" also
    // prepares the folder.
    if (local != AppConst::AppVersion()) {
        auto prep = DataFolderPrep::Result::Failed;
        co_await DataFolderPrep::Prepare(&prep);
        if (prep == DataFolderPrep::Result::Prepared) DataFolderPrep::StoreLocalVersion();
        if (prep == DataFolderPrep::Result::Failed)
            // "LocalVersion" stays as it was, so the next start prepares the folder again. The
            // boot goes on: the version check can still repair the folder, and the scripts
            // report what they miss.
            LOG::Error("GameManager: the data folder " + DataFolders::DataPath() +
                       " was not prepared; it will be prepared again at the next start");
    }
    // Set after a failed preparation too: it says that the step is over, not that it succeeded.
    prepared_ = true;
    if (!AppConst::UpdateCheck) {
        OnInitialize();
        co_return;
    }
    co_await NextFrame{};
    RequestUpdateUrl();
}

void GameManager::RequestUpdateUrl() {
    if (!versionCheck) {
        LOG::Warn("GameManager: this build has no version check; starting without it");
        OnInitialize();
        return;
    }
    // The checker may finish after this manager is destroyed, so the callback holds a Ref and
    // tests it instead of capturing a bare this.
    versionCheck(*this, [ref = Ref<GameManager>(this)] {
        if (ref) ref->OnInitialize();
    });
}

void GameManager::OnInitialize() {
    LOG::Log("oninitialize");
    // The manifest is reloaded before the scripts start, so they begin with the one left by any
    // update.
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
    // The lambda only describes how to add the manager; nothing is created until the factory is
    // run with a facade.
    ManagerFactories::Define(ManagerName::Game, [](Facade& f) -> Component* {
        return f.AddManager<GameManager>(ManagerName::Game);
    });
}

}  // namespace reef
