#pragma once
// Script exposure of the fish animators and materials: PropertyData, FishPropertyData,
// AnimatorType, FishBehaviour, FishController, FishAnimator, FishShade.
// A material getter (AdditiveMat, ReplaceMat) is a script function called with the key; it
// returns a Material or nil.
#include "lua/lua_api.h"

namespace reef::lua {

void BindFish(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindFish to lua::Bindings as "fish".
void RegisterFishBindings();

}  // namespace reef
