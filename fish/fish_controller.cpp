/*
 * Collects a fish's hit boxes, finds its behaviour and passes script calls on to it. The
 * behaviour's Play is given this controller, so GpuMapAnimator can call back EnableCollider with
 * the clip's collision setting, which reaches the colliders Awake collected.
 */
#include "fish/fish_controller.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace reef {

void FishController::Awake() {
    GameObject* go = gameObject();
    property = Ref<FishPropertyData>(go->GetComponent<FishPropertyData>());
    colliders.clear();
    for (Component* c : go->GetComponentsInChildren<Component>(true))
        if (FishBehaviour::ActiveUpTo(c->gameObject(), go) &&
            std::find(colliderTypes.begin(), colliderTypes.end(), c->TypeName()) !=
                colliderTypes.end())
            colliders.emplace_back(c);
    if (!controller) {
        GameObject* at = controllerPath.empty() ? go : go->FindChild(controllerPath);
        if (at) controller = Ref<FishBehaviour>(at->GetComponentInChildren<FishBehaviour>(true));
        // Logged only when a path was set; a fish without one may lack a behaviour, and the calls
        // below then have no effect.
        if (!controller && !controllerPath.empty())
            Debug::LogError("FishController '" + go->Path() + "': no fish behaviour at '" +
                            controllerPath + "'");
    }
    if (controller) controller->Init(property.get());
}

// Gives 0 without a behaviour, whereas -1 comes from a behaviour without settings for the name.
float FishController::Play(const std::string& name) {
    return controller ? controller->Play(this, name) : 0;
}

void FishController::Speed(float speed) {
    if (controller) controller->Speed(speed);
}

bool FishController::IsPlaying(const std::string& name) {
    return controller && controller->IsPlaying(name);
}

void FishController::EnableCollider(bool state) {
    enableCollider = state;
    for (auto& c : colliders)
        if (c) c->set_enabled(state);
}

}  // namespace reef
