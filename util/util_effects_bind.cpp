/*
 * Makes the effect operations available to scripts as static functions of Util. AddUtilEffects
 * hands BindEffects to AddUtilPart, and BindEffects enters the functions in the class it is given.
 * No effect logic is kept here; each script name leads straight to the EffectUtil function of the
 * same name.
 */
#include "util/util_effects_bind.h"

#include "engine/animation/tween.h"
#include "engine/animation/tween_path.h"
#include "engine/assets/material.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/pool/template_pool.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_graphic.h"
#include "lua/class.h"
#include "util/lua_util.h"
#include "util/util.h"
#include "util/util_effects.h"

namespace reef {

namespace {

// ScoreText, Reset and the addShadeComponent hook are not entered in this table.
void BindEffects(lua::Class<Util>& util) {
    using E = EffectUtil;
    // The strings are the names scripts call, so odd spellings such as GetHeiDongPoin and
    // AddFinshShade must stay, or their callers break.
    util.Static("SetFillAmount", &E::SetFillAmount)
        .Static("SetFade", &E::SetFade)
        .Static("SetSpriteFade", &E::SetSpriteFade)
        .Static("SetRawFade", &E::SetRawFade)
        .Static("SetSkeletonFade", &E::SetSkeletonFade)
        .Static("GroupSetFade", &E::GroupSetFade)
        .Static("SetColor", &E::SetColor)
        .Static("SetSpriteColor", &E::SetSpriteColor)
        .Static("SetRawColor", &E::SetRawColor)
        .Static("SetMaterialColor", &E::SetMaterialColor)
        .Static("SetSkinnedColor", &E::SetSkinnedColor)
        .Static("Fade", &E::Fade)
        .Static("ChangeFxScale", &E::ChangeFxScale)
        .Static("TweenFloatTo", &E::TweenFloatTo)
        .Static("SlotTo", &E::SlotTo)
        .Static("RollText", &E::RollText)
        .Static("TweenOnWaypointChange", &E::TweenOnWaypointChange)
        .Static("ReversePath", &E::ReversePath)
        .Static("OffsetPath", &E::OffsetPath)
        .Static("BodyEffect", &E::BodyEffect)
        .Static("ShandianLian", &E::ShandianLian)
        .Static("GetHeiDongPoin", &E::GetHeiDongPoin)
        .Static("AddFinshShade", &E::AddFinshShade)
        .Static("CreatePool", &E::CreatePool)
        .Static("GetPool", &E::GetPool)
        .Static("ClearPool", &E::ClearPool)
        .Static("ClearPoolAll", &E::ClearPoolAll);
}

}  // namespace

// Only the function is handed over; nothing is bound until it is called with the class.
void AddUtilEffects() {
    AddUtilPart(&BindEffects);
}

}  // namespace reef
