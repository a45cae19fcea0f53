#pragma once
// Script exposure of the baked-texture animation: AnimationMapData, AnimatorTransitionData,
// GpuMapAnimatorController, GpuMapAnimator, GpuAnimation, GpuActorActorAnimationState.
#include "lua/lua_api.h"

namespace reef::lua {

void BindGpuAnimation(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindGpuAnimation to lua::Bindings as "gpu_animation".
void RegisterGpuAnimationBindings();

}  // namespace reef
