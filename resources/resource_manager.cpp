/*
 * Opens resource bundles by name, keeps them in `bundles`, and serves typed assets from them.
 * `UpdateMainifest` must have read the manifest first, since `LoadBundle` takes each bundle's
 * dependencies from it. An asset load turns its path into a bundle name, goes through
 * `BundleForAsset` to `LoadBundle`, and then asks that bundle for the asset.
 * `AppConst::UpdateMode` gates asset loading, manifest reading and unloading, but a direct
 * `LoadBundle` does not check it. Resident names are skipped by each unload and clear call.
 */
#include "resources/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/app_const.h"
#include "core/bundle_header.h"
#include "core/data_folders.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/template_asset.h"
#include "engine/assets/texture.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/component_registry.h"
#include "log/log.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"

namespace reef {

namespace fs = std::filesystem;

namespace {
constexpr const char* kManifestFile = "StreamingAssets";
constexpr const char* kManifestAsset = "AssetBundleManifest";

// The `error_code` overload makes a failed look-up count as "no such file" instead of throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string Packaged(const std::string& name) {
    return Application::streamingAssetsPath() + "/" + name;
}
std::string Installed(const std::string& name) {
    return DataFolders::DataPath() + "/" + name;
}

// A null bundle gives a null manifest, so callers need to test only one result.
std::shared_ptr<AssetBundleManifest> ManifestOf(const std::shared_ptr<AssetBundle>& bundle) {
    return bundle ? bundle->LoadAsset<AssetBundleManifest>(kManifestAsset) : nullptr;
}
}  // namespace

// Reads the manifest and then closes the bundle it came from. `manifestBundle` is null afterwards,
// so a later `UpdateMainifest` has nothing to close and simply opens the file again.
void ResourceManager::InitStartUp() {
    UpdateMainifest();
    if (manifestBundle) {
        manifestBundle->Unload(false);  // the manifest object stays
        manifestBundle.reset();
    }
}

void ResourceManager::UpdateMainifest() {
    if (!AppConst::UpdateMode) return;
    if (manifestBundle) {
        // The old bundle is closed together with its loaded objects before a new one is opened.
        // `manifest` is replaced further down: assigned from the new bundle, or emptied before the
        // second try.
        manifestBundle->Unload(true);
        manifestBundle.reset();
    }
    auto openPackaged = [this] {
        manifestBundle = BundleHeader::LoadFromFile(Packaged(kManifestFile));
        manifest = ManifestOf(manifestBundle);
    };
    try {
        const std::string installed = Installed(kManifestFile);
        if (IsFile(installed)) {
            manifestBundle = BundleHeader::LoadAndDecode(installed);
            manifest = ManifestOf(manifestBundle);
            // A bundle that opens but yields no manifest is turned into an exception, so it takes
            // the same way out as a loader that throws: one log line, then the packaged copy.
            if (!manifest) throw Error("cannot read the manifest bundle " + installed);
        } else {
            openPackaged();
            if (!manifest) throw Error("no manifest bundle at " + Packaged(kManifestFile));
        }
        return;
    } catch (const std::exception& e) {
        LOG::Error(std::string("UpdateMainifest e = ") + e.what());
    }
    // Once more from the packaged folder. When that finds none either, the manifest stays
    // empty: the caller sees no exception, and each bundle load then logs that the manifest is
    // missing and opens the bundle without its dependencies.
    if (manifestBundle) manifestBundle->Unload(true);
    manifestBundle.reset();
    manifest.reset();
    openPackaged();
}

std::shared_ptr<AssetBundle> ResourceManager::OpenBundleFile(const std::string& name) {
    std::shared_ptr<AssetBundle> bundle;
    const std::string installed = Installed(name);
    if (IsFile(installed)) {
        try {
            bundle = BundleHeader::LoadAndDecode(installed);
        } catch (const std::exception& e) {
            LOG::Error(e.what());
        }
    }
    // Reached when there is no installed file and also when decoding it failed, so a damaged
    // installed bundle falls back to the packaged one.
    if (!bundle) bundle = BundleHeader::LoadFromFile(Packaged(name));
    return bundle;
}

// Works depth first: the dependencies are opened and cached before the bundle itself. Suppose the
// manifest lists b for a and a for b. `LoadBundle("a")` marks a and asks for b; b marks itself and
// asks for a, which returns null because it is marked; b is then opened, and a after it. Null from
// here can therefore mean "being opened further up" as well as "failed".
std::shared_ptr<AssetBundle> ResourceManager::LoadBundle(const std::string& abname) {
    if (auto it = bundles.find(abname); it != bundles.end()) return it->second;
    // A bundle already being opened higher up the call chain is part of a dependency cycle;
    // it is opened there once its other dependencies are.
    if (opening_.count(abname)) return nullptr;

    if (!manifest) {
        LOG::Error("ResourceManager: the manifest is not initialised (UpdateMainifest); loading " +
                   abname + " without its dependencies");
    } else {
        opening_.insert(abname);
        // The results are ignored on purpose of the cache alone: a dependency that fails logs its
        // own error, and the remaining ones and the bundle itself are still tried.
        for (const auto& dep : manifest->GetAllDependencies(abname)) LoadBundle(dep);
        // The mark has to go once the loop is done; a name left in `opening_` would make later
        // loads of an uncached bundle return null.
        opening_.erase(abname);
    }
    auto bundle = OpenBundleFile(abname);
    if (!bundle) {
        LOG::Error("load fail " + abname);
        return nullptr;
    }
    // Only a bundle that opened is cached, so a failed name is tried again at the next request.
    bundles[abname] = bundle;
    return bundle;
}

// Looks in the cache only and opens nothing; null means the bundle is not held at the moment.
std::shared_ptr<AssetBundle> ResourceManager::GetBundle(const std::string& bundleName) const {
    auto it = bundles.find(bundleName);
    return it == bundles.end() ? nullptr : it->second;
}

std::string ResourceManager::BundleNameFor(const std::string& path, const std::string& assetname,
                                           bool isTemplate) {
    std::string name = path;
    // Only the path's slashes are replaced, because the asset name is appended afterwards.
    // "Arts/Sound" without the flag becomes "arts_sound", one of the names resident from the
    // start.
    std::replace(name.begin(), name.end(), '/', '_');
    if (isTemplate) name += "_" + assetname;
    // The `unsigned char` parameter matters: `std::tolower` is undefined for negative values,
    // which bytes outside ASCII would give where `char` is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

std::shared_ptr<AssetBundle> ResourceManager::BundleForAsset(const std::string& path,
                                                             const std::string& assetname,
                                                             bool isTemplate) {
    // The gate for the asset loads: with `UpdateMode` off they log this and return null without
    // opening a bundle.
    if (!AppConst::UpdateMode) {
        LOG::Error("update mode not load {0}, {1}", path, assetname);
        return nullptr;
    }
    return LoadBundle(BundleNameFor(path, assetname, isTemplate));
}

std::shared_ptr<Asset> ResourceManager::LoadAsset(const std::string& path,
                                                  const std::string& assetname) {
    auto bundle = BundleForAsset(path, assetname, false);
    return bundle ? bundle->LoadAsset(assetname) : nullptr;
}

std::shared_ptr<TemplateAsset> ResourceManager::LoadTemplate(const std::string& path,
                                                             const std::string& assetname,
                                                             bool isTemplate) {
    return LoadAsset<TemplateAsset>(path, assetname, isTemplate);
}
// This load and the typed ones below leave `isTemplate` at its default of false, so the bundle
// name depends on the path alone.
std::shared_ptr<Sprite> ResourceManager::LoadSprite(const std::string& path,
                                                    const std::string& assetname) {
    return LoadAsset<Sprite>(path, assetname);
}
std::shared_ptr<Texture2D> ResourceManager::LoadTexture(const std::string& path,
                                                        const std::string& assetname) {
    return LoadAsset<Texture2D>(path, assetname);
}
std::shared_ptr<AudioClip> ResourceManager::LoadAudioClip(const std::string& path,
                                                          const std::string& assetname) {
    return LoadAsset<AudioClip>(path, assetname);
}
std::shared_ptr<Material> ResourceManager::LoadMaterial(const std::string& path,
                                                        const std::string& assetname) {
    return LoadAsset<Material>(path, assetname);
}
std::shared_ptr<VideoClip> ResourceManager::LoadVideoClip(const std::string& path,
                                                          const std::string& assetname) {
    return LoadAsset<VideoClip>(path, assetname);
}
std::shared_ptr<TextAsset> ResourceManager::LoadText(const std::string& path,
                                                     const std::string& assetname) {
    return LoadAsset<TextAsset>(path, assetname);
}

// A name stored with false counts as not resident, the same as a missing one.
bool ResourceManager::IsResident(const std::string& name) const {
    auto it = residentBundleNames.find(name);
    return it != residentBundleNames.end() && it->second;
}

// Closes just the named bundle; dependencies that `LoadBundle` opened along with it stay cached.
// Resident names and names not in the cache are ignored without a log line.
void ResourceManager::UnloadCached(const std::string& abname, bool unloadAll) {
    if (!AppConst::UpdateMode || IsResident(abname)) return;
    auto it = bundles.find(abname);
    if (it == bundles.end()) return;
    // This copy keeps the bundle alive after `erase` drops the cache's reference, so `Unload` can
    // still be called on it.
    auto bundle = it->second;
    bundles.erase(it);
    bundle->Unload(unloadAll);
}

// False leaves the objects already loaded from the bundle in place; `ForceUnLoad` passes true to
// unload them too.
void ResourceManager::UnLoad(const std::string& abname) {
    UnloadCached(abname, false);
}
void ResourceManager::ForceUnLoad(const std::string& abname) {
    UnloadCached(abname, true);
}

void ResourceManager::ClearCached(bool unloadAll) {
    if (!AppConst::UpdateMode) return;
    for (auto it = bundles.begin(); it != bundles.end();) {
        if (IsResident(it->first)) {
            ++it;
            continue;
        }
        it->second->Unload(unloadAll);
        // `erase` returns the next entry, which keeps the loop valid while the map shrinks;
        // resident entries are stepped over instead.
        it = bundles.erase(it);
    }
}

void ResourceManager::Clear() {
    ClearCached(false);
}
void ResourceManager::ForceClear() {
    ClearCached(true);
}

void ResourceManager::AddResidentBundleName(const std::string& bundleName) {
    if (bundleName.empty()) {
        LOG::Error("AddResidentBundleName bundleName is null or empty");
        return;
    }
    residentBundleNames[bundleName] = true;
}

// Does not close the bundle; it only lets later unload and clear calls do so.
void ResourceManager::RemoveResidetBundleName(const std::string& bundleName) {
    if (bundleName.empty()) {
        LOG::Error("RemoveResidetBundleName bundleName is null or empty");
        return;
    }
    residentBundleNames.erase(bundleName);
}

void ResourceManager::OnDestroy() {
    manifest.reset();
    LOG::Log("~ResourceManager was destroy!");
}

void RegisterResourceManager() {
    ComponentRegistry::Register<ResourceManager>("ResourceManager");
    // Defines how to make the manager and makes none yet. The name given to `AddManager` must stay
    // the one that look-ups such as the panel loader's `GetManager` use.
    ManagerFactories::Define("ResourceManager", [](Facade& f) -> Component* {
        return f.AddManager<ResourceManager>("ResourceManager");
    });
}

}  // namespace reef
