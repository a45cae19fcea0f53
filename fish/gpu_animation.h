// An animation-component-like face over a GpuMapAnimator below it: scripts written for clip
// animation call these members; most forward to the animator, the rest are inert.
#pragma once
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "fish/gpu_map_animator.h"

namespace reef {

class GpuAnimation;

// Holds a speed and a clip name for the owning GpuAnimation. set_speed stores the value and passes
// it on to the animator, while length is looked up through the owner by m_clipName at each call
// and is 0 without an owner.
class GpuActorActorAnimationState {
public:
    explicit GpuActorActorAnimationState(GpuAnimation* owner) : owner_(owner) {}

    float m_speed = 1;
    std::string m_clipName;

    float speed() const { return m_speed; }
    void set_speed(float s);
    float length() const;

    Ref<GpuAnimation> owner_;
};

// Without an animator the commands do nothing and the queries give false or 0.
class GpuAnimation : public Component {
public:
    std::string TypeName() const override { return "GpuAnimation"; }

    Ref<GpuMapAnimator> animator;
    std::shared_ptr<GpuActorActorAnimationState> animationState;
    bool hasLoadLodAnimation = false;
    bool pause = false;

    void Awake() override;

    void Stop() {
        if (animator) animator->Stop();
    }
    void StopPlaying(const std::string& clipName);
    bool IsPlaying(const std::string& clipName) const {
        return animator && animator->IsPlaying(clipName);
    }
    bool HasClip(const std::string& clipName) const {
        return animator && animator->HasClip(clipName);
    }
    float GetClipLength(const std::string& clipName) const {
        return animator ? animator->ClipLength(clipName) : 0;
    }
    // Leaves animationState alone, so its speed() keeps the value last set there.
    void SetSpeed(float speed) {
        if (animator) animator->SetAnimSpeed(speed);
    }
};

}  // namespace reef
