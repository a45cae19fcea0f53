#pragma once
// Script exposure of the contact reporters and effect components (fish/hit_effects.h):
//   BulletCollider (stayCollider, AttachColliderListener(fn, stay)), FishAttackCollider
//   (attacCollider, AddAttackListener(fn), EnableAttack(state)), FishRaycast (distance, mask,
//   forward, origin, direction, hit), TurretEffect (the six lists, HideAllEffect,
//   UpdateEffect), EffectShowOrHide (_Effect: copies of the groups as EffectArrays with
//   `effects`; assign a list to change them; HideAllEffect, UpdateEffect), EffectLod
//   (EffectLod.LodLevel, the four lists), CamShake (settings, state, camera, shake()),
//   SetRenderQueue (m_queue, posValue, UpdateQueue, AdjustOrderInLayer, UpdateWorldPosition),
//   ParticleMask (mask, scrollRect, mt), DelayPlay (effect, delay, interval, count, index).
// Object lists read as sequences of the live objects and are replaced by assigning one.
// Listeners are held until replaced, released after a one-shot report, or with the component.
#include "lua/lua_api.h"

namespace reef::lua {

void BindHits(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindHits to lua::Bindings as "hits".
void RegisterHitBindings();

}  // namespace reef
