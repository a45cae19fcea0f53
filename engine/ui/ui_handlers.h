#pragma once
#include <exception>
#include <string>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_pointer_event.h"

namespace reef {

// Event handler interfaces. A component implements the ones it wants (by inheriting them next
// to Component); the event system calls every enabled component of the target object that
// implements the interface.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& e) = 0;
};
class IUpdateSelectedHandler {
public:
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& e) = 0;
};

// Sending an event to objects. An exception thrown by a handler is logged and the remaining
// handlers still run.
namespace ExecuteEvents {

// Calls `call(handler)` on every enabled component of `go` that implements H; true when there
// was one.
template <class H, class F>
bool Execute(GameObject* go, F&& call) {
    if (!go || !go->alive() || !go->activeInHierarchy()) return false;
    bool handled = false;
    for (auto* c : go->GetComponents<Component>()) {
        auto* h = dynamic_cast<H*>(c);
        if (!h || !c->alive() || !c->isActiveAndEnabled()) continue;
        handled = true;
        try {
            call(*h);
        } catch (...) {
            Debug::LogException(c->TypeName() +
                                " event handler: " + ExceptionText(std::current_exception()));
        }
    }
    return handled;
}

template <class H>
bool CanHandle(const GameObject* go) {
    if (!go || !go->alive() || !go->activeInHierarchy()) return false;
    for (auto* c : go->GetComponents<Component>())
        if (dynamic_cast<H*>(c) && c->isActiveAndEnabled()) return true;
    return false;
}

// The object or its nearest ancestor that handles H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (; go; go = go->parent())
        if (CanHandle<H>(go)) return go;
    return nullptr;
}

// Execute on the first object from `go` upwards that handles H; returns it, or null.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& call) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, call);
    return target;
}

}  // namespace ExecuteEvents

}  // namespace reef
