/*
 * Registers the animation components and both Lua bindings, and resets by clearing the world
 * before Tweens::Reset empties the running set and restores the default ease.
 */
#include "engine/animation/register_animation.h"

#include "engine/animation/animation_registry.h"
#include "engine/animation/lua_animator.h"
#include "engine/animation/lua_tween.h"
#include "engine/animation/tween.h"
#include "engine/core/world.h"

namespace reef {

void RegisterEngineAnimation() {
    RegisterAnimationComponents();
    lua::RegisterAnimatorBindings();
    lua::RegisterTweenBindings();
}

void ResetEngineAnimation() {
    World::Get().Clear();
    Tweens::Reset();
}

}  // namespace reef
