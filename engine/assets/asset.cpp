/*
 * Maps source files to asset types and turns stored bytes into asset objects. A packed file's type
 * comes from its extension, and DecodeAsset later hands its bytes to the class for that type. Text
 * and video are wrapped as they are, while the other stored types go through a parser or decoder
 * that can fail with a message. Destroy ends an asset's life by way of its class's ReleaseData.
 */
#include "engine/assets/asset.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/asset_manifest.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"
#include "engine/base/json_limits.h"

namespace reef {

const char* AssetTypeName(AssetType t) {
    switch (t) {
        case AssetType::Text: return "text";
        case AssetType::Texture: return "texture";
        case AssetType::Audio: return "audio";
        case AssetType::Material: return "material";
        case AssetType::Template: return "template";
        case AssetType::Data: return "data";
        case AssetType::Video: return "video";
        case AssetType::Manifest: return "manifest";
        case AssetType::Sprite: return "sprite";
    }
    return "?";
}

// Relies on the stored values being contiguous from Text to Manifest; Sprite lies just above the
// range and is refused.
bool IsStoredAssetType(std::uint8_t value) {
    return value >= std::uint8_t(AssetType::Text) && value <= std::uint8_t(AssetType::Manifest);
}

AssetType AssetTypeForFile(std::string_view fileName) {
    std::string_view stem = AssetStem(fileName);
    // An unchanged stem means there is no extension, and the substr below would start past the
    // end.
    if (stem.size() == fileName.size()) return AssetType::Text;
    // For "hero.PNG" the stem has 4 characters, so the extension starts at 5 and becomes "png", a
    // texture.
    std::string ext(fileName.substr(stem.size() + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "png" || ext == "jpg" || ext == "jpeg") return AssetType::Texture;
    if (ext == "wav" || ext == "ogg") return AssetType::Audio;
    if (ext == "mat") return AssetType::Material;
    if (ext == "prefab" || ext == "template") return AssetType::Template;
    if (ext == "asset") return AssetType::Data;
    if (ext == "mp4" || ext == "webm") return AssetType::Video;
    return AssetType::Text;
}

std::string_view AssetStem(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    // Expects a bare file name, since a dot in a folder name would count too. "a.tar.gz" gives
    // "a.tar" and ".lua" stays whole.
    if (dot == std::string_view::npos || dot == 0) return fileName;
    return fileName.substr(0, dot);
}

void Asset::Destroy() {
    if (!alive_) return;
    // Cleared before the release, so a nested call returns at once.
    alive_ = false;
    ReleaseData();
}

std::shared_ptr<DataAsset> DataAsset::Parse(std::string name, std::string text,
                                            std::string* error) {
    auto tree = ParseJsonOrDiscard(text, error);
    if (tree.is_discarded()) return nullptr;
    // The text is moved only now, after parsing has read it; the asset keeps both the text and the
    // tree.
    return std::make_shared<DataAsset>(std::move(name), std::move(text), std::move(tree));
}

void DataAsset::ReleaseData() {
    // The base class frees the text; the tree is then replaced by JSON null.
    TextAsset::ReleaseData();
    data_ = nlohmann::json();
}

namespace {
// A view, not a copy: the string must outlive its use.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

std::shared_ptr<Asset> DecodeAsset(AssetType type, std::string name, std::string bytes,
                                   std::string* error) {
    switch (type) {
        case AssetType::Text: return std::make_shared<TextAsset>(std::move(name), std::move(bytes));
        case AssetType::Data: return DataAsset::Parse(std::move(name), std::move(bytes), error);
        case AssetType::Texture: return Texture2D::Decode(std::move(name), AsBytes(bytes), error);
        case AssetType::Audio: return AudioClip::Decode(std::move(name), std::move(bytes), error);
        case AssetType::Material: return Material::Parse(std::move(name), bytes, error);
        case AssetType::Template: return TemplateAsset::Parse(std::move(name), bytes, error);
        case AssetType::Video:
            return std::make_shared<VideoClip>(std::move(name), std::move(bytes));
        case AssetType::Manifest: return AssetBundleManifest::Parse(std::move(name), bytes, error);
        case AssetType::Sprite: break;
    }
    // Reached for Sprite and for values outside the enumeration, which are named "?".
    if (error) *error = std::string("no stored asset has the type ") + AssetTypeName(type);
    return nullptr;
}

}  // namespace reef
