/*
 * Tells the component registry how fish components are read from templates and written back. Plain
 * values are registered as fields, while clip lists, animation maps and transitions go through
 * pairs of JSON converters. Values of the wrong shape throw Error, but an animation map clip name
 * that no asset has is only logged and becomes an empty slot.
 */
#include "fish/fish_registry.h"

#include "engine/assets/asset_lookup.h"
#include "engine/core/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "fish/fish_animator.h"
#include "fish/fish_controller.h"
#include "fish/gpu_animation.h"
#include "fish/gpu_map_animator.h"

namespace reef {

using nlohmann::json;

namespace {

std::string PathOf(const Component& c) {
    return c.gameObject() ? c.gameObject()->Path() : std::string("?");
}

json PropertiesToJson(const FishPropertyData& d) {
    json out = json::array();
    for (auto& p : d.properties)
        out.push_back({{"name", p.name},
                       {"collision", p.collision},
                       {"loop", p.loop},
                       {"speed", p.speed},
                       {"length", p.length},
                       {"mat", AssetLookup::NameOf(p.mat)}});
    return out;
}

void PropertiesFromJson(FishPropertyData& d, const json& j) {
    if (!j.is_array()) throw Error("expects an array of clip settings");
    // Entries are gathered in a local list and moved in at the end, so an error halfway leaves the
    // component's old clips untouched.
    std::vector<PropertyData> list;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& e = j[i];
        const std::string at = "entry " + std::to_string(i);
        // is_object is tested first because value throws an exception of its own on anything else.
        if (!e.is_object() || !e.value("name", json()).is_string())
            throw Error(at + " needs a string \"name\"");
        // Starts from the struct's defaults, so {"name": "Idle"} alone gives collision on, no
        // loop, speed 1 and length 1.
        PropertyData p;
        p.name = e["name"].get<std::string>();
        // Each pair holds a key and the place in p for its value; an absent key keeps the default
        // and a wrong type throws.
        for (auto [key, out] : {std::pair{"collision", &p.collision}, std::pair{"loop", &p.loop}}) {
            if (!e.contains(key)) continue;
            if (!e[key].is_boolean()) throw Error(at + ": \"" + key + "\" is true or false");
            *out = e[key].get<bool>();
        }
        for (auto [key, out] : {std::pair{"speed", &p.speed}, std::pair{"length", &p.length}}) {
            if (!e.contains(key)) continue;
            if (!e[key].is_number()) throw Error(at + ": \"" + key + "\" must be a number");
            *out = e[key].get<float>();
        }
        if (e.contains("mat") && !e["mat"].is_null()) {
            if (!e["mat"].is_string()) throw Error(at + ": \"mat\" names a material");
            p.mat = AssetLookup::Require<Material>(e["mat"].get<std::string>(), "material");
        }
        list.push_back(std::move(p));
    }
    d.properties = std::move(list);
}

// An animation map clip: null, an asset name or the clip's own JSON object. A name that no
// asset has is logged and read as no clip (the fish holds still rather than fail to load).
std::shared_ptr<AnimationMapData> ClipFromJson(const Component& c, const json& j) {
    if (j.is_null()) return nullptr;
    if (j.is_object()) {
        std::string error;
        // An inline clip has no asset name, so an empty one is passed; the parser's message
        // becomes the thrown error.
        auto d = AnimationMapData::FromJson("", j, &error);
        if (!d) throw Error(error);
        return d;
    }
    if (!j.is_string()) throw Error("expects clip names, clip objects or null");
    auto d = AssetLookup::Find<AnimationMapData>(j.get<std::string>());
    if (!d)
        Debug::LogError("GpuMapAnimator '" + PathOf(c) + "': no animation map clip named '" +
                        j.get<std::string>() + "'");
    return d;
}

// Writes the transitions in full even for a controller that was loaded by asset name.
json ControllerToJson(const std::shared_ptr<GpuMapAnimatorController>& c) {
    if (!c) return nullptr;
    json t = json::array();
    for (auto& x : c->transitions) t.push_back({{"animName", x.animName}, {"toName", x.toName}});
    return {{"transitions", t}};
}

}  // namespace

void RegisterFishComponents() {
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    done = true;
    using CR = ComponentRegistry;
    CR::Register<FishPropertyData>("FishPropertyData")
        .Custom("properties", "PropertyData[]", &PropertiesToJson, &PropertiesFromJson);
    // The template's "controller" is a path, kept as text here and turned into a reference by
    // FishController::Awake.
    CR::Register<FishController>("FishController")
        .Field("controller", &FishController::controllerPath, "path")
        .Field("enableCollider", &FishController::enableCollider);
    CR::Register<FishAnimator>("FishAnimator");
    CR::Register<FishShade>("FishShade").Field("targetImage", &FishShade::targetImagePath, "path");
    CR::Register<GpuAnimation>("GpuAnimation")
        .Field("hasLoadLodAnimation", &GpuAnimation::hasLoadLodAnimation)
        .Field("pause", &GpuAnimation::pause);
    using G = GpuMapAnimator;
    CR::Register<G>("GpuMapAnimator")
        .Field("playAutomatically", &G::playAutomatically)
        .Custom(
            "animations", "AnimationMapData[]",
            [](const G& g) {
                json out = json::array();
                // A missing clip is written as null, which keeps the positions of the others.
                for (auto& a : g.animations) out.push_back(a ? a->ToJson() : json());
                return out;
            },
            [](G& g, const json& j) {
                if (!j.is_array()) throw Error("expects an array of clips");
                // The animator's list is replaced only after the whole array has been read. Null
                // entries and unknown names stay in it as null slots, so code that walks
                // animations must test each clip.
                std::vector<std::shared_ptr<AnimationMapData>> list;
                for (auto& e : j) list.push_back(ClipFromJson(g, e));
                g.animations = std::move(list);
            })
        // Set after "animations" (fields are read in name order): a name is first looked up
        // among them.
        .Custom(
            "currentAnimation", "AnimationMapData",
            [](const G& g) -> json {
                if (!g.currentAnimation) return nullptr;
                // The name is enough only when looking it up leads back to this very object. With
                // two clips named "swim", the second is written in full, since its name would find
                // the first.
                if (g.GetAnimationData(g.currentAnimation->animName) == g.currentAnimation)
                    return g.currentAnimation->animName;
                return g.currentAnimation->ToJson();
            },
            [](G& g, const json& j) {
                // A clip found here is the same object as in the animations list, which the
                // writer's pointer comparison relies on.
                if (j.is_string())
                    if (auto d = g.GetAnimationData(j.get<std::string>())) {
                        g.currentAnimation = d;
                        return;
                    }
                // Reached by null, an inline object, or a name outside the list, which is then
                // looked up among the assets.
                g.currentAnimation = ClipFromJson(g, j);
            })
        .Custom(
            "animController", "GpuMapAnimatorController",
            [](const G& g) { return ControllerToJson(g.animController); },
            [](G& g, const json& j) {
                if (j.is_null()) {
                    g.animController = nullptr;
                } else if (j.is_string()) {
                    g.animController = AssetLookup::Require<GpuMapAnimatorController>(
                        j.get<std::string>(), "GPU animator controller");
                } else {
                    std::string error;
                    g.animController = GpuMapAnimatorController::FromJson("", j, &error);
                    if (!g.animController) throw Error(error);
                }
            });
}

}  // namespace reef
