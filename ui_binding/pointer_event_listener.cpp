/*
 * Finds an object's listener, adding one on first use so later calls share it; null gives null.
 */
#include "ui_binding/pointer_event_listener.h"

#include "engine/core/game_object.h"

namespace reef {

PointerEventListener* PointerEventListener::Get(GameObject* go) {
    if (!go) return nullptr;
    if (auto* l = go->GetComponent<PointerEventListener>()) return l;
    return go->AddComponent<PointerEventListener>();
}

}  // namespace reef
