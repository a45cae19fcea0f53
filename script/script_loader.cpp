/*
 * Turns a script name into its bytes, either from loose files along a pattern list or, with beZip
 * set, from text assets in open bundles. ReadFile picks the route: FindFile resolves loose names,
 * while ZipLocation maps a name to a bundle key and an asset for ReadZipFile. Bundles must already
 * be in zipMap, since reading never opens one. One process-wide slot names the loader in use, and
 * the newest loader takes it on construction.
 */
#include "script/script_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/app_const.h"
#include "core/bundle_header.h"
#include "core/data_folders.h"
#include "engine/core/application.h"
#include "log/log.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

// The slot does not own the loader, so the destructor and Dispose have to clear it or Instance
// would return a dangling pointer.
LuaLoader*& Slot() {
    static LuaLoader* current = nullptr;
    return current;
}

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix.data(), suffix.size()) == 0;
}

std::string WithLuaExtension(std::string name) {
    // The test is case-sensitive: "Cat" and "Cat.lua" both give "Cat.lua", but "Cat.LUA" gives
    // "Cat.LUA.lua".
    if (!EndsWith(name, ".lua")) name += ".lua";
    return name;
}

// Inserted text is not scanned again, so a "?" inside the script name stays as it is.
std::string ReplaceAll(const std::string& pattern, char what, const std::string& with) {
    std::string out;
    for (char c : pattern) {
        if (c == what)
            out += with;
        else
            out += c;
    }
    return out;
}

bool IsFile(const std::string& path) {
    // With the error_code overload an unreadable or malformed path counts as no file instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Binary mode keeps line ends and zero bytes, which compiled chunks need. An empty file yields
    // an empty string, not none.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

LuaLoader::LuaLoader() : beZip(AppConst::LuaBundleMode) {
    Slot() = this;
}

LuaLoader::~LuaLoader() {
    // During a reload a newer loader may already hold the slot; the older one must not clear it.
    if (Slot() == this) Slot() = nullptr;
}

LuaLoader* LuaLoader::Instance() {
    return Slot();
}

void LuaLoader::MakeCurrent() {
    Slot() = this;
}

bool LuaLoader::AddSearchPath(const std::string& path, bool front) {
    // A pattern already listed keeps its place, even when front is set.
    if (std::find(searchPaths.begin(), searchPaths.end(), path) != searchPaths.end()) return false;
    if (front)
        searchPaths.insert(searchPaths.begin(), path);
    else
        searchPaths.push_back(path);
    return true;
}

bool LuaLoader::RemoveSearchPath(const std::string& path) {
    auto it = std::find(searchPaths.begin(), searchPaths.end(), path);
    if (it == searchPaths.end()) return false;
    searchPaths.erase(it);
    return true;
}

std::optional<std::string> LuaLoader::FindFile(const std::string& fileName) const {
    if (fileName.empty()) return std::string();
    if (fs::path(fileName).is_absolute()) return WithLuaExtension(fileName);
    std::string name = fileName;
    // Patterns carry their own extension: with "/root/Lua/?.lua", "ui/Cat.lua" is cut to "ui/Cat"
    // and gives "/root/Lua/ui/Cat.lua". Without the cut it would look for "Cat.lua.lua".
    if (EndsWith(name, ".lua")) name.resize(name.size() - 4);
    for (const std::string& pattern : searchPaths) {
        std::string candidate = ReplaceAll(pattern, '?', name);
        if (IsFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> LuaLoader::ReadFile(const std::string& fileName, bool logMiss) const {
    if (beZip) return ReadZipFile(fileName, logMiss);
    std::optional<std::string> path = FindFile(fileName);
    // A rooted name comes back from FindFile unchecked, so the existence test is needed here too.
    if (!path || path->empty() || !IsFile(*path)) return std::nullopt;
    return ReadWhole(*path);
}

std::pair<std::string, std::string> LuaLoader::ZipLocation(const std::string& fileName) {
    std::string bundle = AppConst::InitLuaBundle;
    std::string asset = fileName;
    const std::size_t p = fileName.rfind('/');
    // A name whose only slash is the first character stays in the root bundle: "/Cat" gives the
    // asset "/Cat.lua".
    if (p != std::string::npos && p > 0) {
        std::string dir = fileName.substr(0, p);
        for (char& c : dir) {
            if (c == '/')
                c = '_';
            else if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        // "UI/Panel/Cat" gives the directory "ui_panel", so the key is the root bundle's name plus
        // "_ui_panel" and the asset is "Cat.lua". Only ASCII letters are lowered.
        bundle += "_" + dir;
        asset = fileName.substr(p + 1);
    }
    return {bundle, WithLuaExtension(asset)};
}

std::optional<std::string> LuaLoader::ReadZipFile(const std::string& fileName, bool logMiss) const {
    auto [bundleName, assetName] = ZipLocation(fileName);
    auto it = zipMap.find(bundleName);
    // AddSearchBundle can store a null bundle, which reads the same as one that was never opened.
    if (it == zipMap.end() || !it->second) return std::nullopt;
    std::shared_ptr<TextAsset> asset = it->second->LoadAsset<TextAsset>(assetName);
    if (!asset) {
        if (logMiss)
            LOG::Error("LuaLoader: no script asset " + assetName + " in the bundle " + bundleName);
        return std::nullopt;
    }
    // The bytes are copied out before the asset is released.
    std::string bytes = asset->text();
    asset.reset();
    return bytes;
}

std::shared_ptr<AssetBundle> LuaLoader::LoadLuaBundle(const std::string& bundleName) {
    std::shared_ptr<AssetBundle> bundle;
    const std::string path = DataFolders::DataPath() + "/" + bundleName;
    // The data folder comes first, so a downloaded bundle overrides the packaged one. A file there
    // that exists but does not open also falls through to the packaged copy.
    if (IsFile(path)) bundle = LoadBundleFromPath(path);
    if (!bundle) {
        const std::string packaged = Application::streamingAssetsPath() + "/" + bundleName;
        if (IsFile(packaged)) bundle = LoadBundleFromPath(packaged);
    }
    if (!bundle) {
        LOG::Error("load fail " + bundleName);
        return nullptr;
    }
    zipMap[bundleName] = bundle;
    return bundle;
}

std::shared_ptr<AssetBundle> LuaLoader::LoadBundleFromPath(const std::string& bundleurl) {
    return BundleHeader::LoadFromFile(bundleurl);
}

bool LuaLoader::ContainsBundle(const std::string& bundleName) const {
    return zipMap.count(bundleName) != 0;
}

void LuaLoader::AddSearchBundle(const std::string& name, std::shared_ptr<AssetBundle> bundle) {
    zipMap[name] = std::move(bundle);
}

void LuaLoader::AddBundle(const std::string& bundleName, std::shared_ptr<AssetBundle> bundle) {
    if (bundleName.empty() || !bundle) return;
    std::string lower = bundleName;
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Lower case matches the directory part of the keys ZipLocation builds.
    AddSearchBundle(lower, std::move(bundle));
}

void LuaLoader::UnLoadBundle() {
    for (auto& [name, bundle] : zipMap) {
        LOG::Log("unload " + name);
        if (bundle) bundle->Unload(true);
    }
}

// A second call finds the slot released and both containers empty, so it does nothing more.
void LuaLoader::Dispose() {
    if (Slot() == this) Slot() = nullptr;
    searchPaths.clear();
    for (auto& [name, bundle] : zipMap)
        if (bundle) bundle->Unload(true);
    zipMap.clear();
}

std::string LuaLoader::DescribeSearch(const std::string& fileName) const {
    std::string out;
    auto line = [&out](const std::string& text) {
        if (!out.empty()) out += "\n\t";
        out += text;
    };
    // Follows the same branches as ReadFile, so the message lists the places a read really tries.
    if (beZip) {
        auto [bundleName, assetName] = ZipLocation(fileName);
        if (ContainsBundle(bundleName))
            line("no asset '" + assetName + "' in the script bundle '" + bundleName + "'");
        else
            line("no script bundle '" + bundleName + "' is open (for the asset '" + assetName +
                 "')");
        return out;
    }
    if (fs::path(fileName).is_absolute()) {
        line("no file '" + WithLuaExtension(fileName) + "'");
        return out;
    }
    std::string name = fileName;
    if (EndsWith(name, ".lua")) name.resize(name.size() - 4);
    for (const std::string& pattern : searchPaths)
        line("no file '" + ReplaceAll(pattern, '?', name) + "'");
    if (out.empty()) line("no script search path is set");
    return out;
}

}  // namespace reef
