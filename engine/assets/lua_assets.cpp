/*
 * Binds the asset classes, their enums and the scene manager to Lua. RegisterAssetsBindings hands
 * BindAssets over under the name "assets"; when BindAssets is called with a Lua state, it declares
 * the scene classes, then the asset classes through BindAssetClasses, then FilterMode. Most
 * entries point straight at C++ members. Lambdas stand in where a call has several argument forms,
 * where bytes must change type, or where a failure has to be logged.
 */
#include "engine/assets/lua_assets.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "binding/component_fields.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_manifest.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/scene_manager.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"
#include "engine/base/ui_color.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

namespace {
// A JSON document handed to scripts as tables.
struct JsonValue {
    // Held by value, so what a getter hands out does not depend on the asset staying alive.
    nlohmann::json value;
};
}  // namespace
// Lets a bound getter return JsonValue. A specialization must sit in a namespace enclosing its
// template, so the unnamed namespace is closed before it and reopened after. It must also come
// before the DataAsset binding that uses it. With Push alone it converts from C++ to Lua, not
// back.
template <>
struct Convert<JsonValue> {
    // The result is the number of Lua values pushed: one, whatever the size of the document.
    static int Push(lua_State* L, const JsonValue& v) {
        PushJson(L, v.value);
        return 1;
    }
};

namespace {

std::string Bytes(std::span<const std::uint8_t> b) {
    // The length is passed along, so zero bytes inside the data do not cut the string short.
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Bases are bound before the classes that name them: Asset first, and TextAsset ahead of
// DataAsset. Keep that order when adding a class.
void BindAssetClasses(lua_State* L) {
    Class<Asset>(L, "Asset")
        .Property("name", &Asset::name, &Asset::set_name)
        .Property("alive", &Asset::alive)
        .Method("TypeName", &Asset::TypeName);
    // Both "text" and "bytes" read the same string, as a Lua string can hold arbitrary bytes.
    Class<TextAsset>(L, "TextAsset")
        .Base<Asset>()
        .Static("New", lua::Ctor<TextAsset, std::string, std::string>{})
        .Property("text", &TextAsset::text)
        .Property("bytes", [](const TextAsset& t) { return t.text(); });
    Class<DataAsset>(L, "DataAsset").Base<TextAsset>().Property("data", [](const DataAsset& d) {
        // The document is converted anew on each read of "data", so a script that needs it often
        // should keep the table. Edits to that table do not reach the asset.
        return JsonValue{d.data()};
    });
    Class<VideoClip>(L, "VideoClip")
        .Base<Asset>()
        .Property("bytes", [](const VideoClip& v) { return Bytes(v.bytes()); })
        .Property("length", &VideoClip::length);

    // A member pointer cannot carry a default argument or pick between overloads, so EncodeToJPG
    // gets one lambda per argument count.
    Class<Texture2D>(L, "Texture2D")
        .Base<Asset>()
        .Field("filterMode", &Texture2D::filterMode)
        .Static("New", lua::Ctor<Texture2D, int, int>{},
                lua::Ctor<Texture2D, int, int, std::string>{})
        .Property("width", &Texture2D::width)
        .Property("height", &Texture2D::height)
        .Method("EncodeToPNG", &Texture2D::EncodeToPNG)
        .Method(
            "EncodeToJPG", [](const Texture2D& t) { return t.EncodeToJPG(); },
            [](const Texture2D& t, int quality) { return t.EncodeToJPG(quality); })
        .Method("LoadImage", [](Texture2D& t, std::string_view bytes) {
            // The span borrows the script's bytes for the length of this call; no copy is made
            // here.
            return t.LoadImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        });
    Class<Sprite>(L, "Sprite")
        .Base<Asset>()
        .Static(
            "Create",
            [](std::shared_ptr<Texture2D> tex, Rect rect) {
                // With no pivot from the script, the choice of one is left to Sprite::Create.
                return Sprite::Create(std::move(tex), rect);
            },
            [](std::shared_ptr<Texture2D> tex, Rect rect, Vector2 pivot) {
                return Sprite::Create(std::move(tex), rect, pivot);
            })
        .Property("texture", &Sprite::texture)
        .Property("rect", &Sprite::rect)
        .Property("pivot", &Sprite::pivot);
    Class<AudioClip>(L, "AudioClip")
        .Base<Asset>()
        .Property("length", &AudioClip::length)
        .Property("frequency", &AudioClip::frequency)
        .Property("channels", &AudioClip::channels)
        .Property("samples", &AudioClip::samples)
        .Property("bitsPerSample", &AudioClip::bitsPerSample)
        .Property("loadState", &AudioClip::loadState)
        .Method("LoadAudioData", &AudioClip::LoadAudioData)
        .Method("UnloadAudioData", &AudioClip::UnloadAudioData)
        .Static("LoadFromFile", [](const std::string& path) {
            std::string error;
            auto clip = AudioClip::LoadFromFile(path, &error);
            // The reason for a failure goes to the log, and the script sees just the empty result,
            // so it must test the clip before using it.
            if (!clip) Debug::LogError("AudioClip.LoadFromFile: " + error);
            return clip;
        });
    Enum<AudioDataLoadState>(L, "AudioDataLoadState",
                             {{"Unloaded", AudioDataLoadState::Unloaded},
                              {"Loading", AudioDataLoadState::Loading},
                              {"Loaded", AudioDataLoadState::Loaded},
                              {"Failed", AudioDataLoadState::Failed}});

    // Material is bound with the renderers (engine/render/lua_render.cpp).
    Class<TemplateAsset>(L, "TemplateAsset")
        .Base<Asset>()
        .Method(
            "Instantiate", [](const TemplateAsset& t) { return t.Instantiate(); },
            [](const TemplateAsset& t, GameObject* parent) { return t.Instantiate(parent); });
    Class<AssetBundleManifest>(L, "AssetBundleManifest")
        .Base<Asset>()
        .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
        .Method("GetDirectDependencies", &AssetBundleManifest::GetDirectDependencies)
        .Method("GetAllDependencies", &AssetBundleManifest::GetAllDependencies);
}

}  // namespace

// Run once for a Lua state, it makes the whole set of asset and scene names known there.
void BindAssets(lua_State* L) {
    // Both load calls take a build index or a scene name. LoadScene gives the script nothing back,
    // while LoadSceneAsync returns the handle bound below as AsyncOperation.
    Class<SceneManager>(L, "SceneManager")
        .Static(
            "LoadScene", [](int index) { SceneManager::LoadScene(index); },
            [](std::string name) { SceneManager::LoadScene(name); })
        .Static(
            "LoadSceneAsync", [](int index) { return SceneManager::LoadSceneAsync(index); },
            [](std::string name) { return SceneManager::LoadSceneAsync(name); })
        .StaticProperty("sceneCountInBuildSettings", &SceneManager::sceneCountInBuildSettings)
        .StaticProperty("activeSceneIndex", &SceneManager::activeSceneIndex);
    // Scripts know a scene load by its engine name.
    Class<AsyncSceneLoad>(L, "AsyncOperation")
        .Property("isDone", &AsyncSceneLoad::isDone)
        .Property("progress", &AsyncSceneLoad::progress)
        .Field("allowSceneActivation", &AsyncSceneLoad::allowSceneActivation);
    BindAssetClasses(L);
    // These are the values a script uses with the filterMode field of Texture2D.
    Enum<FilterMode>(L, "FilterMode",
                     {{"Point", FilterMode::Point},
                      {"Bilinear", FilterMode::Bilinear},
                      {"Trilinear", FilterMode::Trilinear}});
}

}  // namespace reef::lua

namespace reef {

// No Lua state is needed yet: the function is passed by pointer and receives its state when it is
// called.
void RegisterAssetsBindings() {
    lua::Bindings::Add("assets", &lua::BindAssets);
}

}  // namespace reef
