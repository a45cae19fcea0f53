/*
 * Finds the map animator below a GpuAnimation and ties the state object's speed and length to it
 * through the owner.
 */
#include "fish/gpu_animation.h"

#include "engine/core/game_object.h"

namespace reef {

void GpuActorActorAnimationState::set_speed(float s) {
    m_speed = s;
    if (GpuAnimation* a = owner_.get()) a->SetSpeed(s);
}

float GpuActorActorAnimationState::length() const {
    GpuAnimation* a = owner_.get();
    return a ? a->GetClipLength(m_clipName) : 0;
}

void GpuAnimation::Awake() {
    animator = Ref<GpuMapAnimator>(gameObject()->GetComponentInChildren<GpuMapAnimator>(true));
    animationState = std::make_shared<GpuActorActorAnimationState>(this);
    // Goes through the owner to the animator, so the animator must be found first.
    animationState->set_speed(1);
    if (animator && animator->playAutomatically && animator->currentAnimation) animator->Play();
}

void GpuAnimation::StopPlaying(const std::string& clipName) {
    if (!animator || !animator->currentAnimation) return;
    // A looping clip is left running, and so is a clip other than the one named.
    if (animator->currentAnimation->animName == clipName && !animator->currentAnimation->loops())
        animator->Stop();
}

}  // namespace reef
