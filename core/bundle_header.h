#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/app_const.h"
#include "engine/bundle/asset_bundle.h"

namespace reef {

// The fixed 8-byte prefix in front of every resource bundle file, and the two loaders that
// skip it. The prefix is never compared: any 8 bytes are skipped.
class BundleHeader {
public:
    static constexpr std::string_view kKey = AppConst::binKey;

    // The prefix length, 8.
    static std::int32_t GetBuffKeyLen() { return std::int32_t(kKey.size()); }

    // Opens the bundle in place, its data starting after the prefix. nullptr (logged) for a
    // missing file or one that holds no bundle after the prefix.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& filePath);

    // Reads the whole file, drops the prefix and opens the rest from memory. nullptr (logged)
    // for a missing file or one that holds no bundle after the prefix; throws reef::Error for
    // a file shorter than the prefix.
    static std::shared_ptr<AssetBundle> LoadAndDecode(const std::string& resFile);
};

}  // namespace reef
