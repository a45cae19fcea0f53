// Module package downloads driven by scripts: ResDownloadComp on any object, and the loading
// scene's AsynLoadScene, which brings the next scene's module up to date and then loads it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "install/file_entity.h"
#include "modules/module_download.h"

namespace reef {

class GameObject;
class AsyncSceneLoad;
class Slider;

// The caller commits the module (UpdateManager.Complete) after onFinished.
class ResDownloadComp : public Component {
public:
    std::string TypeName() const override { return "ResDownloadComp"; }

    bool isSkipCompress = false;
    bool updateting = false;
    bool needUpdate = false;
    bool decompressing = false;
    ScriptFunction onFinished;
    ScriptFunction onDownloadFailed;
    ScriptFunction onVerifyFailed;
    ScriptFunction onCompressFailed;
    ScriptFunction onStartDownload;
    ScriptFunction onStartCompress;
    std::int32_t hotresCode = 0;
    std::int32_t m_concurrentCount;

    ResDownloadComp();

    static ResDownloadComp* ResDownload(GameObject* go);
    void StartDownload(std::int32_t code);
    void DownloadWithFiles(std::int32_t code, std::vector<FileEntity> entities);
    void DownloadWithArray(std::int32_t code, std::vector<FileEntity> entities) {
        DownloadWithFiles(code, std::move(entities));
    }
    void DownloadFiles(std::vector<FileEntity> entities);
    void SetConcurrentCount(std::int32_t count) { m_concurrentCount = count; }
    float GetProgress() const;
    std::int32_t GetAllSize() const;
    std::int32_t GetCurrentSize() const;
    void Stop();
    bool running() const { return running_; }

    ModuleDownload& download() { return download_; }

    void OnDestroy() override;

private:
    Routine Load(std::vector<FileEntity> list);
    ModuleDownload download_{updateting, decompressing};
    std::uint64_t loadRoutine_ = 0;
    bool running_ = false;
};

class AsynLoadScene : public Component {
public:
    std::string TypeName() const override { return "AsynLoadScene"; }

    Ref<Slider> loadingSlider;
    std::string loadingSliderPath;  // authored: the slider's path below this object
    std::shared_ptr<AsyncSceneLoad> operation;
    bool updateting = false;
    bool needUpdate = false;
    bool decompressing = false;

    void StartRoutine();
    void StopRoutine();
    bool running() const { return running_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine Check();
    Routine LoadScene();
    Routine Download(std::vector<FileEntity> list);
    void SetSlider(float value);
    ModuleDownload download_{updateting, decompressing};
    std::uint64_t loadRoutine_ = 0;
    bool running_ = false;
};

struct AsynLoadSceneGlobe {
    static inline std::int32_t nextSceneIndex = 0;
    static inline std::int32_t hotres = 0;
    static inline AsynLoadScene* loadhandler = nullptr;
    static void StartAsynLoadSceneRoutine();
    static void StopAsynLoadSceneRoutine();
    static void Reset();
};

}  // namespace reef
