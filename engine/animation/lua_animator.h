#pragma once
// Script exposure of the state-machine animator: Animator, AnimatorStateInfo,
// AnimatorClipInfo, AnimationClip, AnimationEvent, AnimatorController, WrapMode.
//   animator:Play("Swim") / Play("Swim", 0) / Play("Swim", 0, normalizedTime) (or a hash)
//   animator:GetCurrentAnimatorStateInfo(0):IsName("Base Layer.Swim")
//   animator:AddEventListener(function(ev) ... end) -> id; RemoveEventListener(id)
// A listener holds its function as a ScriptFunction until it is removed or the animator goes.
#include "lua/lua_api.h"

namespace reef::lua {

void BindAnimator(lua_State* L);
// Adds BindAnimator to lua::Bindings as "animator".
void RegisterAnimatorBindings();

}  // namespace reef::lua
