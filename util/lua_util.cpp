#include "util/lua_util.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "binding/script_ref.h"
#include "binding/value.h"
#include "engine/assets/asset_value.h"
#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/lua_physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/video_player.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "log/gm_easter_egg.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/object_box.h"
#include "lua/runtime.h"
#include "util/util.h"
#include "util/util_scene.h"

namespace reef {

namespace {

using Bundle = std::shared_ptr<AssetBundle>;

// Opens the Util class. A plain table named Util that some script or binding made before the
// class existed is merged into the class rather than lost.
lua::Class<Util> OpenUtil(lua_State* L) {
    const bool bound = lua::Runtime::From(L)->FindClass(typeid(Util)) != nullptr;
    lua_getfield(L, LUA_GLOBALSINDEX, "Util");
    const bool plain = !bound && lua_istable(L, -1);
    if (!plain) lua_pop(L, 1);
    lua::Class<Util> cls(L, "Util");
    if (plain) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Util");
        lua_pushnil(L);
        while (lua_next(L, -3)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, -4);
            const bool taken = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (taken) {
                lua_pop(L, 1);
                continue;
            }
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
        .Property(
            "FullName",
            [](const Entry& e) {
                std::error_code ec;
                fs::path full = fs::absolute(e.path(), ec);
                if (ec)
                    throw Error("FileInfo.FullName: " + e.path().string() + ": " + ec.message());
                return full.lexically_normal().string();
            })
        .Property("Name", [](const Entry& e) { return e.path().filename().string(); })
        .Property("Exists",
                  [](const Entry& e) {
                      std::error_code ec;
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

// ---- values, formatting, time, device, network and language ----

using lua::Value;

// A script value as a number to convert: numbers as they are, numeric text parsed, booleans
// as 1 or 0, nil as 0.
template <class R>
R Convert(const Value& v, R (*fromNumber)(double), R (*fromText)(std::string_view),
          const char* name) {
    switch (v.kind()) {
        case Value::Kind::Nil: return fromNumber(0);
        case Value::Kind::Boolean: return fromNumber(v.AsBool() ? 1 : 0);
        case Value::Kind::Number: return fromNumber(v.AsNumber());
        case Value::Kind::String: return fromText(v.AsString());
        default: throw Error(std::string("Util.") + name + ": the value is not a number");
    }
}

// A date and time as os.date("*t") gives it (year, month, day, hour, min, sec; local time).
std::tm DateFields(const ScriptTable& t) {
    auto field = [&](const char* key, std::optional<int> fallback) {
        auto v = t.RawGet<std::optional<double>>(key);
        if (!v && !fallback) throw Error(std::string("Util.Time2Stamp: the date has no ") + key);
        return v ? int(*v) : *fallback;
    };
    std::tm tm{};
    tm.tm_year = field("year", std::nullopt) - 1900;
    tm.tm_mon = field("month", std::nullopt) - 1;
    tm.tm_mday = field("day", std::nullopt);
    tm.tm_hour = field("hour", 0);
    tm.tm_min = field("min", 0);
    tm.tm_sec = field("sec", 0);
    return tm;
}

void BindUtilValues(lua_State* L) {
    using OSV = std::optional<std::string_view>;
    using Bytes = std::vector<std::uint8_t>;
    lua::Class<Util>(L, "Util")
        .Static(
            "Int",
            [](const Value& v) { return Convert<std::int32_t>(v, &Util::Int, &Util::Int, "Int"); })
        .Static("Long",
                [](const Value& v) {
                    return Convert<std::int64_t>(v, &Util::Long, &Util::Long, "Long");
                })
        .Static(
            "Float",
            [](const Value& v) { return Convert<float>(v, &Util::Float, &Util::Float, "Float"); })
        .Static(
            "Random", [](std::int32_t min, std::int32_t max) { return Util::Random(min, max); },
            [](float min, float max) { return Util::Random(min, max); })
        .Static("Uid", &Util::Uid)
        .Static("IP2String", &Util::IP2String)
        // Lua strings cannot change: the written bytes come back as a second result.
        .Static("Int32ToBytes",
                [](std::int32_t value, Bytes data, std::optional<std::int32_t> index) {
                    const bool ok = Util::Int32ToBytes(value, data, index.value_or(0));
                    return std::make_tuple(ok, std::move(data));
                })
        .Static("PrintBytes", &Util::PrintBytes)
        .Static("ToByteUnit", &Util::ToByteUnit)
        .Static("ToByteUnitFormat", &Util::ToByteUnitFormat)
        .Static(
            "FormatForMoney", [](std::int64_t st) { return Util::FormatForMoney(st); },
            [](double st) { return Util::FormatForMoney(st); })
        .Static("CheckIsFormat",
                [](std::string_view re, OSV value) { return Util::CheckIsFormat(re, value); })
        .Static("CheckIsUrlFormat", [](OSV value) { return Util::CheckIsUrlFormat(value); })
        .Static("GetTime", &Util::GetTime)
        .Static("GetTimeString", &Util::GetTimeString)
        .Static("Time2Stamp", [](const ScriptTable& t) { return Util::Time2Stamp(DateFields(t)); })
        .Static("Timer", &Util::Timer)
        .StaticProperty("NetAvailable", &Util::NetAvailable)
        .StaticProperty("IsWifi", &Util::IsWifi)
        .Static("SceneName", &Util::SceneName)
        .Static("OpenUrl", &Util::OpenUrl)
        .Static("ApplicationQuit", &Util::ApplicationQuit)
        .Static("GetCurrentLanguage", &Util::GetCurrentLanguage);
}

// ---- scene operations ----

using SU = SceneUtil;
using SV = std::string_view;

Component* FindOn(GameObject* go, const lua::Type& type) {
    if (!go) return nullptr;
    for (Component* c : go->GetComponents<Component>())
        if (type.IsInstance(c)) return c;
    return nullptr;
}

GameObject* Owner(Component* c) {
    return c ? c->gameObject() : nullptr;
}

Component* Add(GameObject* go, const lua::Type& type) {
    if (!go) throw Error("Util.Add: the object is missing");
    const ComponentType* t = ComponentRegistry::Find(type.info->name);
    if (!t) throw Error(type.info->name + " is not a component type that can be added");
    for (Component* c : go->GetComponents<Component>())
        if (type.IsInstance(c)) GameObject::Destroy(c);
    return t->Add(*go);
}

void BindUtilScene(lua_State* L) {
    lua::Class<Util> cls(L, "Util");
    cls.Static(
           "Child", [](GameObject* go, SV path) { return SU::Child(go, path); },
           [](Component* c, SV path) { return SU::Child(Owner(c), path); })
        .Static(
            "Peer", [](GameObject* go, SV path) { return SU::Peer(go, path); },
            [](Component* c, SV path) { return SU::Peer(Owner(c), path); })
        .Static(
            "Get",
            [](GameObject* go, SV path, const lua::Type& t) {
                return FindOn(SU::Child(go, path), t);
            },
            [](Component* c, SV path, const lua::Type& t) {
                return FindOn(SU::Child(Owner(c), path), t);
            })
        .Static("Add", &Add)
        .Static("ClearChild", &SU::ClearChild)
        .Static("SetLayer", &SU::SetLayer)
        .Static("SetRectHeight", &SU::SetRectHeight)
        .Static(
            "SetRenderOrder", [](Component* c, int order) { SU::SetRenderOrder(c, order); },
            [](GameObject* root, int order, bool includeInactive) {
                SU::SetRenderOrder(root, order, includeInactive);
            })
        .Static("SetRenderLayer", &SU::SetRenderLayer)
        .Static("AdjustRenderOrder", &SU::AdjustRenderOrder)
        .Static("AdjustRenderOrderAndLayer", &SU::AdjustRenderOrderAndLayer)
        .Static("UpdateRenderOrder", &SU::UpdateRenderOrder)
        .Static("UpdateRenderOrderAndLayer", &SU::UpdateRenderOrderAndLayer)
        .Static("GetRenderOrder", &SU::GetRenderOrder)
        .Static("PointerToWorldInRect", &SU::PointerToWorldInRect)
        .Static("Pos2DTo3D", &SU::Pos2DTo3D)
        .Static("Check2DHit3D",
                [](Vector3 pos, Camera* cam2d, Camera* cam3d) {
                    return lua::ScriptHit3D(SU::Check2DHit3D(pos, cam2d, cam3d));
                })
        .Static("GetColliderName", &SU::GetColliderName)
        .Static("IsPointerOverUIObject", &SU::IsPointerOverUIObject)
        .Static("Angle2D", &SU::Angle2D)
        .Static("PointToOutScreen", &SU::PointToOutScreen)
        .Static("Url2QRCode", &SU::Url2QRCode)
        .Static("RotateTexture",
                [](const std::shared_ptr<Texture2D>& tex) {
                    if (!tex) throw Error("Util.RotateTexture: the texture is missing");
                    return SU::RotateTexture(*tex);
                })
        .Static("EncodeTextureToPNG",
                [](const std::shared_ptr<Texture2D>& tex, const std::string& path,
                   const std::string& name) {
                    if (!tex) throw Error("Util.EncodeTextureToPNG: the texture is missing");
                    return SU::EncodeTextureToPNG(*tex, path, name);
                })
        .Static("GeTexByData", &SU::GeTexByData)
        .Static("SetRawImageByData", &SU::SetRawImageByData)
        .Static("SetTextureFormate",
                [](const std::shared_ptr<Texture2D>& tex) {
                    if (tex) SU::SetTextureFormate(*tex);
                })
        .Static("GetTextureFormatByInt", &SU::GetTextureFormatByInt)
        .Static("ChangeScreen", &SU::ChangeScreen)
        .Static("CreatRender", &SU::CreatRender)
        .Static("VedioPlay", &SU::VedioPlay)
        .Static("VedioStop", &SU::VedioStop)
        .Static("VideoLoopPointReached", [](VideoPlayer* player, std::optional<ScriptFunction> fn) {
            std::function<void()> call;
            if (fn && *fn) call = [f = *fn] { f.Call(); };
            SU::VideoLoopPointReached(player, std::move(call));
        });
}

// ---- diagnostics ----

void BindDiagnostics(lua_State* L) {
    lua::Class<Util>(L, "Util").Static("AddGMEasterEgg", [](GameObject* go) {
        if (!go) throw Error("Util.AddGMEasterEgg expects a scene object");
        if (!go->GetComponent<GMEasterEgg>()) go->AddComponent<GMEasterEgg>();
    });
}

}  // namespace

namespace lua {
namespace {

// ---- the script calls ----

using V = const Value&;

void BindUtilCalls(lua_State* L) {
    using S = const std::string&;
    Class<Util>(L, "Util")
        .Static(
            "CallMethod", [](S m, S f) { Util::CallMethod(m, f); },
            [](S m, S f, V a) { Util::CallMethod(m, f, a); },
            [](S m, S f, V a, V b) { Util::CallMethod(m, f, a, b); },
            [](S m, S f, V a, V b, V c) { Util::CallMethod(m, f, a, b, c); },
            [](S m, S f, V a, V b, V c, V d) { Util::CallMethod(m, f, a, b, c, d); })
        .Static("GetFunction",
                [](S name, std::optional<bool> logMiss) {
                    return Util::GetFunction(name, logMiss.value_or(true));
                })
        .Static("GetLuaFuncion", &Util::GetLuaFuncion)
        .Static("CallLuaMethod", [](S m, S f, std::optional<bool> logMiss) {
            Util::CallLuaMethod(m, f, logMiss.value_or(true));
        });
}

// ---- the device class ----

void BindUtilDevice(lua_State* L) {
    Class<Util>(L, "Util")
        .Static("SetDeviceInformation", &Util::SetDeviceInformation)
        .Static("GetDeviceName", &Util::GetDeviceName)
        .Static("GetDeviceType", &Util::GetDeviceType)
        // What Main stored, read as integers.
        .StaticProperty("m_DeviceName", [] { return int(Util::GetDeviceName()); })
        .StaticProperty("m_DeviceType", [] { return int(Util::GetDeviceType()); });
    using N = Util::DEVICE_NAME;
    using T = Util::DEVICE_TYPE;
    Enum<N>(L, "Util.DEVICE_NAME", {{"OTHERS", N::OTHERS}, {"XIAOMI", N::XIAOMI}});
    Enum<T>(
        L, "Util.DEVICE_TYPE",
        {{"OTHERS", T::OTHERS}, {"ANDROID", T::ANDROID}, {"IOS", T::IOS}, {"WINDOWS", T::WINDOWS}});
    // Scripts also name the enumerations without the class.
    for (const char* name : {"DEVICE_NAME", "DEVICE_TYPE"}) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Util");
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
        lua_pop(L, 1);
    }
}

}  // namespace
}  // namespace lua

namespace {
std::vector<UtilPart>& Parts() {
    static std::vector<UtilPart> parts;
    return parts;
}
}  // namespace

void BindUtil(lua_State* L) {
    BindFileInfo(L);
    lua::Class<Util> cls = OpenUtil(L);
    BindFiles(cls);
    BindAssets(cls);
    BindUtilValues(L);
    BindDiagnostics(L);
    BindUtilScene(L);
    lua::BindUtilCalls(L);
    lua::BindUtilDevice(L);
    for (UtilPart part : Parts()) part(cls);
}

void AddUtilPart(UtilPart part) {
    auto& parts = Parts();
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
}

void RegisterUtilBindings() {
    lua::Bindings::Add("util", &BindUtil);
}

}  // namespace reef
