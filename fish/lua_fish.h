#pragma once
// Script exposure of the fish animators and materials: PropertyData, FishPropertyData,
// AnimatorType, FishBehaviour, FishController, FishAnimator, FishShade (lua_fish.cpp) and
// AnimationMapData, AnimatorTransitionData, GpuMapAnimatorController, GpuMapAnimator,
// GpuAnimation, GpuActorActorAnimationState (lua_gpu_animation.cpp).
// A material getter (AdditiveMat, ReplaceMat) is a script function called with the key; it
// returns a Material or nil.
#include "binding/lua_api.h"

namespace reef::lua {

void BindFish(lua_State* L);
void BindGpuAnimation(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindFish to lua::Bindings as "fish".
void RegisterFishBindings();

}  // namespace reef
