// The clip and transition records of baked vertex animation (data assets authored offline).
#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/assets/asset.h"

namespace reef {

// One clip of an animation map. JSON form:
//   { "animName": "swim", "animLen": 2.0, "startUv": 0.0, "lenUv": 0.5, "wrapMode": 2 }
class AnimationMapData : public Asset {
public:
    explicit AnimationMapData(std::string name = {}) : Asset(std::move(name), AssetType::Data) {}
    std::string TypeName() const override { return "AnimationMapData"; }

    std::string animName;
    float animLen = 0;
    float startUv = 0;
    float lenUv = 0;
    WrapMode wrapMode = WrapMode::Default;

    bool loops() const { return wrapMode == WrapMode::Loop; }
    // Whether the clip can be played: a positive, finite length and finite coordinates.
    bool playable() const;

    static std::shared_ptr<AnimationMapData> FromJson(std::string name, const nlohmann::json& doc,
                                                      std::string* error);
    nlohmann::json ToJson() const;

protected:
    void ReleaseData() override {}
};

struct AnimatorTransitionData {
    std::string animName;
    std::string toName;
};

// JSON form: { "transitions": [ { "animName": "attack", "toName": "swim" } ] }
class GpuMapAnimatorController : public Asset {
public:
    explicit GpuMapAnimatorController(std::string name = {})
        : Asset(std::move(name), AssetType::Data) {}
    std::string TypeName() const override { return "GpuMapAnimatorController"; }

    std::vector<AnimatorTransitionData> transitions;

    // The first transition out of `animName`, or null.
    const AnimatorTransitionData* Find(const std::string& animName) const;

    static std::shared_ptr<GpuMapAnimatorController> FromJson(std::string name,
                                                              const nlohmann::json& doc,
                                                              std::string* error);

protected:
    void ReleaseData() override { transitions.clear(); }
};

}  // namespace reef
