#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/routine.h"
#include "startup/manager.h"

namespace reef {

// One ExtractFile started for a caller that cannot wait for a routine (a script): done once the
// extraction has ended, also when it was stopped first (its manager destroyed); `ok` tells
// whether the file was written.
class ExtractFileOperation : public AsyncOperation {
public:
    bool isDone() const override { return done; }
    bool done = false;
    bool ok = false;
};

// The boot manager ("GameManager"): prepares the writable data folder on a new application
// version, runs the version check, reloads the bundle manifest and starts the scripts. It also
// owns the bundle header loaders and shuts the network and the scripts down when destroyed.
class GameManager : public Manager {
public:
    std::string TypeName() const override { return "GameManager"; }

    static inline bool initialize = false;
    static inline bool isUpdateModulChange = false;

    // The 8-byte header in front of every bundle file, and the loaders that skip it.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& filePath);
    static std::shared_ptr<AssetBundle> LoadAndDecode(const std::string& resFile);
    static int GetBuffKeyLen();

    // Fetches localPath through a web request and writes the bytes to writePath. A failed
    // fetch writes nothing: the error is logged with the path and `ok` (when given) is false.
    static Routine ExtractFile(std::string localPath, std::string writePath, bool* ok = nullptr);
    // Runs ExtractFile on this manager; the operation reports its end.
    std::shared_ptr<ExtractFileOperation> StartExtractFile(std::string localPath,
                                                           std::string writePath);

    // The version check. It is provided by the update layer through `versionCheck`; without one
    // the boot logs that it has no version check and goes straight on to OnInitialize.
    void RequestUpdateUrl();
    void RequestStopServerState() { RequestUpdateUrl(); }
    // Starts the version check; calls onComplete when the checker reports completion.
    static inline std::function<void(GameManager&, std::function<void()> onComplete)> versionCheck;

    void OnInitialize();
    void QuitGame();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // True once the start routine has finished preparing the data folder (tests, tools).
    bool prepared() const { return prepared_; }

private:
    Routine StartRoutine();
    bool prepared_ = false;
};

// Adds the boot manager to the start-up command's manager list and the component registry.
void RegisterGameManager();

}  // namespace reef
