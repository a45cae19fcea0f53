#pragma once
// Util's effect operations as scripts see them (util/util_effects.h):
//   SetFillAmount, SetFade, SetSpriteFade, GroupSetFade (-> tween), SetRawFade, SetSkeletonFade,
//   SetColor, SetSpriteColor, SetRawColor, SetMaterialColor, SetSkinnedColor (-> tween), Fade,
//   ChangeFxScale, TweenFloatTo, SlotTo (-> tween), RollText (-> kept Sequence),
//   TweenOnWaypointChange, ReversePath, OffsetPath, BodyEffect, ShandianLian, GetHeiDongPoin,
//   AddFinshShade (-> the shade object), CreatePool, GetPool (-> TemplatePool), ClearPool,
//   ClearPoolAll.

namespace reef {

// Adds the effect operations to Util (a part of the "util" module).
void AddUtilEffects();

}  // namespace reef
