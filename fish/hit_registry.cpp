/*
 * Describes the hit and effect components to the component registry: for each type, the names of
 * its authored fields and how they are read and written as JSON. Plain members bind directly,
 * while object lists go through converters that carry paths only, not the resolved objects, so
 * ObjectList::Resolve still has to run when the component wakes. The list converters throw an
 * Error on JSON of the wrong shape.
 */
#include "fish/hit_registry.h"

#include <nlohmann/json.hpp>

#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "engine/core/component_registry.h"
#include "fish/hit_effects.h"

namespace reef {

namespace {

using nlohmann::json;

json PathsToJson(const ObjectList& l) {
    return json(l.paths);
}

void PathsFromJson(ObjectList& l, const json& j) {
    if (!j.is_array()) throw Error("expects an array of object paths");
    // Paths are collected aside and moved in at the end, so an element of the wrong type throws
    // without changing the list already there.
    std::vector<std::string> paths;
    for (const json& e : j) {
        if (!e.is_string()) throw Error("expects an array of object paths, got " + DescribeJson(e));
        paths.push_back(e.get<std::string>());
    }
    l.paths = std::move(paths);
}

// One path (or none: "").
json PathToJson(const ObjectList& l) {
    return l.paths.empty() ? json("") : json(l.paths.front());
}

void PathFromJson(ObjectList& l, const json& j) {
    if (!j.is_string()) throw Error("expects an object path, got " + std::string(j.type_name()));
    l.paths.clear();
    // An empty string means no path, matching what PathToJson writes for an empty list.
    // ObjectList::Resolve then returns early instead of looking up an empty path.
    if (!j.get<std::string>().empty()) l.paths.push_back(j.get<std::string>());
}

// Registers each named ObjectList member as a string[] field. The accessors capture the member
// pointer by value, so they do not depend on the initializer list after this call.
template <class T>
void Lists(ComponentRegistration<T>& r,
           std::initializer_list<std::pair<const char*, ObjectList T::*>> lists) {
    for (const auto& [name, member] : lists)
        r.Custom(
            name, "string[]", [member](const T& c) { return PathsToJson(c.*member); },
            [member](T& c, const json& j) { PathsFromJson(c.*member, j); });
}

}  // namespace

void RegisterHitComponents() {
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    done = true;
    using CR = ComponentRegistry;
    CR::Register<BulletCollider>("BulletCollider")
        .Field("stayCollider", &BulletCollider::stayCollider);
    CR::Register<FishAttackCollider>("FishAttackCollider");
    CR::Register<FishRaycast>("FishRaycast")
        .Field("distance", &FishRaycast::distance)
        .Field("mask", &FishRaycast::mask);

    auto turret = CR::Register<TurretEffect>("TurretEffect");
    Lists(turret, {{"idleEffects", &TurretEffect::idleEffects},
                   {"attackEffects", &TurretEffect::attackEffects},
                   {"rampageIdleEffects", &TurretEffect::rampageIdleEffects},
                   {"rampageAttackEffects", &TurretEffect::rampageAttackEffects},
                   {"switchEffects", &TurretEffect::switchEffects},
                   {"enterEffects", &TurretEffect::enterEffects}});

    CR::Register<EffectShowOrHide>("EffectShowOrHide")
        .Custom(
            "_Effect", "EffectArrays[]",
            [](const EffectShowOrHide& c) {
                // Starting from an array makes zero groups come out as [], which the reader below
                // accepts; a default json would be null and be rejected there.
                json out = json::array();
                for (const auto& g : c._Effect)
                    out.push_back({{"effects", PathsToJson(g.effects)}});
                return out;
            },
            [](EffectShowOrHide& c, const json& j) {
                if (!j.is_array()) throw Error("expects an array of {\"effects\": [paths]}");
                std::vector<EffectShowOrHide::EffectArrays> groups;
                for (const json& g : j) {
                    if (!g.is_object()) throw Error("expects an array of {\"effects\": [paths]}");
                    EffectShowOrHide::EffectArrays a;
                    // A group without an effects key becomes an empty group instead of being
                    // dropped, so later groups keep their numbers: in [{}, {"effects": ["a"]}] the
                    // path a belongs to group 2.
                    PathsFromJson(a.effects, g.value("effects", json::array()));
                    groups.push_back(std::move(a));
                }
                c._Effect = std::move(groups);
            });

    auto lod = CR::Register<EffectLod>("EffectLod");
    Lists(lod, {{"highList", &EffectLod::highList},
                {"middleList", &EffectLod::middleList},
                {"highShowList", &EffectLod::highShowList},
                {"middleShowList", &EffectLod::middleShowList}});

    // These are the authored settings. The working copies fps and shakeTime are not registered,
    // because CamShake::Start fills them from these fields.
    CR::Register<CamShake>("CamShake")
        .Field("shakeLevel", &CamShake::shakeLevel)
        .Field("setShakeTime", &CamShake::setShakeTime)
        .Field("shakeFps", &CamShake::shakeFps);
    CR::Register<SetRenderQueue>("SetRenderQueue")
        .Field("m_queue", &SetRenderQueue::m_queue)
        .Field("posValue", &SetRenderQueue::posValue);
    // The authored names mask and scrollRect are backed by the path lists; the references with
    // those names are filled in ParticleMask::Awake unless they were set directly.
    CR::Register<ParticleMask>("ParticleMask")
        .Custom(
            "mask", "string", [](const ParticleMask& c) { return PathToJson(c.maskPath); },
            [](ParticleMask& c, const json& j) { PathFromJson(c.maskPath, j); })
        .Custom(
            "scrollRect", "string", [](const ParticleMask& c) { return PathToJson(c.scrollPath); },
            [](ParticleMask& c, const json& j) { PathFromJson(c.scrollPath, j); });
    CR::Register<DelayPlay>("DelayPlay")
        .Custom(
            "effect", "string", [](const DelayPlay& c) { return PathToJson(c.effect); },
            [](DelayPlay& c, const json& j) { PathFromJson(c.effect, j); })
        .Field("delay", &DelayPlay::delay)
        .Field("interval", &DelayPlay::interval)
        .Field("count", &DelayPlay::count);
}

}  // namespace reef
