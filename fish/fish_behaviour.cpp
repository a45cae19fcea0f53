/*
 * Builds a fish's clip table and edits its renderer's material list. Overlays and replacements are
 * fetched by key through a callback and cached in two separate maps, so the callback is not asked
 * again once it has yielded a material. The renderer comes from the derived animator and may be
 * null, which each material method checks on entry, logs and gives up on. ReplaceMat remembers the
 * source material that ResetToSrcMat puts back.
 */
#include "fish/fish_behaviour.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "log/log.h"

namespace reef {

namespace {
constexpr std::string_view kInstance = " (Instance)";

bool Contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

// `name` is `base` or a per-renderer copy of it ("<base> (Instance)", copies of copies too).
// Only whole names match: an overlay "Glow" never takes the fish's own "FishGlow" with it.
bool NamesCopyOf(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return false;
    // With base "Glow", "Glow (Instance) (Instance)" loses both suffixes and matches, while
    // "Glow2" leaves "2" and does not.
    name.remove_prefix(base.size());
    while (name.starts_with(kInstance)) name.remove_prefix(kInstance.size());
    return name.empty();
}
}  // namespace

// Climbs the parents and gives false when root is never met, so a null go or an object outside
// root's tree does not count as active.
bool FishBehaviour::ActiveUpTo(const GameObject* go, const GameObject* root) {
    for (; go; go = go->parent()) {
        if (!go->activeSelf()) return false;
        if (go == root) return true;
    }
    return false;
}

std::string FishBehaviour::Who() const {
    return TypeName() + " '" + (gameObject() ? gameObject()->Path() : std::string("?")) + "'";
}

std::map<std::string, PropertyData> FishBehaviour::ClipTable(
    const FishPropertyData* property) const {
    std::map<std::string, PropertyData> clips;
    if (!property) return clips;
    for (const auto& p : property->properties)
        if (!clips.emplace(p.name, p).second)
            Debug::LogError(Who() + ": clip '" + p.name +
                            "' is listed twice in FishPropertyData; the first stands");
    return clips;
}

std::shared_ptr<Material> FishBehaviour::AdditiveMat(const std::string& key,
                                                     const GetMatFun& getMatFun) {
    Renderer* r = GetRenderer();
    if (!r) {
        LOG::Log("AdditiveMat renderer Is null");
        return nullptr;
    }
    std::shared_ptr<Material> mat;
    if (auto it = additiveMats.find(key); it != additiveMats.end()) mat = it->second;
    if (!mat && getMatFun) {
        mat = getMatFun(key);
        if (mat) {
            // Cached before OnAddMat runs; a null result is not cached, so the next call asks
            // again.
            additiveMats[key] = mat;
            OnAddMat(mat);
        }
        r = GetRenderer();  // the script may have removed it
    }
    if (mat && r) {
        auto list = r->sharedMaterials;
        for (auto& m : list) {
            if (m == mat) {
                LOG::Log("AdditiveMat alread has mat {0}", mat->name());
                return nullptr;
            }
        }
        list.push_back(mat);
        r->sharedMaterials = std::move(list);
    }
    return mat;
}

void FishBehaviour::RemoveAdditiveMat(const std::string& key) {
    Renderer* r = GetRenderer();
    if (!r) {
        LOG::Log("AdditiveMat renderer Is null");
        return;
    }
    auto it = additiveMats.find(key);
    if (it == additiveMats.end()) {
        LOG::Log("RemoveAdditiveMat mat not exist key = {0}", key);
        return;
    }
    const std::shared_ptr<Material> cached = it->second;
    std::string base = key;
    if (cached) {
        // The cached name may itself carry the suffix: "Glow (Instance)" gives the base "Glow".
        base = cached->name();
        if (auto at = base.find(kInstance); at != std::string::npos)
            base.erase(at, kInstance.size());
    }
    const auto old = r->sharedMaterials;
    if (old.empty()) return;
    // When the cached material is a copy, the entry moves to the first name match the renderer
    // wears, if that is a copy too. The local cached keeps the old pointer, so the loop below
    // still compares with it.
    if (cached && Contains(cached->name(), "(Instance)")) {
        for (auto& m : old) {
            if (m && NamesCopyOf(m->name(), base)) {
                if (Contains(m->name(), "(Instance)")) it->second = m;
                break;
            }
        }
    }
    // One slot shorter than before: [Body, Glow] becomes [Body]. Null entries are left out as
    // well.
    std::vector<std::shared_ptr<Material>> list(old.size() - 1);
    std::size_t n = 0;
    bool leftOut = false;
    for (auto& m : old) {
        if (!m || m == cached || NamesCopyOf(m->name(), base)) {
            leftOut = true;
            continue;
        }
        // The list can be full here only when no entry was left out; the bound keeps that case
        // from writing past the end.
        if (n < list.size()) list[n++] = m;
    }
    if (leftOut)
        r->sharedMaterials = std::move(list);
    else
        LOG::Log("RemoveAdditiveMat not find mat key = {0}", key);
}

std::shared_ptr<Material> FishBehaviour::ReplaceMat(const std::string& key,
                                                    const GetMatFun& getMatFun) {
    Renderer* r = GetRenderer();
    if (!r) {
        LOG::Log("ReplaceMat renderer Is null");
        return nullptr;
    }
    std::shared_ptr<Material> mat;
    if (auto it = cacheMats.find(key); it != cacheMats.end()) mat = it->second;
    if (!mat && getMatFun) {
        mat = getMatFun(key);
        if (mat) {
            cacheMats[key] = mat;
            OnAddMat(mat);
        }
        if (!(r = GetRenderer())) return mat;  // the script may have removed it
    }
    // Taken before the first replacement and then kept, so after two replacements ResetToSrcMat
    // still restores the source and not the first replacement.
    if (!shareSrcMat) shareSrcMat = r->sharedMaterial();
    if (mat) r->set_material(mat);
    return mat;
}

void FishBehaviour::ResetToSrcMat() {
    Renderer* r = GetRenderer();
    if (!r) {
        LOG::Log("ResetToSrcMat renderer Is null");
        return;
    }
    if (!shareSrcMat) {
        LOG::Log("ResetToSrcMat shareSrcMat Is null");
        return;
    }
    r->set_sharedMaterial(shareSrcMat);
}

}  // namespace reef
