/*
 * Reads animation map clips and animator controllers from JSON, writes clips back and looks up
 * transitions. Both readers return null on bad input and fill the error text if the caller passed
 * a place for it. A clip can be read without error and still be unfit to play, which playable()
 * decides separately.
 */
#include "fish/gpu_animation_data.h"

#include <cmath>

namespace reef {

using nlohmann::json;

bool AnimationMapData::playable() const {
    // Only the length has to be above 0; the coordinates may be 0 or negative. A clip read from {}
    // keeps animLen 0, so it loads but is not playable.
    return std::isfinite(animLen) && animLen > 0 && std::isfinite(startUv) && std::isfinite(lenUv);
}

std::shared_ptr<AnimationMapData> AnimationMapData::FromJson(std::string name, const json& doc,
                                                             std::string* error) {
    auto fail = [&](std::string what) -> std::shared_ptr<AnimationMapData> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    if (!doc.is_object()) return fail("an animation map clip must be a JSON object");
    auto d = std::make_shared<AnimationMapData>(std::move(name));
    if (auto it = doc.find("animName"); it != doc.end()) {
        if (!it->is_string()) return fail("\"animName\" must be a string");
        d->animName = it->get<std::string>();
    }
    for (auto [key, out] : {std::pair{"animLen", &d->animLen}, std::pair{"startUv", &d->startUv},
                            std::pair{"lenUv", &d->lenUv}}) {
        auto it = doc.find(key);
        if (it == doc.end()) continue;
        if (!it->is_number()) return fail("\"" + std::string(key) + "\" must be a number");
        *out = it->get<float>();
    }
    if (auto it = doc.find("wrapMode"); it != doc.end()) {
        // The number must be written as an integer: 2 passes, 2.0 does not.
        if (!it->is_number_integer()) return fail("\"wrapMode\" must be a whole number");
        // The value is not checked against the known modes; loops() is true for WrapMode::Loop
        // alone, so other numbers count as not looping.
        d->wrapMode = WrapMode(it->get<int>());
    }
    // A clip created without an asset name takes its animName.
    if (d->name().empty()) d->set_name(d->animName);
    return d;
}

json AnimationMapData::ToJson() const {
    return {{"animName", animName},
            {"animLen", animLen},
            {"startUv", startUv},
            {"lenUv", lenUv},
            {"wrapMode", int(wrapMode)}};
}

const AnimatorTransitionData* GpuMapAnimatorController::Find(const std::string& animName) const {
    for (auto& t : transitions)
        if (t.animName == animName) return &t;
    return nullptr;
}

std::shared_ptr<GpuMapAnimatorController> GpuMapAnimatorController::FromJson(std::string name,
                                                                             const json& doc,
                                                                             std::string* error) {
    auto fail = [&](std::string what) -> std::shared_ptr<GpuMapAnimatorController> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    if (!doc.is_object()) return fail("a GPU animator controller must be a JSON object");
    auto c = std::make_shared<GpuMapAnimatorController>(std::move(name));
    auto it = doc.find("transitions");
    // A controller without "transitions" is valid and simply has none.
    if (it == doc.end()) return c;
    if (!it->is_array()) return fail("\"transitions\" must be an array");
    for (auto& t : *it) {
        if (!t.is_object() || !t.value("animName", json()).is_string() ||
            !t.value("toName", json()).is_string())
            return fail("each transition needs the strings \"animName\" and \"toName\"");
        c->transitions.push_back(
            {t["animName"].get<std::string>(), t["toName"].get<std::string>()});
    }
    return c;
}

}  // namespace reef
