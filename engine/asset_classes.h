// The typed asset classes, listed once: most-derived first, Asset itself last.
#pragma once
#include "engine/asset.h"
#include "engine/asset_manifest.h"
#include "engine/audio_clip.h"
#include "engine/material.h"
#include "engine/sprite.h"
#include "engine/template_asset.h"
#include "engine/texture.h"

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
