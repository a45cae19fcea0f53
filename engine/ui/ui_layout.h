#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace reef {

class RectTransform;

// Padding inside a layout group. JSON form: [left, right, top, bottom].
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};
void to_json(nlohmann::json& j, const RectOffset& o);
void from_json(const nlohmann::json& j, RectOffset& o);

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

// Something that sets rectangles: layout groups place their children, size fitters size their
// own object. All enabled ones run at the start of every frame, deepest objects first (a fitter
// before the group on the same object), then the groups once more from the top down; or at once
// through LayoutRebuilder / Canvas::ForceUpdateCanvases.
class LayoutController : public Component {
public:
    virtual void SetLayout() = 0;
    virtual bool isGroup() const = 0;
    void OnEnable() override;
    void OnDisable() override;
};

// Places the active children that have a RectTransform; children keep their sizes (the grid
// gives them its cell size) and are anchored to the group's top left.
class LayoutGroup : public LayoutController {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // The size the children take, padding included.
    virtual Vector2 PreferredSize() = 0;
    virtual Vector2 MinSize() { return PreferredSize(); }
    std::vector<RectTransform*> LayoutChildren() const;

    bool isGroup() const override { return true; }

protected:
    // Start of the children's block along an axis, for a block of `required` units.
    float StartOffset(int axis, float required);
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    void SetLayout() override;
    Vector2 PreferredSize() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(int axis) : axis_(axis) {}

private:
    int axis_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
    std::string TypeName() const override { return "HorizontalLayoutGroup"; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
    std::string TypeName() const override { return "VerticalLayoutGroup"; }
};

class GridLayoutGroup : public LayoutGroup {
public:
    std::string TypeName() const override { return "GridLayoutGroup"; }
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;  // fill rows first
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;
    Vector2 PreferredSize() override;
    Vector2 MinSize() override;
};

// Sizes its own rectangle to the layout group on the same object.
class ContentSizeFitter : public LayoutController {
public:
    std::string TypeName() const override { return "ContentSizeFitter"; }
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void SetLayout() override;
    bool isGroup() const override { return false; }
};

class LayoutRebuilder {
public:
    // Runs the layout controllers of the rectangle's subtree now.
    static void ForceRebuildLayoutImmediate(RectTransform* rt);
    // Runs every enabled layout controller now.
    static void RebuildAll();
};

}  // namespace reef
