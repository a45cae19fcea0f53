// The typed asset classes, listed once: most-derived first, Asset itself last.
#pragma once
#include "engine/assets/asset.h"
#include "engine/assets/asset_manifest.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"

namespace reef {

template <class... T>
struct AssetClassList {
    // Calls f.template operator()<T>() for each class in order until one returns true; whether
    // one did.
    template <class F>
    static bool FindFirst(F&& f) {
        return (f.template operator()<T>() || ...);
    }
};

using AssetClasses = AssetClassList<DataAsset, TextAsset, Texture2D, Sprite, AudioClip, Material,
                                    TemplateAsset, VideoClip, AssetBundleManifest, Asset>;

}  // namespace reef
