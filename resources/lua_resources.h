#pragma once
// Script exposure of the resource manager and resource bundles (the asset classes are the
// assets room's, engine/assets/lua_assets.h):
//   ResourceManager (the "ResourceManager" manager): InitStartUp, UpdateMainifest, Initialize,
//     LoadBundle(abname), GetBundle(name), LoadAsset(path, assetname[, class[, isTemplate]]),
//     LoadTemplate(path, assetname[, isTemplate]), LoadSprite, LoadTexture, LoadAudioClip,
//     LoadMaterial, LoadVideoClip, LoadText (path, assetname), UnLoad, ForceUnLoad, Clear,
//     ForceClear, AddResidentBundleName, RemoveResidetBundleName (nil or "" logs the error),
//     ResourceManager.BundleNameFor(path, assetname, isTemplate); manifest, manifestBundle,
//     bundles and residentBundleNames (tables, copies) read-only.
//   AssetBundle: name, isOpen, Contains(name), GetAllAssetNames(), LoadAsset(name[, class]),
//     ReadBytes(name), Unload(unloadAllLoadedObjects); AssetBundle.LoadFromFile(path[, offset]),
//     AssetBundle.LoadFromMemory(bytes[, name]).
// A loaded asset reaches scripts as its own class: LoadAsset(path, "logo") gives a Texture2D.
#include "lua/lua_api.h"

namespace reef {

void BindResources(lua_State* L);
// Adds BindResources to lua::Bindings as "resources".
void RegisterResourcesBindings();

}  // namespace reef
