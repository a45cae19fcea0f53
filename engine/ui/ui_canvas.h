#pragma once
#include <string>

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace reef {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of a user-interface tree. A root canvas (no enabled canvas above it) covers the
// screen: its RectTransform is driven to the screen size divided by the scale factor, scaled by
// that factor and centred on the screen. Every render mode is treated as screen-space overlay.
// Drawing order: canvases with a higher sortingOrder are on top; a nested canvas uses its own
// order only with overrideSorting, otherwise it draws as part of its parent canvas.
class Canvas : public Component {
public:
    std::string TypeName() const override { return "Canvas"; }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    int sortingLayerID = 0;  // engine/sorting_layer.h
    bool overrideSorting = false;

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The root canvas's factor: its CanvasScaler's, or the value set here (1 by default).
    float scaleFactor();
    void set_scaleFactor(float f) { scaleFactor_ = f > 0 ? f : 1; }
    // The sorting order this canvas draws with (its own, or the enclosing canvas's).
    int effectiveSortingOrder();

    // Lays out every layout group and size fitter now (they otherwise run at the start of
    // each frame).
    static void ForceUpdateCanvases();

    // The enabled canvas on the object or its nearest ancestor, or null.
    static Canvas* Enclosing(const GameObject* go);
    // The root canvas carried by this very object, or null.
    static Canvas* RootOn(const GameObject* go);

    // Sets the RectTransform of a root canvas from the screen (RectTransform::Resolve).
    void DriveRootRect(RectTransform& rt);

private:
    float scaleFactor_ = 1;
};

// Scales a root canvas for the screen size.
class CanvasScaler : public Component {
public:
    std::string TypeName() const override { return "CanvasScaler"; }

    enum class ScaleMode {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2
    };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;  // ConstantPixelSize (and ConstantPhysicalSize, treated alike)
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 matches the width, 1 the height, in between a logarithmic blend.
    float matchWidthOrHeight = 0;

    // The factor for the current Screen::width and Screen::height.
    float ComputeScaleFactor() const;
};

// Something that can reject pointer hits on the graphics below it.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) = 0;
};

// Alpha, interaction and hit blocking for a subtree. blocksRaycasts false makes the graphics
// of the subtree ignore pointer hits; interactable false disables the selectables below.
// ignoreParentGroups stops groups further up from having a say.
class CanvasGroup : public Component, public ICanvasRaycastFilter {
public:
    std::string TypeName() const override { return "CanvasGroup"; }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    bool IsRaycastLocationValid(Vector2) override { return blocksRaycasts; }

    // False when an enabled group on the object or above it is not interactable.
    static bool AllowsInteraction(const GameObject* go);
};

// Clips hits and drawing of the subtree to the object's rectangle.
class Mask : public Component, public ICanvasRaycastFilter {
public:
    std::string TypeName() const override { return "Mask"; }
    bool showMaskGraphic = true;
    bool IsRaycastLocationValid(Vector2 screenPoint) override;
};

class RectMask2D : public Component, public ICanvasRaycastFilter {
public:
    std::string TypeName() const override { return "RectMask2D"; }
    bool IsRaycastLocationValid(Vector2 screenPoint) override;
};

// Makes a canvas's graphics receive pointer hits; a canvas without one (nested canvases
// included) gets none.
class GraphicRaycaster : public Component {
public:
    std::string TypeName() const override { return "GraphicRaycaster"; }
};

}  // namespace reef
