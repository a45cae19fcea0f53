#include "util/register_util.h"

#include "util/lua_util.h"
#include "util/util.h"
#include "util/util_effects.h"
#include "util/util_effects_bind.h"
#include "util/util_scene.h"

namespace reef {

void RegisterUtil() {
    RegisterUtilBindings();
    AddUtilEffects();
}

void ResetUtil() {
    Util::urlOpener = nullptr;
    SceneUtil::randomInt = &SceneUtil::DefaultRandomInt;
    EffectUtil::Reset();
}

}  // namespace reef
