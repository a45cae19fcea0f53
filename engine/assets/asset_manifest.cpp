/*
 * Reads and writes the bundle dependency graph and answers queries on it. Parse checks the whole
 * JSON shape before building a manifest, so a bad entry yields no partial result. The queries
 * treat an unknown bundle as one without dependencies, and GetAllDependencies derives a load order
 * by walking the graph.
 */
#include "engine/assets/asset_manifest.h"

#include <set>

#include "engine/base/json_limits.h"
#include "engine/core/debug.h"

namespace reef {

using nlohmann::json;

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string name,
                                                                std::string_view text,
                                                                std::string* error) {
    auto fail = [&](std::string what) -> std::shared_ptr<AssetBundleManifest> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    std::string why;
    json doc = ParseJsonOrDiscard(text, &why);
    if (doc.is_discarded()) return fail(why);
    if (!doc.is_object()) return fail("the manifest must be an object of bundle names");
    Graph deps;
    for (auto& [bundle, list] : doc.items()) {
        if (!list.is_array())
            return fail("the dependencies of \"" + bundle + "\" must be an array");
        // Creates the entry even for an empty list, so a bundle without dependencies still counts
        // as a known one.
        auto& out = deps[bundle];
        for (auto& d : list) {
            if (!d.is_string())
                return fail("the dependencies of \"" + bundle + "\" must be bundle names");
            out.push_back(d.get<std::string>());
        }
    }
    return std::make_shared<AssetBundleManifest>(std::move(deps), std::move(name));
}

std::string AssetBundleManifest::ToJson() const {
    json doc = json::object();
    for (auto& [bundle, list] : deps_) doc[bundle] = list;
    return doc.dump(2) + "\n";
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(deps_.size());
    for (auto& [bundle, list] : deps_) out.push_back(bundle);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    auto it = deps_.find(bundle);
    return it == deps_.end() ? std::vector<std::string>() : it->second;
}

// With a: [b, c] and b: [c], the walk goes a, b, c; c finishes first, then b, and the second sight
// of c is skipped. The result is c, b.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    // Iterative depth-first walk (a long chain must not exhaust the stack). A bundle is listed
    // when all of its dependencies are; one met again while still on the path closes a cycle.
    struct Frame {
        std::string_view name;
        const std::vector<std::string>* deps;
        std::size_t next;
    };
    // Static so that pointers to it stay valid in the frames. A dependency with no entry of its
    // own is still listed, as a leaf.
    static const std::vector<std::string> kNone;
    auto depsOf = [&](std::string_view n) {
        auto it = deps_.find(n);
        return it == deps_.end() ? &kNone : &it->second;
    };
    std::vector<std::string> out;
    // The views point into the graph's strings or the caller's argument, which stay unchanged
    // during the walk.
    std::set<std::string_view> done, onPath;
    std::vector<Frame> stack{{bundle, depsOf(bundle), 0}};
    onPath.insert(bundle);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.deps->size()) {
            // Advances before descending, so the frame resumes at its next dependency.
            std::string_view dep = (*top.deps)[top.next++];
            if (done.count(dep)) continue;
            if (onPath.count(dep)) {
                if (!cycleLogged_) {
                    cycleLogged_ = true;
                    std::string path;
                    bool in = false;
                    for (auto& f : stack) {
                        // The path is printed from the repeated bundle on: reaching a again
                        // through x, a, b logs "a -> b -> a" without x.
                        if (f.name == dep) in = true;
                        if (in) path += std::string(f.name) + " -> ";
                    }
                    Debug::LogError("AssetBundleManifest: dependency cycle " + path +
                                    std::string(dep) + "; each bundle is listed once");
                }
                continue;
            }
            onPath.insert(dep);
            // This may reallocate the stack and leave `top` dangling, so the loop must start over
            // and fetch it again.
            stack.push_back({dep, depsOf(dep), 0});
            continue;
        }
        std::string_view finished = top.name;
        stack.pop_back();
        onPath.erase(finished);
        done.insert(finished);
        // The stack is empty only after the starting bundle finishes, which keeps it out of its
        // own list.
        if (!stack.empty()) out.emplace_back(finished);
    }
    return out;
}

}  // namespace reef
