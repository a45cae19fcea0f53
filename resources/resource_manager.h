#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/assets/asset_manifest.h"
#include "engine/bundle/asset_bundle.h"
#include "startup/manager.h"

namespace reef {

class AudioClip;
class Material;
class Sprite;
class TemplateAsset;
class TextAsset;
class Texture2D;
class VideoClip;

// The "ResourceManager": opens resource bundles on demand with all their dependencies, caches
// them, and closes them on request, except the resident ones. Bundle files are looked for in
// Util::DataPath() (read whole, opened from memory) and then in the packaged data folder
// (opened in place). Main thread only.
class ResourceManager : public Manager {
public:
    std::string TypeName() const override { return "ResourceManager"; }

    std::shared_ptr<AssetBundleManifest> manifest;
    std::shared_ptr<AssetBundle> manifestBundle;
    std::map<std::string, std::shared_ptr<AssetBundle>> bundles;
    std::map<std::string, bool> residentBundleNames{{"arts_sound", true},
                                                    {"arts_soundextra", true}};

    void InitStartUp();
    void UpdateMainifest();
    void Initialize() {}

    std::shared_ptr<AssetBundle> LoadBundle(const std::string& abname);
    std::shared_ptr<AssetBundle> GetBundle(const std::string& bundleName) const;

    // The bundle name for an asset path: "/" -> "_", plus "_" + assetname for per-asset
    // templates, lower-cased ("UI/Shop" + "ShopPanel" with the flag -> "ui_shop_shoppanel").
    static std::string BundleNameFor(const std::string& path, const std::string& assetname,
                                     bool isTemplate);

    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path, const std::string& assetname,
                                 bool isTemplate = false) {
        auto bundle = BundleForAsset(path, assetname, isTemplate);
        return bundle ? bundle->LoadAsset<T>(assetname) : nullptr;
    }
    std::shared_ptr<Asset> LoadAsset(const std::string& path, const std::string& assetname);
    std::shared_ptr<TemplateAsset> LoadTemplate(const std::string& path,
                                                const std::string& assetname, bool isTemplate);
    std::shared_ptr<Sprite> LoadSprite(const std::string& path, const std::string& assetname);
    std::shared_ptr<Texture2D> LoadTexture(const std::string& path, const std::string& assetname);
    std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path, const std::string& assetname);
    std::shared_ptr<Material> LoadMaterial(const std::string& path, const std::string& assetname);
    std::shared_ptr<VideoClip> LoadVideoClip(const std::string& path, const std::string& assetname);
    std::shared_ptr<TextAsset> LoadText(const std::string& path, const std::string& assetname);

    void UnLoad(const std::string& abname);
    void ForceUnLoad(const std::string& abname);
    void Clear();
    void ForceClear();
    void AddResidentBundleName(const std::string& bundleName);
    void RemoveResidetBundleName(const std::string& bundleName);

    void OnDestroy() override;

private:
    std::shared_ptr<AssetBundle> BundleForAsset(const std::string& path,
                                                const std::string& assetname, bool isTemplate);
    std::shared_ptr<AssetBundle> OpenBundleFile(const std::string& name);
    void UnloadCached(const std::string& abname, bool unloadAll);
    void ClearCached(bool unloadAll);
    bool IsResident(const std::string& name) const;
    std::set<std::string> opening_;  // bundles whose dependencies are being opened
};

// Adds ResourceManager to the start-up command's manager list and the component registry.
void RegisterResourceManager();

}  // namespace reef
