#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace reef {

// The kind of an asset. Values 1..8 are stored in bundle tables of contents and never change;
// Sprite is made from a texture at load time and never stored.
enum class AssetType : std::uint8_t {
    Text = 1,      // text or raw bytes (TextAsset)
    Texture = 2,   // PNG or JPEG image (Texture2D)
    Audio = 3,     // WAV or Ogg Vorbis sound (AudioClip)
    Material = 4,  // JSON material description (Material)
    Template = 5,  // JSON scene-object tree (TemplateAsset)
    Data = 6,      // JSON data (DataAsset)
    Video = 7,     // encoded video, kept as bytes (VideoClip)
    Manifest = 8,  // bundle dependency manifest (AssetBundleManifest)
    Sprite = 9,
};

// "text", "texture", ...; "?" for a value outside the enumeration.
const char* AssetTypeName(AssetType t);
// True for the values a bundle table may hold.
bool IsStoredAssetType(std::uint8_t value);
// The stored type a source file packs as, by its extension (case-insensitive):
// .png .jpg .jpeg texture, .wav audio, .mat material, .prefab .template template, .asset data,
// .mp4 .webm video, anything else (.txt .json .bytes .lua ...) text.
AssetType AssetTypeForFile(std::string_view fileName);
// The asset name of a stored file name: the file name without its last extension
// ("paths.bytes" -> "paths"; a leading dot is not an extension).
std::string_view AssetStem(std::string_view fileName);

// Base of every asset. Assets are shared; one that is destroyed (its bundle closed together
// with its loaded objects) keeps its name and type but reads as not alive and has released its
// data. Main thread only.
class Asset : public std::enable_shared_from_this<Asset> {
public:
    virtual ~Asset() = default;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    AssetType type() const { return type_; }
    bool alive() const { return alive_; }
    virtual std::string TypeName() const = 0;

    // Marks the asset destroyed and frees its data. Idempotent.
    void Destroy();

    // Every stored type loads as a plain Asset.
    static bool Accepts(AssetType) { return true; }

protected:
    Asset(std::string name, AssetType type) : name_(std::move(name)), type_(type) {}
    // Frees the data of a destroyed asset.
    virtual void ReleaseData() = 0;

private:
    std::string name_;
    AssetType type_;
    bool alive_ = true;
};

// Text or binary content, unchanged.
class TextAsset : public Asset {
public:
    TextAsset(std::string name, std::string content)
        : TextAsset(std::move(name), AssetType::Text, std::move(content)) {}
    std::string TypeName() const override { return "TextAsset"; }

    const std::string& text() const { return content_; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(content_.data()), content_.size()};
    }

    static bool Accepts(AssetType t) { return t == AssetType::Text || t == AssetType::Data; }

protected:
    TextAsset(std::string name, AssetType type, std::string content)
        : Asset(std::move(name), type), content_(std::move(content)) {}
    void ReleaseData() override { std::string().swap(content_); }

private:
    std::string content_;
};

// A JSON document; its text stays readable as a TextAsset.
class DataAsset : public TextAsset {
public:
    DataAsset(std::string name, std::string text, nlohmann::json data)
        : TextAsset(std::move(name), AssetType::Data, std::move(text)), data_(std::move(data)) {}
    std::string TypeName() const override { return "DataAsset"; }

    const nlohmann::json& data() const { return data_; }

    // Parses `text`; nullptr with `error` set when it is not JSON.
    static std::shared_ptr<DataAsset> Parse(std::string name, std::string text, std::string* error);
    static bool Accepts(AssetType t) { return t == AssetType::Data; }

protected:
    void ReleaseData() override;

private:
    nlohmann::json data_;
};

// An encoded video, kept as bytes; its length is not known without a decoder.
class VideoClip : public Asset {
public:
    VideoClip(std::string name, std::string bytes)
        : Asset(std::move(name), AssetType::Video), bytes_(std::move(bytes)) {}
    std::string TypeName() const override { return "VideoClip"; }

    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
    }
    // Seconds; 0 when unknown.
    double length() const { return 0; }

    static bool Accepts(AssetType t) { return t == AssetType::Video; }

protected:
    void ReleaseData() override { std::string().swap(bytes_); }

private:
    std::string bytes_;
};

// Decodes a stored blob into the asset of its type, named `name`. nullptr with `error` set
// when the bytes are not valid for the type.
std::shared_ptr<Asset> DecodeAsset(AssetType type, std::string name, std::string bytes,
                                   std::string* error);

}  // namespace reef
