#pragma once
// Script exposure of the service library Util: data folders, files, digests, text building,
// logging and the asset helpers. Byte arrays are Lua strings.
//   Util.DataPath, Util.DataZipPath        read-only properties, computed on every read
//   Util.GetStreamingAssetUrl(), BuildString(a, b[, c]), IsFileExist, GetFileText,
//   ReadAllText (nil for a missing file), ReadAllBytes, LoadData (nil when absent),
//   GetFileSize, IsFileLocked(path or FileInfo), WriteFileLocked(path, bytes), CreateDir,
//   DeleteDir, CopyDirectory, PathNormalize, md5, md5file, Log, LogWarning, LogError,
//   SaveTexture(texture, savePath)
//   Util.LoadAsset(bundle, name[, class]) the asset as its own class (TextAsset, Texture2D,
//   ...); with a class (TextAsset or "TextAsset") only an asset of that class.
//   LoadTemplateAsset, LoadTextureAsset, LoadAudioClipAsset, LoadSpriteAsset, Texture2Sprite,
//   LoadTemplate / LoadSprite / LoadTexture / LoadAudioClip / LoadMaterial (always nil),
//   ReleaseUnusedAssets, ClearMemory (unused assets, then a full script collection).
//   FileInfo.New(path) with FullName, Name, Exists, Length: the file-information object.
// The script-call helpers and the device class are added to the same Util table by their own
// bindings: every binding opens it as lua::Class<Util>(L, "Util"), which adds to one class.
// The asset classes themselves are bound with the resource manager (resources/lua_resources.h).
#include <memory>
#include <typeinfo>
#include <utility>

#include "engine/asset.h"
#include "engine/asset_manifest.h"
#include "engine/audio_clip.h"
#include "engine/error.h"
#include "engine/material.h"
#include "engine/sprite.h"
#include "engine/template_asset.h"
#include "engine/texture.h"
#include "binding/convert.h"
#include "binding/lua_api.h"

namespace reef {

void BindUtil(lua_State* L);
// Adds BindUtil to lua::Bindings as "util".
void RegisterUtilBindings();

}  // namespace reef

namespace reef::lua {

// An asset result, pushed as its most-derived bound asset class (nil for none).
struct AnyAsset {
    std::shared_ptr<Asset> asset;
};
template <>
struct Convert<AnyAsset> {
    static int Push(lua_State* L, const AnyAsset& v);
};

// Calls load.template operator()<T>() for the asset class T that `type` names (Asset itself,
// TextAsset, DataAsset, Texture2D, Sprite, AudioClip, Material, TemplateAsset, VideoClip,
// AssetBundleManifest) and returns what it loaded. Throws reef::Error for another class.
template <class F>
AnyAsset LoadAs(const Type& type, F&& load) {
    AnyAsset out;
    bool matched = false;
    auto attempt = [&]<class T>() {
        if (!matched && type.info && type.info->type == typeid(T)) {
            matched = true;
            out.asset = load.template operator()<T>();
        }
    };
    attempt.template operator()<Asset>();
    attempt.template operator()<TextAsset>();
    attempt.template operator()<DataAsset>();
    attempt.template operator()<Texture2D>();
    attempt.template operator()<Sprite>();
    attempt.template operator()<AudioClip>();
    attempt.template operator()<Material>();
    attempt.template operator()<TemplateAsset>();
    attempt.template operator()<VideoClip>();
    attempt.template operator()<AssetBundleManifest>();
    if (!matched) throw Error((type.info ? type.info->name : "?") + " is not an asset class");
    return out;
}

}  // namespace reef::lua
