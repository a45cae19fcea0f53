#include "modules/lua_modules.h"

#include <memory>
#include <optional>
#include <string>

#include "binding/component_fields.h"
#include "download/hot_res_downloader.h"
#include "download/web_download_task.h"
#include "engine/assets/scene_manager.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"
#include "install/decompress_task.h"
#include "install/verify_compress_files_task.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "modules/download_task.h"
#include "modules/file_fetch_comp.h"
#include "modules/res_download_comp.h"

namespace reef {

void BindModules(lua_State* L) {
    lua::Class<FileFetchComp>(L, "FileFetchComp")
        .Base<Component>()
        .Static("GetComp", &FileFetchComp::GetComp)
        .Static("DownloadFile", &FileFetchComp::DownloadFile)
        .Static("DownloadFiles", &FileFetchComp::DownloadFiles)
        .Static("MoveStreamingAssetsFiles", &FileFetchComp::MoveStreamingAssetsFiles)
        .Static("MoveFiles", &FileFetchComp::MoveFiles)
        .Static("FirstMoveFiles", &FileFetchComp::FirstMoveFiles)
        .Method("DownloadFileCor", &FileFetchComp::DownloadFileCor)
        .Method("DownloadFilesCor", &FileFetchComp::DownloadFilesCor)
        .Method("ExtractFile", &FileFetchComp::ExtractFile)
        .Field("onFinished", &FileFetchComp::onFinished)
        .Property("loadList", [](const FileFetchComp& c) { return c.loadList; });
    lua::BindRegisteredFields(L, lua::Class<FileFetchComp>(L, "FileFetchComp"));

    lua::Class<DownloadTask>(L, "DownloadTask")
        .Property("url", [](const DownloadTask& t) { return t.url; })
        .Property("path", [](const DownloadTask& t) { return t.path; })
        .Property("length", [](const DownloadTask& t) { return t.length; })
        .Property("current", [](const DownloadTask& t) { return t.current; })
        .Property("finish", [](const DownloadTask& t) { return t.finish.load(); })
        .Property("error",
                  [](const DownloadTask& t) {
                      std::string e = t.error();
                      return e.empty() ? std::nullopt : std::optional<std::string>(e);
                  })
        .Property("isStartSubTask", [](const DownloadTask& t) { return t.isStartSubTask; })
        .Property("subTaskFinish", [](const DownloadTask& t) { return t.subTaskFinish.load(); });

    lua::Class<WebDownloadTask>(L, "WebDownloadTask")
        .Property("url", [](const WebDownloadTask& t) { return t.url; })
        .Property("path", [](const WebDownloadTask& t) { return t.path; })
        .Property("error", [](const WebDownloadTask& t) { return t.error; })
        .Property("fileSize", [](const WebDownloadTask& t) { return t.fileSize; })
        .Property("isError", [](const WebDownloadTask& t) { return t.isError; })
        .Property("isDone", [](const WebDownloadTask& t) { return t.isDone; })
        .Property("downloadSize", [](const WebDownloadTask& t) { return t.downloadSize; })
        .Property("fileEntity", [](const WebDownloadTask& t) { return t.fileEntity; });

    using R = ResDownloadComp;
    lua::Class<R>(L, "ResDownloadComp")
        .Base<Component>()
        .Static("ResDownload", &R::ResDownload)
        .Method("StartDownload", &R::StartDownload)
        .Method("DownloadWithFiles", &R::DownloadWithFiles)
        .Method("DownloadWithArray", &R::DownloadWithArray)
        .Method("DownloadFiles", &R::DownloadFiles)
        .Method("SetConcurrentCount", &R::SetConcurrentCount)
        .Method("GetProgress", &R::GetProgress)
        .Method("GetAllSize", &R::GetAllSize)
        .Method("GetCurrentSize", &R::GetCurrentSize)
        .Method("Stop", &R::Stop)
        .Field("isSkipCompress", &R::isSkipCompress)
        .Field("updateting", &R::updateting)
        .Field("needUpdate", &R::needUpdate)
        .Field("decompressing", &R::decompressing)
        .Field("onFinished", &R::onFinished)
        .Field("onDownloadFailed", &R::onDownloadFailed)
        .Field("onVerifyFailed", &R::onVerifyFailed)
        .Field("onCompressFailed", &R::onCompressFailed)
        .Field("onStartDownload", &R::onStartDownload)
        .Field("onStartCompress", &R::onStartCompress)
        .Field("hotresCode", &R::hotresCode)
        .Field("m_concurrentCount", &R::m_concurrentCount)
        .Property("loadRoutine", [](const R& c) { return c.running(); })
        .Property("m_downloader", [](R& c) { return c.download().m_downloader; })
        .Property("m_verifyTask", [](R& c) { return c.download().m_verifyTask; })
        .Property("m_decompressTask", [](R& c) { return c.download().m_decompressTask; });
    lua::BindRegisteredFields(L, lua::Class<R>(L, "ResDownloadComp"));

    lua::Class<AsynLoadScene>(L, "AsynLoadScene")
        .Base<Component>()
        .Field("loadingSlider", &AsynLoadScene::loadingSlider)
        .Property("operation", [](const AsynLoadScene& c) { return c.operation; })
        .Field("updateting", &AsynLoadScene::updateting)
        .Field("needUpdate", &AsynLoadScene::needUpdate)
        .Field("decompressing", &AsynLoadScene::decompressing)
        .Property("loadRoutine", [](const AsynLoadScene& c) { return c.running(); });
    lua::BindRegisteredFields(L, lua::Class<AsynLoadScene>(L, "AsynLoadScene"));

    lua::Class<AsynLoadSceneGlobe>(L, "AsynLoadSceneGlobe")
        .StaticField("nextSceneIndex", &AsynLoadSceneGlobe::nextSceneIndex)
        .StaticField("hotres", &AsynLoadSceneGlobe::hotres)
        .StaticField("loadhandler", &AsynLoadSceneGlobe::loadhandler)
        .Static("StartAsynLoadSceneRoutine", &AsynLoadSceneGlobe::StartAsynLoadSceneRoutine)
        .Static("StopAsynLoadSceneRoutine", &AsynLoadSceneGlobe::StopAsynLoadSceneRoutine);
}

void RegisterModulesBindings() {
    ComponentRegistry::Register<FileFetchComp>("FileFetchComp");
    ComponentRegistry::Register<ResDownloadComp>("ResDownloadComp");
    ComponentRegistry::Register<AsynLoadScene>("AsynLoadScene")
        .Field("loadingSliderPath", &AsynLoadScene::loadingSliderPath);
    lua::Bindings::Add("modules", &BindModules);
}

}  // namespace reef
