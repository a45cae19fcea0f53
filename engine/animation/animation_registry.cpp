/*
 * Describes Animator to the component registry so that its fields can be read and written as JSON.
 * The controller is written out as an asset name and read back from either an asset reference or
 * an inline object.
 */
#include "engine/animation/animation_registry.h"

#include <string>

#include "engine/animation/animator.h"
#include "engine/assets/asset_lookup.h"
#include "engine/core/component_registry.h"

namespace reef {

using nlohmann::json;

void RegisterAnimationComponents() {
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    done = true;
    ComponentRegistry::Register<Animator>("Animator")
        .Field("speed", &Animator::speed)
        .Custom(
            "controller", "AnimatorController",
            [](const Animator& a) { return AssetLookup::NameOf(a.runtimeAnimatorController); },
            [](Animator& a, const json& j) {
                if (j.is_object()) {
                    std::string error;
                    static int inlineCount = 0;
                    auto ctl = AnimatorController::FromJson(
                        "(inline controller " + std::to_string(++inlineCount) + ")", j, &error);
                    // Thrown before the assignment below, so a malformed inline controller leaves
                    // the animator's previous one in place.
                    if (!ctl) throw Error(error);
                    a.runtimeAnimatorController = std::move(ctl);
                    return;
                }
                // Anything that is not an object is treated as a reference to an existing asset.
                a.runtimeAnimatorController =
                    AssetLookup::FromField<AnimatorController>(j, "animator controller");
            });
}

}  // namespace reef
