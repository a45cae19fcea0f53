#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace reef {

// The dependency manifest of a set of bundles: for each bundle name, the bundles it needs
// directly. It is the asset "AssetBundleManifest" of the manifest bundle, stored as a JSON
// object from bundle name to an array of names:
//   { "arts_fish": ["arts_common", "shaders"], "arts_common": [], "shaders": [] }
class AssetBundleManifest : public Asset {
public:
    using Graph = std::map<std::string, std::vector<std::string>, std::less<>>;
    static constexpr const char* kAssetName = "AssetBundleManifest";
    // The conventional file name of the manifest bundle.
    static constexpr const char* kBundleFileName = "StreamingAssets";

    explicit AssetBundleManifest(Graph dependencies, std::string name = kAssetName)
        : Asset(std::move(name), AssetType::Manifest), deps_(std::move(dependencies)) {}
    std::string TypeName() const override { return "AssetBundleManifest"; }

    // nullptr with `error` set unless `text` has the shape above.
    static std::shared_ptr<AssetBundleManifest> Parse(std::string name, std::string_view text,
                                                      std::string* error);
    // The stored form.
    std::string ToJson() const;

    // Every bundle named as a key, sorted.
    std::vector<std::string> GetAllAssetBundles() const;
    // The declared list (empty for an unknown bundle).
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Every bundle `bundle` needs directly or indirectly, each once, dependencies before the
    // bundles that need them; `bundle` itself is never listed. A cycle is cut where it closes
    // (logged once per manifest) instead of being followed.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

    static bool Accepts(AssetType t) { return t == AssetType::Manifest; }

protected:
    void ReleaseData() override { deps_.clear(); }

private:
    Graph deps_;
    mutable bool cycleLogged_ = false;
};

}  // namespace reef
