#include "update/lua_update_manager.h"

#include <memory>
#include <string>
#include <string_view>

#include "engine/io/web_request.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "update/entity_map.h"
#include "update/update_manager.h"

namespace reef::lua {

// Live views of UpdateManager's maps for scripts: a table with no entries of its own whose
// metatable reads, writes, counts and walks (pairs and next, see binding/lua/Pairs.lua) the map
// of the current instance, so `UpdateManager.Instance.update[name] = e` stores the record.
// Values read are copies; store a changed record back by assigning it.
template <class Map>
struct MapView {
    Map& (*map)();
    const char* name;  // "UpdateManager.update"
};

namespace view {

// What a view needs of its map: the key and value conversions, lookups, writes and order.
template <class Map>
struct Traits;

template <>
struct Traits<EntityMap> {
    using Key = std::string;
    static bool Get(lua_State* L, const EntityMap& m, const Key& k) {
        const auto e = m.Find(k);
        if (!e) return false;
        Convert<FileEntity>::Push(L, *e);
        return true;
    }
    static void Set(lua_State* L, EntityMap& m, const Key& k, int value) {
        m.Set(k, Convert<FileEntity>::Get(L, value));
    }
    static void Erase(EntityMap& m, const Key& k) { m.Erase(k); }
    // The entry after `k` (the first for none), pushed as key and value; false at the end.
    static bool Next(lua_State* L, const EntityMap& m, const Key* k) {
        const std::size_t at = k ? m.RowOf(*k) + 1 : 0;  // a key not in the map ends the walk
        if (at >= m.size()) return false;
        Convert<std::string>::Push(L, std::string(m.NameAt(at)));
        Convert<FileEntity>::Push(L, m.At(at));
        return true;
    }
};

template <>
struct Traits<std::map<std::int32_t, std::int32_t>> {
    using Map = std::map<std::int32_t, std::int32_t>;
    using Key = std::int32_t;
    static bool Get(lua_State* L, const Map& m, Key k) {
        auto it = m.find(k);
        if (it == m.end()) return false;
        Convert<std::int32_t>::Push(L, it->second);
        return true;
    }
    static void Set(lua_State* L, Map& m, Key k, int value) {
        m[k] = Convert<std::int32_t>::Get(L, value);
    }
    static void Erase(Map& m, Key k) { m.erase(k); }
    static bool Next(lua_State* L, const Map& m, const Key* k) {
        auto it = k ? m.upper_bound(*k) : m.begin();
        if (it == m.end()) return false;
        Convert<std::int32_t>::Push(L, it->first);
        Convert<std::int32_t>::Push(L, it->second);
        return true;
    }
};

template <class Map>
Map& Of(lua_State* L) {
    auto* v = static_cast<const MapView<Map>*>(lua_touserdata(L, lua_upvalueindex(1)));
    return v->map();
}

template <class Map>
typename Traits<Map>::Key KeyAt(lua_State* L, int idx) {
    return Convert<typename Traits<Map>::Key>::Get(L, idx);
}

template <class Map>
int Index(lua_State* L) {
    if (lua_isnil(L, 2) || !Convert<typename Traits<Map>::Key>::Check(L, 2)) return 0;
    if (!Traits<Map>::Get(L, Of<Map>(L), KeyAt<Map>(L, 2))) lua_pushnil(L);
    return 1;
}

// Runs f; a C++ error becomes a Lua error naming the view (raised outside the C++ frames).
template <class Map, class F>
int Guarded(lua_State* L, F&& f) {
    std::string error;
    try {
        return f();
    } catch (const std::exception& e) {
        auto* v = static_cast<const MapView<Map>*>(lua_touserdata(L, lua_upvalueindex(1)));
        error = std::string(v->name) + ": " + e.what();
    }
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
}

template <class Map>
int NewIndex(lua_State* L) {
    return Guarded<Map>(L, [L] {
        const auto key = KeyAt<Map>(L, 2);
        if (lua_isnil(L, 3))
            Traits<Map>::Erase(Of<Map>(L), key);
        else
            Traits<Map>::Set(L, Of<Map>(L), key, 3);
        return 0;
    });
}

template <class Map>
int NextEntry(lua_State* L) {
    lua_settop(L, 2);
    return Guarded<Map>(L, [L] {
        if (lua_isnil(L, 2)) {
            if (Traits<Map>::Next(L, Of<Map>(L), nullptr)) return 2;
        } else {
            const auto key = KeyAt<Map>(L, 2);
            if (Traits<Map>::Next(L, Of<Map>(L), &key)) return 2;
        }
        lua_pushnil(L);
        return 1;
    });
}

template <class Map>
int Pairs(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, &NextEntry<Map>, 1);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

template <class Map>
int Len(lua_State* L) {
    lua_pushinteger(L, lua_Integer(Of<Map>(L).size()));
    return 1;
}

template <class Map>
int ToString(lua_State* L) {
    auto* v = static_cast<const MapView<Map>*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushfstring(L, "%s (a live view of %d entries)", v->name, int(v->map().size()));
    return 1;
}

}  // namespace view

template <class Map>
struct Convert<MapView<Map>> {
    static bool Check(lua_State* L, int idx) { return lua_istable(L, idx); }
    static int Push(lua_State* L, const MapView<Map>& v) {
        EnsureStack(L, 6);
        lua_newtable(L);
        lua_newtable(L);  // the metatable
        // The view's description lives as long as the program (views of static members).
        new (lua_newuserdata(L, sizeof(MapView<Map>))) MapView<Map>(v);  // trivially destructible
        const int ud = lua_gettop(L);
        auto set = [&](const char* name, lua_CFunction f) {
            lua_pushvalue(L, ud);
            lua_pushcclosure(L, f, 1);
            lua_setfield(L, -3, name);
        };
        set("__index", &view::Index<Map>);
        set("__newindex", &view::NewIndex<Map>);
        set("__next", &view::NextEntry<Map>);
        set("__pairs", &view::Pairs<Map>);
        set("__len", &view::Len<Map>);
        set("__tostring", &view::ToString<Map>);
        lua_setfield(L, -2, "__view");  // the userdata: tells a view from a table
        lua_setmetatable(L, -2);
        return 1;
    }
};

// Records by name: a table of record copies; from a table in its iteration order, or from a
// live view (whose map is copied).
template <>
struct Convert<EntityMap> {
    using Table = std::map<std::string, FileEntity>;
    static bool Check(lua_State* L, int idx) { return Convert<Table>::Check(L, idx); }
    static EntityMap Get(lua_State* L, int idx) {
        idx = AbsIndex(L, idx);
        if (lua_type(L, idx) != LUA_TTABLE) ThrowTypeError(L, idx, "table");
        EnsureStack(L, 4);
        if (lua_getmetatable(L, idx)) {
            lua_getfield(L, -1, "__view");
            auto* v = static_cast<const MapView<EntityMap>*>(lua_touserdata(L, -1));
            lua_pop(L, 2);
            if (v) return v->map();
        }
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
EntityMap& MapOf() {
    return UpdateManager::Instance().*M;
}
std::map<std::int32_t, std::int32_t>& CachedSizes() {
    return UpdateManager::Instance().m_cacheModuleSize;
}

// The live view (of the current instance's map, the one scripts reach).
template <EntityMap UpdateManager::*M>
auto MapGet(const char* name) {
    return [name](const UpdateManager&) { return lua::MapView<EntityMap>{&MapOf<M>, name}; };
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
        .Property("remoteEntities",
                  MapGet<&UpdateManager::remoteEntities>("UpdateManager.remoteEntities"),
                  MapSet<&UpdateManager::remoteEntities>())
        .Property("localEntities",
                  MapGet<&UpdateManager::localEntities>("UpdateManager.localEntities"),
                  MapSet<&UpdateManager::localEntities>())
        .Field("percent", &UpdateManager::percent)
        .Field("description", &UpdateManager::description)
        .Field("updateSize", &UpdateManager::updateSize)
        .Property(
            "decompressPercent", [](const UpdateManager& m) { return m.decompressPercent.load(); },
            [](UpdateManager& m, float v) { m.decompressPercent = v; })
        .Property("update", MapGet<&UpdateManager::update>("UpdateManager.update"),
                  MapSet<&UpdateManager::update>())
        .Property(
            "m_cacheModuleSize",
            [](const UpdateManager&) {
                return lua::MapView<std::map<std::int32_t, std::int32_t>>{
                    &CachedSizes, "UpdateManager.m_cacheModuleSize"};
            },
            [](UpdateManager& m, std::map<std::int32_t, std::int32_t> v) {
                m.m_cacheModuleSize = std::move(v);
            })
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
