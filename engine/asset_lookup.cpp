/*
 * Keeps one static table of assets by name: a strong map that holds registered assets alive and a
 * weak one filled only by NameOf. FindRegistered asks the strong map first, so an entry there
 * hides a weak one of the same name.
 */
#include "engine/asset_lookup.h"

#include <optional>

#include "engine/templates.h"

namespace reef {

namespace {
struct Table {
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> named;
    // Run-time assets a template read named: held weakly, found by name while alive.
    std::map<std::string, std::weak_ptr<Asset>, std::less<>> seen;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

void AssetLookup::Add(std::shared_ptr<Asset> asset, std::string name) {
    if (!asset) return;
    if (name.empty()) name = asset->name();
    table().named[std::move(name)] = std::move(asset);
}

void AssetLookup::Reset() {
    table().named.clear();
    table().seen.clear();
}

std::shared_ptr<Asset> AssetLookup::FindRegistered(std::string_view name) {
    auto& t = table();
    if (auto it = t.named.find(name); it != t.named.end()) return it->second;
    if (auto it = t.seen.find(name); it != t.seen.end()) {
        if (auto a = it->second.lock()) return a;
        // The asset has died, so its stale entry goes as soon as its name is asked for.
        t.seen.erase(it);
    }
    return nullptr;
}

std::optional<nlohmann::json> AssetLookup::LoadJson(std::string_view name) {
    if (name.empty()) return std::nullopt;
    return Resources::Load(name);
}

nlohmann::json AssetLookup::NameOf(const std::shared_ptr<Asset>& asset) {
    if (!asset) return nullptr;
    auto& t = table();
    // Compares pointers, not names, so an asset registered under another name yields that key;
    // with several keys the first in sorted order wins.
    for (auto& [n, a] : t.named)
        if (a == asset) return n;
    t.seen[asset->name()] = asset;
    return asset->name();
}

}  // namespace reef
