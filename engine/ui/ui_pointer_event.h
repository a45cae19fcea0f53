#pragma once
#include <vector>

#include "engine/base/math.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace reef {

class EventSystem;
class Graphic;

// One pointer hit: the object hit and where it sorts. Results are ordered topmost first:
// higher canvas sorting order, then later in drawing order (later sibling, deeper).
struct RaycastResult {
    Ref<GameObject> gameObject;
    Graphic* graphic = nullptr;  // valid during the frame of the raycast
    int sortingOrder = 0;
    int depth = 0;  // drawing order; higher is drawn later
    Vector2 screenPosition;
    bool isValid() const { return bool(gameObject); }
};

// What every event carries.
class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem_(system) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem() const { return eventSystem_; }
    GameObject* selectedObject() const;
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

// One pointer's state as the event system routes it. Object handles read as null once the
// object is destroyed.
class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    using BaseEventData::BaseEventData;

    int pointerId = 0;
    Vector2 position;       // screen pixels
    Vector2 delta;          // movement since the last frame
    Vector2 pressPosition;  // where the pointer went down
    InputButton button = InputButton::Left;
    int clickCount = 0;
    float clickTime = 0;  // unscaled time of the last press
    bool dragging = false;
    bool useDragThreshold = true;
    bool eligibleForClick = false;

    Ref<GameObject> pointerEnter;     // the object under the pointer
    Ref<GameObject> pointerPress;     // the object that took the press
    Ref<GameObject> rawPointerPress;  // the object hit at the press
    Ref<GameObject> lastPress;
    Ref<GameObject> pointerDrag;  // the object receiving the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;  // objects that got the pointer-enter

    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

}  // namespace reef
