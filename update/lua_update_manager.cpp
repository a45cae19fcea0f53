#include "update/lua_update_manager.h"

#include <memory>
#include <string>
#include <string_view>

#include "binding/bindings.h"
#include "binding/class.h"
#include "engine/io/web_request.h"
#include "update/entity_map.h"
#include "update/update_manager.h"

namespace reef::lua {

// Records by name: a table of record copies; from a table in its iteration order.
template <>
struct Convert<EntityMap> {
    using Table = std::map<std::string, FileEntity>;
    static bool Check(lua_State* L, int idx) { return Convert<Table>::Check(L, idx); }
    static EntityMap Get(lua_State* L, int idx) {
        idx = AbsIndex(L, idx);
        if (lua_type(L, idx) != LUA_TTABLE) ThrowTypeError(L, idx, "table");
        EnsureStack(L, 4);
        EntityMap out;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            lua_pushvalue(L, -2);  // convert a copy: lua_tolstring would change the key itself
            try {
                std::string name = Convert<std::string>::Get(L, -1);
                out.Set(name, Convert<FileEntity>::Get(L, -2));
            } catch (const ArgError& e) {
                detail::RethrowElement(e, idx, "[" + detail::KeyText(L, -1) + "]");
            }
            lua_pop(L, 2);
        }
        return out;
    }
    static int Push(lua_State* L, const EntityMap& m) {
        EnsureStack(L, 4);
        lua_createtable(L, 0, int(m.size()));
        for (const auto& [name, e] : m) {
            Convert<std::string>::Push(L, name);
            Convert<FileEntity>::Push(L, e);
            lua_rawset(L, -3);
        }
        return 1;
    }
};

}  // namespace reef::lua

namespace reef {

namespace {

template <EntityMap UpdateManager::*M>
auto MapGet() {
    return [](const UpdateManager& m) -> const EntityMap& { return m.*M; };
}
template <EntityMap UpdateManager::*M>
auto MapSet() {
    return [](UpdateManager& m, EntityMap v) { m.*M = std::move(v); };
}

}  // namespace

void BindUpdateManager(lua_State* L) {
    lua::Class<FileEntity>(L, "FileEntity")
        .Static("New", [] { return std::make_shared<FileEntity>(); })
        .Field("fileName", &FileEntity::fileName)
        .Field("filePath", &FileEntity::filePath)
        .Field("savePath", &FileEntity::savePath)
        .Field("fileUrl", &FileEntity::fileUrl)
        .Field("www", &FileEntity::www)
        .Field("size", &FileEntity::size)
        .Field("error", &FileEntity::error)
        .Field("md5", &FileEntity::md5)
        .Field("module", &FileEntity::module)
        .Field("check", &FileEntity::check)
        .Field("startPos", &FileEntity::startPos)
        .Field("endPos", &FileEntity::endPos);

    lua::Class<UpdateManager>(L, "UpdateManager")
        .StaticProperty("Instance", [] { return UpdateManager::SharedInstance(); })
        .StaticField("allAssetsModule", &UpdateManager::allAssetsModule)
        .Static("ParseVersion",
                [](std::string_view bytes, const std::string& url) {
                    return UpdateManager::ParseVersion(bytes, url);
                })
        .Field("hotresUpdateUrl", &UpdateManager::hotresUpdateUrl)
        .Property("remoteEntities", MapGet<&UpdateManager::remoteEntities>(),
                  MapSet<&UpdateManager::remoteEntities>())
        .Property("localEntities", MapGet<&UpdateManager::localEntities>(),
                  MapSet<&UpdateManager::localEntities>())
        .Field("percent", &UpdateManager::percent)
        .Field("description", &UpdateManager::description)
        .Field("updateSize", &UpdateManager::updateSize)
        .Property(
            "decompressPercent", [](const UpdateManager& m) { return m.decompressPercent.load(); },
            [](UpdateManager& m, float v) { m.decompressPercent = v; })
        .Property("update", MapGet<&UpdateManager::update>(), MapSet<&UpdateManager::update>())
        .Field("m_cacheModuleSize", &UpdateManager::m_cacheModuleSize)
        .Field("m_allDownloadHotresSize", &UpdateManager::m_allDownloadHotresSize)
        .Method("Start", &UpdateManager::Start)
        .Method("Complete", &UpdateManager::Complete)
        .Method("UpdateVersion", &UpdateManager::UpdateVersion)
        .Method("InsertUpdateBundle", &UpdateManager::InsertUpdateBundle)
        .Method("ClearUpdateFiles", &UpdateManager::ClearUpdateFiles)
        .Method("GetUpdateModuleAssetsSize", &UpdateManager::GetUpdateModuleAssetsSize)
        .Method("GetRealUpdateModuleSize", &UpdateManager::GetRealUpdateModuleSize)
        .Method("GetTotalHotresSize", &UpdateManager::GetTotalHotresSize)
        .Method("SetTotalHotresSize", &UpdateManager::SetTotalHotresSize)
        .Method("NeedUpdate", &UpdateManager::NeedUpdate)
        .Method("GetModuleFileEntity", &UpdateManager::GetModuleFileEntity)
        .Method("SetRemoteVersion", &UpdateManager::SetRemoteVersion)
        .Method("SetLocalVersion", &UpdateManager::SetLocalVersion);
}

void RegisterUpdateManagerBindings() {
    lua::Bindings::Add("update_manager", &BindUpdateManager);
}

}  // namespace reef
