#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/math.h"
#include "engine/base/rect.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace reef {

// The rectangle of a user-interface object, placed relative to its parent's rectangle.
//
// It is a component beside the object's Transform (go->transform() stays the Transform and
// keeps working): the RectTransform owns the layout values and keeps the Transform's
// localPosition x and y equal to the placement they give, so code that moves the Transform moves
// the rectangle too. Whichever of anchoredPosition and localPosition was written last wins (a
// moved Transform shows in anchoredPosition from the next geometry read or Resolve() on); a
// change of the parent's size moves localPosition and keeps anchoredPosition. localScale comes
// from the Transform; rotation is ignored.
//
// Coordinates: a rectangle's local space has its origin at its pivot. "World" space is the
// screen for everything under a root canvas (screen-space overlay: 1 unit = 1 screen pixel,
// origin at the lower left); a root canvas ignores the transforms above it.
class RectTransform : public Component {
public:
    std::string TypeName() const override { return "RectTransform"; }

    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    // Fractions of the parent's rectangle where the corners are anchored.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    // The point the rectangle is placed and scaled around, as a fraction of its size.
    Vector2 pivot{0.5f, 0.5f};
    // Position of the pivot relative to the anchors' reference point.
    Vector2 anchoredPosition;
    // Size added to the distance between the anchors.
    Vector2 sizeDelta{100, 100};

    // The object's RectTransform, added when it has none.
    static RectTransform* Ensure(GameObject* go);
    // The RectTransform of the parent object, or null.
    RectTransform* parentRect() const;

    // The rectangle in its own local space (x, y at the lower left corner relative to the pivot).
    Rect rect();
    Vector2 size();
    // Corners in world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetWorldCorners();
    std::array<Vector3, 4> GetLocalCorners();
    Vector3 TransformPoint(Vector3 local);
    Vector3 InverseTransformPoint(Vector3 world);
    // World position of the pivot.
    Vector3 position();

    // Edges relative to the anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void set_offsetMin(Vector2 v);
    void set_offsetMax(Vector2 v);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge, `inset` from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Brings the Transform's localPosition up to date (every geometry read calls it). Outside a
    // placement pass it places every rectangle this one hangs from, outermost first; inside
    // one only those that something may have moved since they were last placed in the pass.
    void Resolve();

    // A placement pass (the layout pass of a frame): between Begin and End, a rectangle placed
    // once is placed again only when the pass changed it or a rectangle above it (its fields
    // through the methods here, or a placement of different size); a size change event may
    // change anything and so ends that trust for every rectangle. Passes nest.
    static void BeginPlacementPass();
    static void EndPlacementPass();
    // For walks that place a whole tree from the top down (the render pass): places this
    // rectangle in `parent`, its parent's rectangle in the parent's local space, already up to
    // date; Rect{} for an object without a parent rectangle.
    void PlaceIn(const Rect& parent) { Place(parent); }
    // The rectangle as last placed, without resolving.
    Rect placedRect() const { return {-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y}; }

private:
    // Places this rectangle in its parent's rectangle, which is already up to date.
    void Place(const Rect& parent);

    // Places this rectangle within a pass, its parent already up to date.
    void Settle();
    // Whether nothing above or at this rectangle changed since it was placed in this pass.
    bool Settled() const;
    // Tells the pass that the fields of this rectangle changed.
    void Touched() const;

    Vector2 size_;
    // In the current pass: when and at which depth below its chain's start it was placed, the
    // rectangle its children were placed in, and whether an enabled canvas is above it or it is
    // carries one.
    std::uint64_t pass_ = 0, settledAt_ = 0;
    int depth_ = 0;
    Rect placed_;
    bool canvasAbove_ = false, canvasHere_ = false;
    Vector2 lastAnchored_;
    Vector2 lastLocal_;
    Vector2 lastRef_;
    bool synced_ = false;
};

// Screen and rectangle conversions. All canvases are screen-space overlays, so no camera is
// involved: a screen point is the world point with the rectangle's depth.
struct RectTransformUtility {
    // Half-open containment: the left and bottom edges are inside, the right and top are not.
    static bool RectangleContainsScreenPoint(RectTransform* rt, Vector2 screenPoint);
    // False (and `local` untouched) for a null rectangle.
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rt, Vector2 screenPoint,
                                                   Vector2* local);
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rt, Vector2 screenPoint,
                                                   Vector3* world);
    static Vector2 WorldToScreenPoint(Vector3 world) { return {world.x, world.y}; }
};

}  // namespace reef
