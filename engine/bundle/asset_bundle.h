#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/assets/asset.h"

namespace reef {

class Sprite;

// One stored asset as the table of contents describes it.
struct AssetInfo {
    std::string name;  // the source file name, "paths.bytes"
    AssetType type = AssetType::Text;
    std::uint64_t offset = 0;  // from the start of the bundle data
    std::uint64_t size = 0;
};

// A resource bundle: named assets in one container, read in place from a file or from a buffer
// it owns. Bundle data (all numbers little-endian):
//   preamble   "RBDL", u32 format version (1), u32 asset count, u32 reserved (0),
//              u64 table size (bytes of the table and the two indexes that follow)
//   table      per asset: u16 name length, name (UTF-8), u8 type, u64 offset, u64 size
//   indexes    u32[count] table positions sorted by name; u32[count] sorted by
//              (name without extension, name)
//   blobs      the asset bytes, each where its offset says
// An asset is named by its file name ("paths.bytes") or by that without the extension
// ("paths"); the full name wins when both match. Main thread only.
class AssetBundle {
public:
    static constexpr char kMagic[4] = {'R', 'B', 'D', 'L'};
    static constexpr std::uint32_t kFormatVersion = 1;
    static constexpr std::size_t kPreambleSize = 24;
    // Table bytes of one asset besides its name: length, type, offset, size, two index slots.
    static constexpr std::size_t kEntryFixedSize = 2 + 1 + 8 + 8 + 4 + 4;

    // Opens the bundle data that starts `offset` bytes into the file. Reads the preamble and
    // table only; assets are read when loaded, so the file stays open until Unload. nullptr
    // (one error logged, naming the file and the fault) when the file cannot be read or does
    // not hold a sound bundle.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path,
                                                     std::uint64_t offset = 0);
    // Opens bundle data held in memory; the bundle keeps the buffer. `name` names the bundle
    // in name() and in errors.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes,
                                                       std::string name = {});
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string name = {});

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The file name (without folders) or the name given to LoadFromMemory.
    const std::string& name() const { return name_; }
    // False after Unload.
    bool isOpen() const { return source_ != nullptr; }

    // Whether an asset answers to `name`; false once unloaded.
    bool Contains(std::string_view name) const;
    // The stored file names, sorted; empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    // The table of contents in stored order.
    const std::vector<AssetInfo>& assets() const { return entries_; }

    // The asset named `name` as the object of its type; nullptr when there is none, when the
    // bundle is unloaded (logged) or when its bytes do not decode (logged). Loading an asset
    // that is still held elsewhere returns that same object.
    std::shared_ptr<Asset> LoadAsset(std::string_view name);
    // The same, of type T: nullptr when the asset is absent or of another type. Among assets
    // that share the name without extension, the first of a fitting type is taken. A texture
    // loads as a Sprite covering it whole with the pivot at its centre.
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name);

    // The stored bytes of the asset, undecoded; nothing when absent, unloaded or unreadable.
    std::optional<std::string> ReadBytes(std::string_view name);

    // Closes the bundle: later loads fail. With `unloadAllLoadedObjects` every asset loaded
    // from it is destroyed too (alive() false, data released); otherwise they stay usable.
    void Unload(bool unloadAllLoadedObjects);

    class Source;

private:
    AssetBundle(std::string name, std::unique_ptr<Source> source);
    static std::shared_ptr<AssetBundle> Open(std::string name, std::string where,
                                             std::unique_ptr<Source> source);
    // Parses the table; an error text on a fault.
    std::optional<std::string> ReadTable();

    std::optional<std::uint32_t> Find(std::string_view name, bool (*accepts)(AssetType)) const;
    std::shared_ptr<Asset> Load(std::string_view name, bool (*accepts)(AssetType));
    std::shared_ptr<Asset> LoadEntry(std::uint32_t index);
    std::shared_ptr<Sprite> LoadSprite(std::string_view name);
    std::optional<std::string> ReadEntry(std::uint32_t index);
    bool CheckOpen(std::string_view assetName) const;

    std::string name_;
    std::unique_ptr<Source> source_;
    std::vector<AssetInfo> entries_;
    std::vector<std::uint32_t> byName_, byStem_;
    std::vector<std::weak_ptr<Asset>> loaded_;    // per entry
    std::vector<std::weak_ptr<Sprite>> sprites_;  // per entry, textures loaded as sprites
};

template <class T>
std::shared_ptr<T> AssetBundle::LoadAsset(std::string_view name) {
    if constexpr (std::is_same_v<T, Sprite>) {
        return LoadSprite(name);
    } else {
        static_assert(std::is_base_of_v<Asset, T>, "LoadAsset<T> loads Asset types");
        return std::dynamic_pointer_cast<T>(Load(name, &T::Accepts));
    }
}

}  // namespace reef
