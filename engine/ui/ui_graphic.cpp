#include "engine/ui/ui_graphic.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return Canvas::Enclosing(gameObject());
}

bool Graphic::Raycast(Vector2 sp) {
    if (!isActiveAndEnabled() || !raycastTarget) return false;
    if (!RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), sp)) return false;
    // Filters from the graphic up; an overriding canvas ends the walk, and a group that ignores
    // its parents silences the groups further up (other filters still apply).
    bool ignoreGroups = false;
    for (GameObject* go = gameObject(); go; go = go->parent()) {
        bool stop = false;
        for (auto& c : go->components()) {
            if (auto* cv = dynamic_cast<Canvas*>(c.get());
                cv && cv->enabled() && cv->overrideSorting)
                stop = true;
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
            if (!filter || !c->alive()) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(c.get())) {
                if (!group->enabled() || ignoreGroups) continue;
                if (group->ignoreParentGroups) ignoreGroups = true;
            }
            if (!filter->IsRaycastLocationValid(sp)) return false;
        }
        if (stop) break;
    }
    return true;
}

}  // namespace reef
