#pragma once
// Script exposure of the resource manager, resource bundles and the asset classes. Assets are
// value-owned: a script holds a shared reference, and an asset whose bundle was closed with its
// loaded objects reads alive == false and has released its data.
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
//   Asset (name, alive, TypeName()), TextAsset (text, bytes), DataAsset (data as a table),
//   Texture2D (New(w, h[, name]), width, height, EncodeToPNG, EncodeToJPG, LoadImage), Sprite
//   (Sprite.Create(tex, rect[, pivot]), texture, rect, pivot), AudioClip (length, frequency,
//   channels, samples, bitsPerSample), Material (New([shader]) or New(material), shader,
//   renderQueue, Get/SetFloat, Get/SetColor, Get/SetTextureName, keywords, Enable/Disable/
//   IsKeywordEnabled, HasProperty), TemplateAsset (Instantiate([parent]) -> GameObject),
//   VideoClip (bytes, length), AssetBundleManifest (GetAllAssetBundles, GetDirectDependencies,
//   GetAllDependencies).
// A loaded asset reaches scripts as its own class: LoadAsset(path, "logo") gives a Texture2D.
// Sprite.rect is a Rect, the class the UI binding (binding/lua_ui.h) registers.
#include "binding/lua_api.h"

namespace reef {

void BindResources(lua_State* L);
// Adds BindResources to lua::Bindings as "resources".
void RegisterResourcesBindings();

}  // namespace reef
