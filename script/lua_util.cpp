/*
 * Puts the file, path, digest, logging and asset helpers of Util into a Lua state, together with
 * the FileInfo class. BindUtil drives it: FileInfo is bound first, then OpenUtil opens the class
 * and folds in an earlier plain table, and the resulting class object passes by reference through
 * BindFiles and BindAssets. BindUtilValues then reopens the class by name to add the rest.
 * RegisterUtilBindings has no state to work on; it just hands BindUtil to lua::Bindings.
 */
#include "script/lua_util.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/assets/asset_value.h"
#include "binding/bindings.h"
#include "binding/class.h"
#include "binding/object_box.h"
#include "binding/runtime.h"
#include "script/util.h"

namespace reef {


namespace {

using Bundle = std::shared_ptr<AssetBundle>;

// Opens the Util class. A plain table named Util that some script or binding made before the
// class existed is merged into the class rather than lost.
lua::Class<Util> OpenUtil(lua_State* L) {
    // Asked before the class is opened below, since opening it changes the answer. On a later pass
    // the global Util is the class table itself, which must not be merged into itself.
    const bool bound = lua::Runtime::From(L)->FindClass(typeid(Util)) != nullptr;
    lua_getfield(L, LUA_GLOBALSINDEX, "Util");
    const bool plain = !bound && lua_istable(L, -1);
    // A plain table stays on the stack instead: once the class takes over the global name, this
    // slot is the way to reach the old entries.
    if (!plain) lua_pop(L, 1);
    lua::Class<Util> cls(L, "Util");
    if (plain) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Util");
        lua_pushnil(L);
        // With old table, class table and key on the stack, -3 is the old table; once the value is
        // pushed too, the lookups below reach the class table at -4. Raw access keeps metamethods
        // on the class out of the merge. A key the class already has keeps the class's value.
        while (lua_next(L, -3)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, -4);
            const bool taken = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (taken) {
                // Drops the value but leaves the key, which lua_next needs to continue.
                lua_pop(L, 1);
                continue;
            }
            // lua_rawset pops a key and a value, so a copy of the key goes beneath the value and
            // the original survives for lua_next.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_pop(L, 2);
    }
    return cls;
}

namespace fs = std::filesystem;

// FileInfo: the file-information object of Util.IsFileLocked's second form, a file path with
// its facts read when asked (nothing is cached):
//   FileInfo.New(path)   any path; an empty one is an error
//   info.FullName        the absolute path, normalised ("a/../b" -> "<cwd>/b")
//   info.Name            the last path element
//   info.Exists          whether a file (not a folder) is there
//   info.Length          its size in bytes; an error when it is not a file
void BindFileInfo(lua_State* L) {
    using Entry = fs::directory_entry;
    lua::Class<Entry>(L, "FileInfo")
        .Static("New",
                [](const std::string& path) {
                    if (path.empty()) throw Error("FileInfo.New: the path is empty");
                    std::error_code ec;  // an entry need not exist, nor be readable yet
                    return std::make_shared<Entry>(fs::path(path), ec);
                })
        .Property("FullName",
                  [](const Entry& e) {
                      std::error_code ec;
                      fs::path full = fs::absolute(e.path(), ec);
                      if (ec) throw Error("FileInfo.FullName: " + e.path().string() + ": " +
                                          ec.message());
                      // Normalising works on the text alone, without asking the disk: with "/data"
                      // as working directory, "x/./y/../z" gives "/data/x/z" even if y does not
                      // exist.
                      return full.lexically_normal().string();
                  })
        .Property("Name", [](const Entry& e) { return e.path().filename().string(); })
        .Property("Exists",
                  [](const Entry& e) {
                      std::error_code ec;
                      // The free function queries the path anew, whereas the entry's own
                      // is_regular_file may answer from attributes cached at creation. An error,
                      // like a missing file, reads as false.
                      return fs::is_regular_file(e.path(), ec);
                  })
        .Property("Length", [](const Entry& e) { return Util::GetFileSize(e.path().string()); });
}

void BindFiles(lua::Class<Util>& cls) {
    using SV = std::string_view;
    using OSV = std::optional<std::string_view>;
    cls.StaticProperty("DataPath", &Util::DataPath)
        .StaticProperty("DataZipPath", &Util::DataZipPath)
        .Static("GetStreamingAssetUrl", &Util::GetStreamingAssetUrl)
        .Static(
            "BuildString", [](SV a, OSV b) { return Util::BuildString(a, b); },
            [](SV a, SV b, OSV c) { return Util::BuildString(a, b, c); })
        .Static("IsFileExist", &Util::IsFileExist)
        .Static("GetFileText", &Util::GetFileText)
        .Static("ReadAllText", &Util::ReadAllText)
        .Static("ReadAllBytes", &Util::ReadAllBytes)
        .Static("LoadData", &Util::LoadData)
        .Static("GetFileSize", &Util::GetFileSize)
        .Static(
            "IsFileLocked", [](const std::string& file) { return Util::IsFileLocked(file); },
            [](const fs::directory_entry& file) { return Util::IsFileLocked(file); })
        .Static("WriteFileLocked", &Util::WriteFileLocked)
        .Static("CreateDir", &Util::CreateDir)
        .Static("DeleteDir", &Util::DeleteDir)
        .Static("CopyDirectory", &Util::CopyDirectory)
        .Static("PathNormalize", &Util::PathNormalize)
        .Static("md5", &Util::md5)
        .Static("md5file", &Util::md5file)
        .Static("Log", &Util::Log)
        .Static("LogWarning", &Util::LogWarning)
        .Static("LogError", &Util::LogError);
}

void BindAssets(lua::Class<Util>& cls) {
    cls.Static("SaveTexture", &Util::SaveTexture)
        .Static(
            "LoadAsset",
            [](const Bundle& b, const std::string& name) {
                return lua::AnyAsset{Util::LoadAsset<Asset>(b, name)};
            },
            [](const Bundle& b, const std::string& name, const lua::Type& type) {
                // Turns the script's run-time class into a template argument: LoadAs calls the
                // lambda with the matching T, so passing Texture2D runs
                // Util::LoadAsset<Texture2D>. The explicit return type gives the same base pointer
                // whichever T is chosen.
                return lua::LoadAs(type, [&]<class T>() -> std::shared_ptr<Asset> {
                    return Util::LoadAsset<T>(b, name);
                });
            })
        .Static("LoadTemplateAsset", &Util::LoadTemplateAsset)
        .Static("LoadTextureAsset", &Util::LoadTextureAsset)
        .Static("LoadAudioClipAsset", &Util::LoadAudioClipAsset)
        .Static("LoadSpriteAsset", &Util::LoadSpriteAsset)
        .Static("Texture2Sprite", &Util::Texture2Sprite)
        .Static("LoadTemplate", &Util::LoadTemplate)
        .Static("LoadSprite", &Util::LoadSprite)
        .Static("LoadTexture", &Util::LoadTexture)
        .Static("LoadAudioClip", &Util::LoadAudioClip)
        .Static("LoadMaterial", &Util::LoadMaterial)
        .Static("ReleaseUnusedAssets", &Util::ReleaseUnusedAssets)
        .Static("ClearMemory", &Util::ClearMemory);
}

}  // namespace

void BindUtil(lua_State* L) {
    BindFileInfo(L);
    // Has to come before BindUtilValues, which also opens the class: once it is bound, OpenUtil no
    // longer merges a plain Util table.
    lua::Class<Util> cls = OpenUtil(L);
    BindFiles(cls);
    BindAssets(cls);
    BindUtilValues(L);
}

void RegisterUtilBindings() {
    lua::Bindings::Add("util", &BindUtil);
}

}  // namespace reef
