#include "modules/lua_modules.h"

#include <memory>
#include <optional>
#include <string>

#include "binding/bindings.h"
#include "binding/class.h"
#include "binding/component_fields.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"
#include "modules/download_task.h"
#include "modules/file_fetch_comp.h"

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
}

void RegisterModulesBindings() {
    ComponentRegistry::Register<FileFetchComp>("FileFetchComp");
    lua::Bindings::Add("modules", &BindModules);
}

}  // namespace reef
