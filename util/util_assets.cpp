// Util's asset helpers: loading from open bundles, sprites from textures.
#include "engine/assets/audio_clip.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"
#include "log/log.h"
#include "util/util.h"

namespace reef {

void Util::NotFindAsset(const std::string& assetName) {
    LOG::Error("not find asset " + assetName);
}

std::shared_ptr<TemplateAsset> Util::LoadTemplateAsset(const std::shared_ptr<AssetBundle>& bundle,
                                                       const std::string& assetName) {
    return LoadAsset<TemplateAsset>(bundle, assetName);
}

std::shared_ptr<Texture2D> Util::LoadTextureAsset(const std::shared_ptr<AssetBundle>& bundle,
                                                  const std::string& assetName) {
    return LoadAsset<Texture2D>(bundle, assetName);
}

std::shared_ptr<AudioClip> Util::LoadAudioClipAsset(const std::shared_ptr<AssetBundle>& bundle,
                                                    const std::string& assetName) {
    return LoadAsset<AudioClip>(bundle, assetName);
}

std::shared_ptr<Sprite> Util::LoadSpriteAsset(const std::shared_ptr<AssetBundle>& bundle,
                                              const std::string& assetName) {
    auto tex = LoadTextureAsset(bundle, assetName);
    return tex ? Texture2Sprite(tex) : nullptr;
}

std::shared_ptr<Sprite> Util::Texture2Sprite(const std::shared_ptr<Texture2D>& tex) {
    if (!tex) return nullptr;
    return Sprite::Create(tex, Rect(0, 0, float(tex->width()), float(tex->height())),
                          Vector2(0.5f, 0.5f));
}

// ---- ClearMemory ----

void Util::ClearMemory() {
    ReleaseUnusedAssets();
    if (LuaManager* mgr = detail::FindLuaManager()) mgr->LuaGC();
}

}  // namespace reef
