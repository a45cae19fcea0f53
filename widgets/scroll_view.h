#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/ui/ui_handlers.h"
#include "engine/ui/ui_rect_transform.h"
#include "widgets/widget_call.h"

namespace reef {

enum class EDirection { Horizontal = 0, Vertical = 1 };

// Space between a view's border and its grid.
struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// A recycling grid of identical cells: only the cells near the visible area are alive, placed
// from their 1-based index in the content (a child "content" anchored at the view's top
// left); the others wait in a pool, each remembering the index it last showed. Drags scroll
// the content with inertia and spring back past either end.
class ScrollView : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    std::string TypeName() const override { return "ScrollView"; }

    // A cell with the index it shows (in use) or showed last (pooled).
    struct Template {
        GameObject* cell = nullptr;
        int index = 0;
    };
    struct CacahePool {
        GameObject* templ = nullptr;
        std::vector<Template> free;
        GameObject* Take(int index, GameObject* parent);
        void Return(GameObject* cell, int index);
    };

    Callback<GameObject*, int> SetElement;  // DSetElement
    Callback<> OnStartDrag;
    int Total = 0;
    std::string templatePath;  // the cell template, a child path below the view
    std::string contentPath;   // the content holder; made when empty or absent
    Padding Offset;
    Vector2 ElementSize{100, 100};
    Vector2 Spacing;
    EDirection Direction = EDirection::Vertical;
    float Smooth = 2.5f;
    float Content_x = 0;

    Vector2 m_ShowBound;
    int m_nColumn = 0;
    int m_nRow = 0;
    int m_ShowTotal = 0;
    Vector2 m_fMin, m_fMax;
    Vector2 m_v2EndDetal;
    bool m_bDraging = false;
    std::vector<Template> m_UseList;
    CacahePool m_Pool;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    void Initialize();
    void UpdateRow();
    void UpdateUI() {}
    void Hide();
    void Destroy();
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    RectTransform* content() const { return content_.get(); }
    // The centre of cell `index` relative to the content's top left.
    Vector3 CellPosition(int index) const;
    // The first index shown at the content's current position.
    int FirstIndex() const;
    // Moves the content to `p` and lays out the visible cells.
    void SetPosition(Vector2 p);

private:
    bool Measured() const { return m_nColumn > 0; }

    bool ready_ = false;
    Ref<RectTransform> content_;
};

}  // namespace reef
