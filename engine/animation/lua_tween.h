#pragma once
// Script exposure of tweens: Tween (chainable settings, control, state), Sequence, PathTween,
// the TweenPath component, the Tweens registry and the enumerations Ease and LoopType.
//   tween:SetEase(Ease.OutQuad):SetDelay(0.5):SetLoops(2, LoopType.Yoyo):OnComplete(fn)
//   Tweens.Float(from, to, duration, fn), Tweens.Path(transform, points, duration),
//   Tweens.Sequence(), Tweens.Kill(target[, complete]), Tweens.KillAll(), Tweens.activeCount
#include "lua/lua_api.h"

namespace reef::lua {

void BindTween(lua_State* L);
// Adds BindTween to lua::Bindings as "tween".
void RegisterTweenBindings();

}  // namespace reef::lua
