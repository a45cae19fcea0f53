#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/loop.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "widgets/dlist_view.h"
#include "widgets/guide_mask.h"
#include "widgets/loop_list.h"
#include "widgets/page_view.h"
#include "widgets/register_widgets.h"
#include "widgets/scroll_view.h"
#include "widgets/small_components.h"

namespace reef {
namespace {

class WidgetsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterWidgets();
    }
    static GameObject* Rect(const std::string& name, Vector2 size, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        if (parent) go->SetParent(parent);
        RectTransform::Ensure(go)->sizeDelta = size;
        return go;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Loop::Step(1.0 / 60);
    }
};

// A grid view: the view (inactive while built), its cell template and image.
ScrollView* Grid(GameObject* view, Vector2 cell, Vector2 spacing, int total) {
    view->SetActive(false);
    view->AddComponent<Image>();
    GameObject* cellGo = GameObject::Create("cell");
    cellGo->SetParent(view);
    RectTransform::Ensure(cellGo)->sizeDelta = cell;
    auto* sv = view->AddComponent<ScrollView>();
    sv->templatePath = "cell";
    sv->ElementSize = cell;
    sv->Spacing = spacing;
    sv->Total = total;
    view->SetActive(true);
    return sv;
}

TEST_F(WidgetsTest, GridMeasuresRecyclesAndSpringsBack) {
    GameObject* view = Rect("grid", {1080, 600});
    ScrollView* sv = Grid(view, {200, 200}, {20, 20}, 100);
    std::vector<int> filled;
    sv->SetElement = [&](GameObject*, int i) { filled.push_back(i); };
    sv->Initialize();
    EXPECT_EQ(sv->m_nColumn, 5);
    EXPECT_EQ(sv->m_ShowTotal, 5 * (3 + 1));
    EXPECT_EQ(int(sv->m_UseList.size()), 20);
    EXPECT_FLOAT_EQ(sv->m_fMax.y, 200 * 20 + 20 * 19 - 600);
    EXPECT_EQ(filled.front(), 1);

    // Index 1 scrolled out and back in gets its own pooled cell again.
    GameObject* first = sv->m_UseList.front().cell;
    sv->SetPosition({0, 900});
    Frames(1);
    ASSERT_TRUE(std::none_of(sv->m_UseList.begin(), sv->m_UseList.end(),
                             [](auto& t) { return t.index == 1; }));
    sv->SetPosition({0, 0});
    auto again = std::find_if(sv->m_UseList.begin(), sv->m_UseList.end(),
                              [](auto& t) { return t.index == 1; });
    ASSERT_NE(again, sv->m_UseList.end());
    EXPECT_EQ(again->cell, first);

    // Dragged past the top, it comes back to rest at 0.
    sv->SetPosition({0, -150});
    for (int i = 0; i < 300 && sv->content()->anchoredPosition.y != 0; ++i) Frames(1);
    EXPECT_EQ(sv->content()->anchoredPosition.y, 0);
}

TEST_F(WidgetsTest, GridRestsOnBadInput) {
    struct Case {
        Vector2 cell, spacing;
        int total;
        int columns;
    };
    const float nan = std::nanf("");
    for (const Case& c : {Case{{200, 200}, {20, 20}, 0, 5}, Case{{0, 200}, {0, 0}, 10, 0},
                          Case{{-5, 200}, {0, 0}, 10, 0}, Case{{2000, 200}, {0, 0}, 10, 0},
                          Case{{nan, 200}, {0, 0}, 10, 0}}) {
        ScrollView* sv = Grid(Rect("g", {1080, 600}), c.cell, c.spacing, c.total);
        sv->Initialize();
        EXPECT_EQ(sv->m_nColumn, c.columns);
        EXPECT_TRUE(sv->m_UseList.empty());
        EXPECT_EQ(sv->m_fMax.y, 0);
        Frames(2);
    }
    // The count shrinking under a drag drops the cells past the end.
    ScrollView* sv = Grid(Rect("g2", {1080, 600}), {200, 200}, {20, 20}, 100);
    sv->Initialize();
    sv->Total = 3;
    Frames(1);
    EXPECT_EQ(int(sv->m_UseList.size()), 3);
}

TEST_F(WidgetsTest, PagesSnapPastTheThreshold) {
    EXPECT_NEAR(ListViewSwipeHandler::SpringLerp(10, 0.016f), 0.149f, 0.001f);
    EXPECT_EQ(ListViewSwipeHandler::SpringLerp(10, std::nanf("")), 0);
    GameObject* view = Rect("pages", {100, 100});
    GameObject* content = Rect("content", {500, 100}, view);
    for (int i = 0; i < 5; ++i) Rect(std::to_string(i), {100, 100}, content);
    auto* sr = view->AddComponent<ScrollRect>();
    sr->set_content(RectTransform::Ensure(content));
    auto* pv = view->AddComponent<PageView>();
    Frames(1);
    EXPECT_EQ(pv->posList, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    std::vector<int> pages;
    pv->OnPageChanged = [&](int p) { pages.push_back(p); };
    struct Case {
        float from, to;
        int page;
    };
    for (const Case& c : {Case{0, 0.09f, 0}, Case{0, 0.1f, 1}, Case{0.25f, 0.2f, 1}}) {
        pv->startDragHorizontal = c.from;
        pv->endDragHorizontal = c.to;
        pv->stopMove = false;
        Frames(40);
        EXPECT_EQ(pv->curIndex, c.page) << c.from << " -> " << c.to;
        EXPECT_NEAR(sr->horizontalNormalizedPosition(), pv->posList[size_t(c.page)], 1e-3);
    }
    pv->curIndex = 4;
    pv->startDragHorizontal = 0.8f, pv->endDragHorizontal = 1;
    pv->stopMove = false;
    Frames(1);
    EXPECT_EQ(pv->curIndex, 4);
    EXPECT_EQ(pages, (std::vector<int>{1}));
}

TEST_F(WidgetsTest, GuideHoleShrinksAndRestartsLarge) {
    GameObject* canvasGo = Rect("Canvas", {1280, 720});
    auto* canvas = canvasGo->AddComponent<Canvas>();
    GameObject* target = Rect("button", {100, 50}, canvasGo);
    auto* image = target->AddComponent<Image>();
    GameObject* maskGo = Rect("mask", {1280, 720}, canvasGo);
    maskGo->AddComponent<Image>();
    auto* mask = maskGo->AddComponent<GuideHighlightMask>();
    mask->Execute(image, canvas, {}, {}, 0);
    EXPECT_EQ(mask->diameter, 115);
    EXPECT_NEAR(mask->current, std::hypot(640.f, 360.f), 0.01);
    EXPECT_EQ(mask->material->GetFloat("_IsSetCenter2"), 0);
    EXPECT_EQ(maskGo->GetComponent<Image>()->material, mask->material);
    Frames(180);
    EXPECT_NEAR(mask->current, 115, 0.01);
    EXPECT_NEAR(mask->material->GetFloat("_Silder"), 115, 0.01);
    mask->Execute(image, canvas, {}, {300, 300}, 60);
    EXPECT_GE(mask->current, 115);
    EXPECT_EQ(mask->material->GetFloat("_IsSetCenter2"), 1);
}

TEST_F(WidgetsTest, GrayMaterialsComeFromThePoolUnshared) {
    GameObject* a = Rect("a", {10, 10});
    GameObject* b = Rect("b", {10, 10});
    a->AddComponent<Image>();
    b->AddComponent<Image>();
    auto* ga = a->AddComponent<Gray>();
    auto* gb = b->AddComponent<Gray>();
    ga->EnableGray();
    EXPECT_NE(ga->material, gb->material);
    EXPECT_TRUE(ga->material->IsKeywordEnabled(Gray::kKeyword));
    auto held = ga->material;
    a->SetActive(false);
    EXPECT_EQ(Gray::materials.size(), 1u);
    EXPECT_EQ(a->GetComponent<Image>()->material, nullptr);
    a->SetActive(true);
    EXPECT_EQ(ga->material, held);
    EXPECT_NE(ga->material, gb->material);
    EXPECT_TRUE(Gray::materials.empty());
}

TEST_F(WidgetsTest, TextSpacingMovesEachLinesLaterCharacters) {
    auto quads = [](const std::vector<Vector3>& t) {
        std::vector<Vector3> q;
        for (size_t k = 0; k < t.size() / 6; ++k)
            for (size_t r : {0, 1, 2, 4}) q.push_back(t[6 * k + r]);
        return q;
    };
    std::vector<Vector3> one(12), two(6 * 5);  // "ab"; "ab\ncd" (the line feed has vertices)
    std::vector<Vector3> q1 = quads(one), q2 = quads(two);
    TextSpacing::Apply("ab", 2, one, q1);
    EXPECT_EQ(one[0].x, 0);
    EXPECT_EQ(one[6].x, 2);
    EXPECT_EQ(q1[7].x, 2);
    TextSpacing::Apply("ab\ncd", 2, two, q2);
    EXPECT_EQ(two[0].x, 0);
    EXPECT_EQ(two[6].x, 2);
    EXPECT_EQ(two[18].x, 0);
    EXPECT_EQ(two[24].x, 2);
}

TEST_F(WidgetsTest, ScreenAdaptation) {
    EXPECT_NEAR(UIStretchAdaptater::RatioFor(2400, 1080).x, 1.25f, 1e-4);
    EXPECT_NEAR(UIStretchAdaptater::RatioFor(1440, 1080).y, 1.3333f, 1e-4);
    EXPECT_EQ(UIStretchAdaptater::RatioFor(0, 0).x, 1);
    const int w = Screen::width, h = Screen::height;
    Screen::width = 2400;
    Screen::height = 1080;
    GameObject* go = GameObject::Create("cam");
    go->AddComponent<CanvasScaler>();
    auto* cam = go->AddComponent<Camera>();
    auto* fit = go->AddComponent<FixScreenRatioShare>();
    fit->Fit();
    EXPECT_NEAR(cam->rect.width, 0.8f, 1e-5);
    EXPECT_NEAR(cam->rect.x, 0.1f, 1e-5);
    EXPECT_EQ(go->GetComponent<CanvasScaler>()->matchWidthOrHeight, 1);
    Screen::width = w;
    Screen::height = h;
}

TEST_F(WidgetsTest, ReelStopsOnTheChosenItemAtZero) {
    GameObject* reel = Rect("reel", {100, 600});
    reel->SetActive(false);
    for (int i = 0; i < 6; ++i) Rect(std::to_string(i), {100, 100}, reel);
    auto* loop = reel->AddComponent<LoopList>();
    reel->SetActive(true);
    Frames(1);
    EXPECT_FLOAT_EQ(loop->distance, 126);
    bool stopped = false;
    loop->Run(
        42, [&] { stopped = true; }, 0.5f);
    EXPECT_FALSE(loop->brun);
    loop->speed = 20;
    loop->Run(
        3, [&] { stopped = true; }, 0.5f);
    for (int i = 0; i < 2000 && !stopped; ++i) Frames(1);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(reel->FindChild("3")->transform()->localPosition->y, 0);
    EXPECT_FALSE(loop->brun);
}

TEST_F(WidgetsTest, ListRecordsAndTheSizeCorrection) {
    GameObject* view = Rect("list", {200, 250});
    view->SetActive(false);
    Rect("item", {200, 100}, view);
    auto* list = view->AddComponent<DListView>();
    list->fixedItemSize = 100;
    list->itemSpacing = 10;
    view->SetActive(true);
    for (int i = 0; i < 3; ++i) list->AddData({});
    EXPECT_EQ(list->datas[1]->cachedPosition, 110);
    EXPECT_EQ(list->datas[2]->cachedPosition, 220);
    EXPECT_EQ(list->contentSize, 330);
    // The first item lays out at 150: the later records move by 50.
    list->onGetItemSizeEvent = [](ListViewItemData& d) {
        return Vector2{200, d.dataIndex == 0 ? 150.f : 100.f};
    };
    list->scrollOffset = -10;
    Frames(2);
    EXPECT_EQ(list->datas[1]->cachedPosition, 160);
    EXPECT_EQ(list->datas[2]->cachedPosition, 270);
    EXPECT_EQ(list->contentSize, 380);
    EXPECT_EQ(list->scrollOffset, -60);
    list->ScrollTo(99);
    EXPECT_EQ(list->scrollOffset, -(380 - 250));
    list->RemoveData(0);
    EXPECT_EQ(list->datas[0]->dataIndex, 0);
    EXPECT_EQ(list->datas[0]->cachedPosition, 0);
    EXPECT_EQ(list->contentSize, 220);
}

// A missing template or image: one logged error each, and the component rests, driven or not.
TEST_F(WidgetsTest, MissingTemplatesAndImagesLogAndRest) {
    test::LogRecorder log;
    PointerEventData drag;
    drag.delta = {0, 80};

    GameObject* bare = Rect("bare", {400, 400});
    bare->AddComponent<Image>();
    auto* noTemplate = bare->AddComponent<ScrollView>();
    noTemplate->Total = 10;
    noTemplate->Initialize();
    noTemplate->OnBeginDrag(drag);
    noTemplate->OnDrag(drag);
    noTemplate->OnEndDrag(drag);
    Frames(3);
    EXPECT_TRUE(log.Contains("SrollView 缺少模板"));
    EXPECT_TRUE(noTemplate->m_UseList.empty());

    // Without an image the grid still shows its cells; a template gone later is replaced.
    GameObject* view = Rect("noimage", {400, 400});
    view->SetActive(false);
    Rect("cell", {100, 100}, view);
    auto* grid = view->AddComponent<ScrollView>();
    grid->templatePath = "cell";
    grid->Total = 30;
    view->SetActive(true);
    EXPECT_TRUE(log.Contains("缺少Image组件"));
    grid->Initialize();
    EXPECT_FALSE(grid->m_UseList.empty());
    GameObject::DestroyImmediate(view->FindChild("cell"));
    grid->OnBeginDrag(drag);
    grid->OnDrag(drag);
    grid->OnEndDrag(drag);
    Frames(3);
    EXPECT_TRUE(log.Contains("Template is null"));

    GameObject* list = Rect("list", {200, 300});
    auto* records = list->AddComponent<DListView>();
    for (int i = 0; i < 5; ++i) records->AddData({});
    records->ScrollTo(3);
    Frames(3);
    EXPECT_TRUE(log.Contains("ListView: no item template"));
    EXPECT_TRUE(records->usedItems.empty());

    auto* reel = Rect("reel", {100, 100})->AddComponent<LoopList>();
    Frames(1);
    reel->Run(0, nullptr, 0);
    Frames(2);
    EXPECT_FALSE(reel->brun);

    GameObject* canvasGo = Rect("Canvas", {1280, 720});
    canvasGo->AddComponent<Canvas>();
    auto* target = Rect("target", {50, 50}, canvasGo)->AddComponent<Image>();
    auto* mask = Rect("mask", {1280, 720}, canvasGo)->AddComponent<GuideHighlightMask>();
    mask->Execute(target, nullptr, {}, {}, 0);
    Frames(2);
    EXPECT_EQ(log.Count("no mask image"), 1u);

    Rect("plain", {10, 10})->AddComponent<Gray>()->EnableGray();
    Rect("flow", {10, 10})->AddComponent<SetFlowTexMaterial>();
    Frames(1);
    EXPECT_TRUE(log.Contains("Gray: no graphic"));
    EXPECT_TRUE(log.Contains("SetFlowTexMaterial: no graphic"));
}

}  // namespace
}  // namespace reef
