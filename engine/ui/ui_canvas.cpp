/*
 * Works out which canvas governs an object, how it is scaled and sorted, and whether canvas groups
 * and masks let input through. The answers come from walking up the parents on each call and are
 * not cached, so enabling, disabling or moving a canvas counts at once. A root canvas takes its
 * scale from its CanvasScaler, and DriveRootRect turns that scale into the root rectangle.
 */
#include "engine/ui/ui_canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {
Canvas* EnabledCanvasOn(const GameObject* go) {
    for (auto* c : go->GetComponents<Canvas>())
        if (c->enabled()) return c;
    return nullptr;
}
}  // namespace

Canvas* Canvas::Enclosing(const GameObject* go) {
    for (; go; go = go->parent())
        if (Canvas* c = EnabledCanvasOn(go)) return c;
    return nullptr;
}

Canvas* Canvas::RootOn(const GameObject* go) {
    if (!go) return nullptr;
    Canvas* c = EnabledCanvasOn(go);
    if (!c) return nullptr;
    return Enclosing(go->parent()) ? nullptr : c;
}

// A disabled canvas is never a root, nor is a second enabled one on the same object.
bool Canvas::isRootCanvas() const {
    return gameObject() && RootOn(gameObject()) == this;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // Keeps climbing after a match, so the outermost enabled canvas wins.
    for (auto* go = gameObject() ? gameObject()->parent() : nullptr; go; go = go->parent())
        if (Canvas* c = EnabledCanvasOn(go)) root = c;
    return root;
}

float Canvas::scaleFactor() {
    Canvas* root = rootCanvas();
    auto* scaler = root->GetComponent<CanvasScaler>();
    if (scaler && scaler->enabled()) return scaler->ComputeScaleFactor();
    return root->scaleFactor_;
}

int Canvas::effectiveSortingOrder() {
    for (Canvas* c = this;;) {
        // Climbs until a canvas decides for itself: a nested canvas of order 9 without
        // overrideSorting, inside a root of order 2, yields 2.
        if (c->overrideSorting || c->isRootCanvas() || !c->gameObject()) return c->sortingOrder;
        Canvas* outer = Enclosing(c->gameObject()->parent());
        if (!outer) return c->sortingOrder;
        c = outer;
    }
}

void Canvas::DriveRootRect(RectTransform& rt) {
    float s = scaleFactor();
    float w = float(Screen::width), h = float(Screen::height);
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0.5f, 0.5f};
    // On a 1600x1200 screen with s = 2 the size is 800x600, which the scale of 2 brings back to
    // the full screen. s is always positive here.
    rt.sizeDelta = {w / s, h / s};
    rt.anchoredPosition = {w / 2, h / 2};
    rt.transform()->localScale = {s, s, s};
}

void Canvas::ForceUpdateCanvases() {
    LayoutRebuilder::RebuildAll();
}

float CanvasScaler::ComputeScaleFactor() const {
    float s = scaleFactor;
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize) {
        float w = float(Screen::width), h = float(Screen::height);
        float rw = referenceResolution.x, rh = referenceResolution.y;
        if (w <= 0 || h <= 0 || rw <= 0 || rh <= 0) return 1;
        switch (screenMatchMode) {
            case ScreenMatchMode::MatchWidthOrHeight: {
                float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
                float lw = std::log2(w / rw), lh = std::log2(h / rh);
                // Blending logarithms treats doubling and halving as equal steps: at twice the
                // reference width, half its height and m = 0.5, the logs 1 and -1 cancel and s is
                // 1.
                s = std::exp2(lw + (lh - lw) * m);
                break;
            }
            case ScreenMatchMode::Expand: s = std::min(w / rw, h / rh); break;
            case ScreenMatchMode::Shrink: s = std::max(w / rw, h / rh); break;
        }
    }
    return std::isfinite(s) && s > 0 ? s : 1;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
    for (; go; go = go->parent())
        for (auto* g : go->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Tested before ignoreParentGroups, so a group with interactable off blocks even when
            // it ignores its parents.
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    return true;
}

bool Mask::IsRaycastLocationValid(Vector2 sp) {
    auto* rt = GetComponent<RectTransform>();
    return !isActiveAndEnabled() || !rt ||
           RectTransformUtility::RectangleContainsScreenPoint(rt, sp);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp) {
    auto* rt = GetComponent<RectTransform>();
    return !isActiveAndEnabled() || !rt ||
           RectTransformUtility::RectangleContainsScreenPoint(rt, sp);
}

}  // namespace reef
