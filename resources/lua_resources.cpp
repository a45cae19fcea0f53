/*
 * Puts `AssetBundle` and `ResourceManager` within reach of Lua scripts.
 * `RegisterResourcesBindings` only adds `BindResources` to the binding list; the two classes are
 * described when that function is called with a Lua state. Several functions given under one name
 * are its overloads. Loads without a class argument return an `AnyAsset`, while those with one go
 * through `lua::LoadAs`, which selects the C++ type for the templated load.
 */
#include "resources/lua_resources.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/asset_manifest.h"
#include "engine/assets/asset_value.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/core/game_object.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "resources/resource_manager.h"

namespace reef {

namespace {

using lua::AnyAsset;
using lua::Class;
using Bundle = std::shared_ptr<AssetBundle>;

void BindBundles(lua_State* L) {
    Class<AssetBundle>(L, "AssetBundle")
        .Static(
            "LoadFromFile", [](const std::string& path) { return AssetBundle::LoadFromFile(path); },
            [](const std::string& path, std::uint64_t offset) {
                return AssetBundle::LoadFromFile(path, offset);
            })
        .Static(
            "LoadFromMemory",
            [](std::string bytes) { return AssetBundle::LoadFromMemory(std::move(bytes)); },
            [](std::string bytes, std::string name) {
                // Both strings come in by value and are moved on, so the bundle's bytes are not
                // copied once more here.
                return AssetBundle::LoadFromMemory(std::move(bytes), std::move(name));
            })
        .Property("name", &AssetBundle::name)
        .Property("isOpen", &AssetBundle::isOpen)
        .Method("Contains", &AssetBundle::Contains)
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("ReadBytes", &AssetBundle::ReadBytes)
        .Method(
            "LoadAsset",
            [](AssetBundle& b, std::string_view name) { return AnyAsset{b.LoadAsset(name)}; },
            [](AssetBundle& b, std::string_view name, const lua::Type& type) {
                // The class is known only at run time, as a `lua::Type`, while `LoadAsset<T>`
                // needs it at compile time; `LoadAs` bridges the two by calling this lambda with
                // the matching `T`. The stated return type gives each instantiation the same
                // result type, `shared_ptr<Asset>`.
                return lua::LoadAs(type, [&]<class T>() -> std::shared_ptr<Asset> {
                    return b.LoadAsset<T>(name);
                });
            })
        .Method("Unload", &AssetBundle::Unload);
}

void BindResourceManager(lua_State* L) {
    using RM = ResourceManager;
    using S = const std::string&;
    // Shared by both `LoadAsset` overloads that take a class: the shorter one passes false for
    // `isTemplate`, the longer one is this lambda itself. For path "UI/Shop" and name "ShopPanel",
    // true looks in the bundle "ui_shop_shoppanel" and false in "ui_shop".
    auto typed = [](RM& rm, S path, S name, const lua::Type& type, bool isTemplate) {
        return lua::LoadAs(type, [&]<class T>() -> std::shared_ptr<Asset> {
            return rm.LoadAsset<T>(path, name, isTemplate);
        });
    };
    Class<RM>(L, "ResourceManager")
        .Base<Component>()
        .Static("BundleNameFor", &RM::BundleNameFor)
        .Property("manifest", [](const RM& rm) { return rm.manifest; })
        .Property("manifestBundle", [](const RM& rm) { return rm.manifestBundle; })
        .Property("bundles", [](const RM& rm) { return rm.bundles; })
        .Property("residentBundleNames", [](const RM& rm) { return rm.residentBundleNames; })
        .Method("InitStartUp", &RM::InitStartUp)
        .Method("UpdateMainifest", &RM::UpdateMainifest)
        .Method("Initialize", &RM::Initialize)
        .Method("LoadBundle", &RM::LoadBundle)
        .Method("GetBundle", &RM::GetBundle)
        .Method(
            "LoadAsset", [](RM& rm, S path, S name) { return AnyAsset{rm.LoadAsset(path, name)}; },
            [typed](RM& rm, S path, S name, const lua::Type& type) {
                return typed(rm, path, name, type, false);
            },
            typed)
        .Method(
            "LoadTemplate",
            [](RM& rm, S path, S name) { return rm.LoadTemplate(path, name, false); },
            [](RM& rm, S path, S name, bool isTemplate) {
                // The C++ `LoadTemplate` has no default for `isTemplate`, which is why the shorter
                // script form above supplies false itself.
                return rm.LoadTemplate(path, name, isTemplate);
            })
        .Method("LoadSprite", &RM::LoadSprite)
        .Method("LoadTexture", &RM::LoadTexture)
        .Method("LoadAudioClip", &RM::LoadAudioClip)
        .Method("LoadMaterial", &RM::LoadMaterial)
        .Method("LoadVideoClip", &RM::LoadVideoClip)
        .Method("LoadText", &RM::LoadText)
        .Method("UnLoad", &RM::UnLoad)
        .Method("ForceUnLoad", &RM::ForceUnLoad)
        .Method("Clear", &RM::Clear)
        .Method("ForceClear", &RM::ForceClear)
        .Method("AddResidentBundleName",
                [](RM& rm, const std::optional<std::string>& name) {
                    // A nil from the script arrives as an empty optional and becomes "", which the
                    // manager logs and ignores, so the resident names stay unchanged.
                    rm.AddResidentBundleName(name.value_or(""));
                })
        .Method("RemoveResidetBundleName", [](RM& rm, const std::optional<std::string>& name) {
            rm.RemoveResidetBundleName(name.value_or(""));
        });
}

}  // namespace

void BindResources(lua_State* L) {
    BindBundles(L);
    BindResourceManager(L);
}

void RegisterResourcesBindings() {
    lua::Bindings::Add("resources", &BindResources);
}

}  // namespace reef
