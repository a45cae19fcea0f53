/*
 * Links a component to its owner and to the World, which handles enabling, disabling and
 * coroutines; the coroutine calls pass this component along as the owner.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace reef {

Transform* Component::transform() const {
    return owner_ ? owner_->transform() : nullptr;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && alive();
}

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The new flag is kept even when the World isn't told, as for a component without an active
    // owner or not yet awoken.
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (on)
        World::Get().EnableComponent(this);
    else
        World::Get().DisableComponent(this);
}

RoutineId Component::StartCoroutine(Routine routine) {
    return World::Get().StartRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    World::Get().StopRoutine(this, id);
}

void Component::StopAllCoroutines() {
    World::Get().StopRoutinesOf(this);
}

}  // namespace reef
