#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/support/engine_test.h"
#include "tests/support/ui_stage.h"

namespace reef {
namespace {

class UiRaycastTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::width = 800;
        Screen::height = 600;
        events_ = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Screen::width = 1280;
        Screen::height = 720;
    }

    static GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0,
                                  bool raycaster = true) {
        auto* go = GameObject::Create(name);
        RectTransform::Ensure(go);
        go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        if (raycaster) go->AddComponent<GraphicRaycaster>();
        return go;
    }
    // A box with an image, its lower left corner at (x, y) of the parent's lower left corner.
    static GameObject* Box(GameObject* parent, const std::string& name, float x, float y, float w,
                           float h) {
        GameObject* go = test::RectBox(parent, name, x, y, w, h);
        go->AddComponent<Image>();
        return go;
    }
    std::vector<std::string> Hits(float x, float y) const {
        std::vector<std::string> names;
        for (auto& r : events_->RaycastAll({x, y})) names.push_back(r.gameObject->name);
        return names;
    }

    EventSystem* events_;
};

TEST_F(UiRaycastTest, CanvasScalerFactors) {
    struct Case {
        CanvasScaler::ScreenMatchMode mode;
        float match;
        float expected;
    };
    // 800x600 screen, 1600x800 reference: width ratio 0.5, height ratio 0.75.
    const Case cases[] = {
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 0.5f},
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 0.75f},
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(0.5f * 0.75f)},
        {CanvasScaler::ScreenMatchMode::Expand, 0, 0.5f},
        {CanvasScaler::ScreenMatchMode::Shrink, 0, 0.75f},
    };
    auto* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1600, 800};
    for (auto& c : cases) {
        scaler->screenMatchMode = c.mode;
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.expected, 1e-5f)
            << int(c.mode) << " " << c.match;
    }
    // The root canvas covers the screen in its own units.
    auto* rt = canvas->GetComponent<RectTransform>();
    EXPECT_NEAR(rt->size().x, 800 / 0.75f, 1e-3f);
    EXPECT_NEAR(rt->size().y, 600 / 0.75f, 1e-3f);
    auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 0, 1e-3f);
    EXPECT_NEAR(corners[2].x, 800, 1e-3f);
    EXPECT_NEAR(corners[2].y, 600, 1e-3f);
}

TEST_F(UiRaycastTest, RectsFollowAnchorsPivotsScaleAndParentSize) {
    auto* canvas = MakeCanvas("Canvas");
    canvas->GetComponent<Canvas>()->set_scaleFactor(2);  // canvas is 400x300 units

    // Anchored to the top right corner, 10 units in.
    auto* corner = GameObject::Create("corner");
    corner->SetParent(canvas);
    auto* c = RectTransform::Ensure(corner);
    c->anchorMin = c->anchorMax = c->pivot = {1, 1};
    c->anchoredPosition = {-10, -10};
    c->sizeDelta = {100, 50};
    auto w = c->GetWorldCorners();
    EXPECT_EQ(w[0], (Vector3{800 - 220, 600 - 120, 0}));  // bottom left
    EXPECT_EQ(w[2], (Vector3{800 - 20, 600 - 20, 0}));    // top right

    // Stretched with a 20-unit margin, then a scaled child centred inside it.
    auto* panel = GameObject::Create("panel");
    panel->SetParent(canvas);
    auto* p = RectTransform::Ensure(panel);
    p->anchorMin = {0, 0};
    p->anchorMax = {1, 1};
    p->sizeDelta = {-40, -40};
    EXPECT_EQ(p->rect(), (Rect{-180, -130, 360, 260}));
    auto* inner = GameObject::Create("inner");
    inner->SetParent(panel);
    auto* i = RectTransform::Ensure(inner);
    i->sizeDelta = {10, 10};
    inner->transform()->localScale = {3, 3, 1};
    EXPECT_EQ(i->GetWorldCorners()[0], (Vector3{400 - 30, 300 - 30, 0}));

    // Containment is half-open: the lower left edges are inside, the upper right are not.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(i, {370, 270}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(i, {430, 300}));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(i, {429.9f, 329.9f}));
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(i, {430, 300}, &local));
    EXPECT_EQ(local, (Vector2{5, 0}));  // 30 pixels right of the centre at scale 2 x 3

    // Moving the Transform moves the rectangle; the rectangle keeps its offset from the anchor
    // when the parent's size changes, also when both happen between two reads.
    corner->transform()->localPosition = corner->transform()->localPosition - Vector3(5, 0, 0);
    Screen::width = 1000;
    c->Resolve();
    EXPECT_EQ(c->anchoredPosition, (Vector2{-15, -10}));
    EXPECT_EQ(c->GetWorldCorners()[2], (Vector3{1000 - 30, 600 - 20, 0}));
    EXPECT_EQ(corner->transform()->localPosition->x, 250 - 15);
}

TEST_F(UiRaycastTest, DeepHierarchiesPlaceAndHitWithoutRecursion) {
    constexpr int kDepth = 100000;
    GameObject* last = MakeCanvas("Canvas");
    for (int d = 0; d < kDepth; ++d) {  // each fills its parent, 1 unit in from the left
        auto* go = GameObject::Create("n");
        go->SetParent(last);
        auto* rt = RectTransform::Ensure(go);
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        rt->anchoredPosition = {d < 10 ? 1.0f : 0.0f, 0};
        last = go;
    }
    Box(last, "leaf", 10, 20, 30, 40);
    EXPECT_EQ(Hits(25, 25), std::vector<std::string>{"leaf"});
    EXPECT_EQ(Hits(15, 25), std::vector<std::string>{}) << "the leaf starts at 10 + 10";
    EXPECT_EQ(last->GetComponent<RectTransform>()->position().x, 400.0f + 10.0f);  // screen centre
}

TEST_F(UiRaycastTest, OverlappingRectsHitTopmostFirst) {
    auto* canvas = MakeCanvas("Canvas");
    auto* back = Box(canvas, "back", 0, 0, 200, 200);
    Box(back, "child", 50, 50, 50, 50);
    Box(canvas, "front", 150, 150, 100, 100);
    Box(canvas, "ghost", 0, 0, 300, 300)->GetComponent<Image>()->raycastTarget = false;
    Box(canvas, "hidden", 0, 0, 300, 300)->SetActive(false);

    EXPECT_EQ(Hits(60, 60), (std::vector<std::string>{"child", "back"}));
    EXPECT_EQ(Hits(160, 160), (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(Hits(240, 240), (std::vector<std::string>{"front"}));
    EXPECT_EQ(Hits(290, 290), (std::vector<std::string>{}));
    EXPECT_EQ(Hits(200, 10), (std::vector<std::string>{}));  // right edge is outside
}

TEST_F(UiRaycastTest, CanvasSortingOrderDecidesAcrossCanvases) {
    auto* high = MakeCanvas("high", 5);
    Box(high, "a", 0, 0, 100, 100);
    auto* low = MakeCanvas("low", 0);  // later in the scene, but sorted lower
    Box(low, "b", 0, 0, 100, 100);
    auto* nested = GameObject::Create("nested");
    nested->SetParent(high);
    RectTransform::Ensure(nested)->anchorMin = {0, 0};
    nested->GetComponent<RectTransform>()->anchorMax = {1, 1};
    nested->GetComponent<RectTransform>()->sizeDelta = {0, 0};
    auto* nc = nested->AddComponent<Canvas>();
    nested->AddComponent<GraphicRaycaster>();
    Box(nested, "c", 0, 0, 100, 100);

    // Without overrideSorting the nested canvas draws with its parent's order.
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"c", "a", "b"}));
    nc->overrideSorting = true;
    nc->sortingOrder = -1;
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"a", "b", "c"}));

    // A canvas without a raycaster takes no hits.
    nested->GetComponent<GraphicRaycaster>()->set_enabled(false);
    high->GetComponent<Canvas>()->sortingOrder = -3;
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"b", "a"}));
}

TEST_F(UiRaycastTest, CanvasGroupsAndMasksFilterHits) {
    auto* canvas = MakeCanvas("Canvas");
    Box(canvas, "under", 0, 0, 400, 400);
    auto* panel = Box(canvas, "panel", 0, 0, 200, 200);
    auto* inner = Box(panel, "inner", 0, 0, 100, 100);
    auto* group = panel->AddComponent<CanvasGroup>();

    group->blocksRaycasts = false;
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"under"}));
    // A group that ignores its parents lets its own subtree be hit again.
    auto* own = inner->AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"inner", "under"}));
    own->blocksRaycasts = false;
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"under"}));
    group->blocksRaycasts = true;
    own->set_enabled(false);
    EXPECT_EQ(Hits(50, 50), (std::vector<std::string>{"inner", "panel", "under"}));

    // A mask clips its children's hits to its own rectangle.
    auto* spill = Box(inner, "spill", 50, 50, 300, 50);
    EXPECT_EQ(Hits(300, 75), (std::vector<std::string>{"spill", "under"}));
    panel->AddComponent<RectMask2D>();
    EXPECT_EQ(Hits(300, 75), (std::vector<std::string>{"under"}));
    EXPECT_EQ(Hits(150, 75), (std::vector<std::string>{"spill", "panel", "under"}));
    (void)spill;
}

}  // namespace
}  // namespace reef
