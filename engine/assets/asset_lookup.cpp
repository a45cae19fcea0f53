/*
 * Keeps the process-wide table of named assets, keyed by concrete class and name. Registered
 * assets are owned by the table, while those merely named by NameOf are held weakly and last only
 * as long as someone else owns them.
 */
#include "engine/assets/asset_lookup.h"

#include <optional>

#include "engine/assets/templates.h"

namespace reef {

namespace {
using Key = std::pair<std::type_index, std::string>;
struct Table {
    std::map<Key, std::shared_ptr<Asset>> named;
    // Run-time assets a template read named: held weakly, found by name while alive.
    std::map<Key, std::weak_ptr<Asset>> seen;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

void AssetLookup::Add(std::shared_ptr<Asset> asset, std::string name) {
    if (!asset) return;
    if (name.empty()) name = asset->name();
    // typeid on a reference to a polymorphic object gives its concrete class, so a material passed
    // as Asset is filed as a material.
    const Asset& a = *asset;
    table().named[Key(typeid(a), std::move(name))] = std::move(asset);
}

void AssetLookup::Reset() {
    table().named.clear();
    table().seen.clear();
}

std::shared_ptr<Asset> AssetLookup::FindRegistered(std::type_index type, std::string_view name) {
    auto& t = table();
    const Key key(type, std::string(name));
    if (auto it = t.named.find(key); it != t.named.end()) return it->second;
    if (auto it = t.seen.find(key); it != t.seen.end()) {
        if (auto a = it->second.lock()) return a;
        // The asset is gone, so its stale entry is dropped on this lookup.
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
    // A registered name wins over the asset's own, since the two may differ and only the former is
    // a key.
    for (auto& [key, a] : t.named)
        if (a == asset) return key.second;
    const Asset& a = *asset;
    t.seen[Key(typeid(a), asset->name())] = asset;
    return asset->name();
}

}  // namespace reef
