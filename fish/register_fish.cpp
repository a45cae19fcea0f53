/*
 * Sets up the fish layer in one call, components before the bindings that expose them, and can put
 * its static state back to defaults.
 */
#include "fish/register_fish.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_graphic.h"
#include "fish/fish_animator.h"
#include "fish/fish_registry.h"
#include "fish/hit_effects.h"
#include "fish/hit_registry.h"
#include "fish/lua_fish.h"
#include "fish/lua_gpu_animation.h"
#include "fish/lua_hits.h"
#include "log/log.h"
#include "util/util_effects.h"

namespace reef {

void RegisterFish() {
    RegisterFishComponents();
    RegisterFishBindings();
    RegisterGpuAnimationBindings();
    RegisterHitComponents();
    RegisterHitBindings();
    // Through this hook the util code can attach a FishShade without depending on the fish code.
    EffectUtil::addShadeComponent = [](GameObject* shade, Image* fish) {
        shade->AddComponent<FishShade>()->targetImage = Ref<Image>(fish);
    };
}

void ResetFish() {
    EffectLod::LodLevel = 3;
    CamShake::random01 = &CamShake::DefaultRandom01;
}

}  // namespace reef
