// The components as the player sees them: headless frames compared with golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/controls/register_controls.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/loop.h"
#include "engine/core/transform.h"
#include "engine/draw/render_pass.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/support/engine_test.h"
#include "tests/support/golden_image.h"
#include "tests/support/ui_stage.h"
#include "widgets/dlist_view.h"
#include "widgets/guide_mask.h"
#include "widgets/loop_list.h"
#include "widgets/page_view.h"
#include "widgets/register_widgets.h"
#include "widgets/scroll_view.h"
#include "widgets/small_components.h"

namespace reef {
namespace {

// A colour per index, far enough apart to tell cells apart in a picture.
Color Hue(int i) {
    // Each index turns the hue by 47 degrees. As 47 and 360 share no factor, a hue comes back only
    // after 360 indexes. Dividing by 60 gives the sector, 0 to 5, and the position within it.
    const float h = float((i * 47) % 360) / 60;
    // Ramps up in even sectors and down in odd ones. Index 1 is 47 degrees, so h and x are both
    // about 0.78, and with k at 0 the result is red 1, green about 0.83 and blue 0.2.
    const float x = 1 - std::abs(std::fmod(h, 2.f) - 1);
    const int k = int(h);
    const float r = k == 0 || k == 5 ? 1 : k == 1 ? x : k == 4 ? x : 0;
    const float g = k == 1 || k == 2 ? 1 : k == 0 ? x : k == 3 ? x : 0;
    const float b = k == 3 || k == 4 ? 1 : k == 2 ? x : k == 5 ? x : 0;
    return {0.2f + 0.8f * r, 0.2f + 0.8f * g, 0.2f + 0.8f * b, 1};
}

// Opens an offscreen target of 160 by 120 for each test, with one canvas as the root for what the
// test draws. Positions and sizes in the tests are chosen for that picture size.
class WidgetsDrawTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterEngineUi();  // cells are copies of their template's components
        RegisterEngineControls();
        RegisterWidgets();
        // The value is copied before the variable is removed, as the pointer from getenv may not
        // outlive the change. Removing it keeps a font chosen in the environment out of the golden
        // pictures.
        if (const char* f = std::getenv(RenderFont::kEnvVar)) savedFontEnv_ = f;
        unsetenv(RenderFont::kEnvVar);
        std::string error;
        // If this fails, canvas_ stays null. GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(RenderPass::Open(RenderPass::Target::Offscreen, 160, 120, &error)) << error;
        canvas_ = GameObject::Create("Canvas");
        RectTransform::Ensure(canvas_);
        canvas_->AddComponent<Canvas>();
    }
    void TearDown() override {
        RenderPass::Close();
        EngineTest::TearDown();
        if (savedFontEnv_) setenv(RenderFont::kEnvVar, savedFontEnv_->c_str(), 1);
    }
    static void Frames(int n) {
        // Steps of a fixed thirtieth of a second make an animation depend on the number of frames
        // and not on the speed of the machine.
        for (int i = 0; i < n; ++i) Loop::Step(1.0 / 30);
    }
    static std::shared_ptr<Texture2D> Frame() {
        // Runs a frame first so that changes just made reach the picture. Each capture therefore
        // also moves animations on by one step, which the frame counts in the tests have to
        // include.
        Frames(1);
        std::string error;
        auto frame = RenderPass::Capture(&error);
        EXPECT_TRUE(frame) << error;
        return frame;
    }
    static Image* Box(GameObject* parent, const std::string& name, float x, float y, float w,
                      float h, Color c) {
        return test::ColorBox(parent, name, x, y, w, h, c);
    }

    GameObject* canvas_ = nullptr;
    std::optional<std::string> savedFontEnv_;
};

TEST_F(WidgetsDrawTest, GridMidScroll) {
    GameObject* view = test::RectBox(canvas_, "grid", 8, 8, 144, 104);
    // Kept inactive while it is put together, so that activation finds the template, sizes and
    // total already filled in.
    view->SetActive(false);
    view->AddComponent<Image>()->color = {0.1f, 0.1f, 0.15f, 1};
    view->AddComponent<RectMask2D>();
    Box(view, "cell", 0, 0, 40, 30, Color::white())->rectTransform()->pivot = {0.5f, 0.5f};
    auto* grid = view->AddComponent<ScrollView>();
    grid->templatePath = "cell";
    grid->ElementSize = {40, 30};
    grid->Spacing = {6, 6};
    grid->Offset = {4, 4, 4, 4};
    grid->Total = 40;
    view->SetActive(true);
    // Assigned before Initialize so that the first cells to be filled are coloured too.
    grid->SetElement = [](GameObject* cell, int index) {
        cell->GetComponent<Image>()->color = Hue(index);
    };
    grid->Initialize();
    // Rows repeat every 30 + 6 = 36 units after the offset of 4. The first row covers 4 to 34 and
    // is out of sight at 50; the second covers 40 to 70 and is cut. Three cells fit across, as 4 +
    // 3 * 40 + 2 * 6 = 136, so the second row starts with cell 4 counted from 1.
    grid->SetPosition({0, 50});  // part of a row above the top, the next ones below
    auto frame = Frame();
    EXPECT_EQ(grid->FirstIndex(), 4);
    // The content's own placement leaves each cell where the grid put it.
    for (const auto& t : grid->m_UseList) {
        const Vector3 p = grid->CellPosition(t.index);
        EXPECT_EQ(t.cell->transform()->localPosition->x, p.x) << t.index;
        EXPECT_EQ(t.cell->transform()->localPosition->y, p.y) << t.index;
    }
    EXPECT_TRUE(test::MatchesGolden(*frame, "grid_mid_scroll"));
}

TEST_F(WidgetsDrawTest, PageSnap) {
    GameObject* view = test::RectBox(canvas_, "pages", 20, 20, 120, 80);
    view->AddComponent<Image>()->color = {0.1f, 0.1f, 0.1f, 1};
    view->AddComponent<RectMask2D>();
    // Five pages of 120 make 600, which leaves 480 to scroll in a view of 120. The pages therefore
    // rest at 0, 0.25, 0.5, 0.75 and 1.
    GameObject* content = test::RectBox(view, "content", 0, 0, 5 * 120, 80);
    for (int i = 0; i < 5; ++i) {
        Box(content, std::to_string(i), float(i * 120 + 10), 10, 100, 60, Hue(i * 3));
    }
    auto* rect = view->AddComponent<ScrollRect>();
    rect->vertical = false;
    rect->set_content(RectTransform::Ensure(content));
    auto* pages = view->AddComponent<PageView>();
    Frames(1);
    // A drag of 0.15 of the range to the left, released: the view settles on the next page.
    pages->startDragHorizontal = 0;
    pages->endDragHorizontal = 0.15f;
    // 0.15 is past 0.125, the middle between the first two resting places, so page 1 is the nearer
    // one. The drag fields and the scroll position are set by hand because no pointer events are
    // sent.
    rect->set_horizontalNormalizedPosition(0.15f);
    pages->stopMove = false;
    auto moving = Frame();
    EXPECT_TRUE(test::MatchesGolden(*moving, "page_snapping"));
    // With the capture before and the one after, 22 frames pass from the release, about 0.73
    // seconds.
    Frames(20);
    auto frame = Frame();
    EXPECT_EQ(pages->curIndex, 1);
    EXPECT_TRUE(test::MatchesGolden(*frame, "page_snap"));
}

// A scene behind the mask: a striped background and the highlighted button.
Image* GuideScene(GameObject* canvas) {
    // Eight stripes of 20 fill the width of 160. They are created before the button, and the tests
    // add the mask last, so the drawing order is background, button, mask.
    for (int i = 0; i < 8; ++i) {
        auto* stripe =
            test::RectBox(canvas, "stripe", float(i * 20), 0, 20, 120)->AddComponent<Image>();
        stripe->color = Hue(i);
    }
    // Covers 50 to 90 across and 40 to 64 up, so its centre is (70, 52), the point sampled by the
    // test with bad hole values.
    auto* button = test::RectBox(canvas, "button", 50, 40, 40, 24)->AddComponent<Image>();
    button->color = {1, 0.8f, 0.1f, 1};
    return button;
}

TEST_F(WidgetsDrawTest, GuideMaskHoles) {
    Image* button = GuideScene(canvas_);
    Image* mask = Box(canvas_, "mask", 0, 0, 160, 120, {0, 0, 0, 0.75f});
    auto* guide = mask->gameObject()->AddComponent<GuideHighlightMask>();
    // A circle of radius 20 on the button, a second one at screen (130, 90).
    guide->Execute(button, canvas_->GetComponent<Canvas>(), {}, {130, 90}, 20);
    auto opening = Frame();
    EXPECT_TRUE(test::MatchesGolden(*opening, "guide_hole_opening"));
    // The first picture catches the hole while it is still changing. Two seconds later the radius
    // has come within 0.01 of the 20 asked for.
    Frames(60);
    EXPECT_NEAR(guide->current, 20, 0.01);
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "guide_hole"));
    // The rectangle around the button.
    guide->SquareExecute(mask->gameObject(), button->gameObject(), canvas_);
    Frames(60);
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "guide_square"));
}

// Hole values a script cannot mean (NaN, negative, huge) draw the mask whole or clipped, never
// out of the image.
TEST_F(WidgetsDrawTest, GuideMaskWithBadHoleValues) {
    Image* button = GuideScene(canvas_);
    // Fully opaque black, so a red value of zero at a pixel means that the mask covers it. The
    // button and the stripes all have some red.
    Image* mask = Box(canvas_, "mask", 0, 0, 160, 120, {0, 0, 0, 1});
    auto* guide = mask->gameObject()->AddComponent<GuideHighlightMask>();
    guide->Execute(button, nullptr, {}, {}, 20);
    Material& m = *guide->material;
    const float nan = std::nanf("");
    struct Case {
        Vector4 centre;
        float radius;
        bool hole;  // the button's centre shows through
    };
    for (const Case& c : {Case{{nan, 0, 0, 0}, 20, false}, Case{{0, 0, 0, 0}, nan, false},
                          Case{{0, 0, 0, 0}, -5, false}, Case{{0, 0, 0, 0}, 1e30f, true}}) {
        guide->set_enabled(false);  // the values as set, not smoothed
        m.SetVector("_Center", c.centre);
        m.SetFloat("_Silder", c.radius);
        auto frame = Frame();
        const Color32 at = frame->GetPixel(70, 52);  // the button's centre
        EXPECT_EQ(at.r != 0, c.hole) << c.radius;
        // The far corner follows the same flag as the button: the one valid radius is so large
        // that its hole takes in the whole picture, and the other cases must leave no hole
        // anywhere.
        EXPECT_EQ(frame->GetPixel(2, 2).r != 0, c.hole) << c.radius;
    }
}

TEST_F(WidgetsDrawTest, ReelAtRest) {
    GameObject* window = test::RectBox(canvas_, "window", 50, 10, 60, 100);
    window->AddComponent<Image>()->color = {0.15f, 0.1f, 0.1f, 1};
    window->AddComponent<RectMask2D>();
    GameObject* reel = test::RectBox(window, "reel", 30, 50, 60, 0);
    reel->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};  // (0, 0) at the middle
    // Inactive until its five items are attached, so the list finds them when it is activated.
    reel->SetActive(false);
    for (int i = 0; i < 5; ++i) {
        GameObject* item = GameObject::Create(std::to_string(i));
        item->SetParent(reel);
        auto* rt = RectTransform::Ensure(item);
        // Anchored to the middle of the reel, so an item's anchored position is its distance from
        // the centre line.
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->sizeDelta = {50, 20};
        item->AddComponent<Image>()->color = Hue(i * 2);
    }
    auto* loop = reel->AddComponent<LoopList>();
    reel->SetActive(true);
    Frames(1);
    // At rest the items keep their pitch when the rectangles are placed for drawing.
    EXPECT_EQ(reel->FindChild("1")->GetComponent<RectTransform>()->anchoredPosition.y, 46);
    bool stopped = false;
    loop->speed = 8;
    loop->Run(
        3, [&] { stopped = true; }, 0.5f);
    // The limit of 3000 frames, 100 seconds of simulated time, turns a reel that never stops into
    // a failed assertion instead of an endless loop.
    for (int i = 0; i < 3000 && !stopped; ++i) Frames(1);
    ASSERT_TRUE(stopped);
    // Compared exactly: the requested item has to end on the centre line itself, not merely near
    // it.
    EXPECT_EQ(reel->FindChild("3")->transform()->localPosition->y, 0);
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "reel_at_rest"));
}

TEST_F(WidgetsDrawTest, ListOfMixedSizesScrolled) {
    GameObject* view = test::RectBox(canvas_, "list", 20, 10, 120, 100);
    view->SetActive(false);
    view->AddComponent<Image>()->color = {0.1f, 0.1f, 0.15f, 1};
    view->AddComponent<RectMask2D>();
    Box(view, "item", 0, 0, 100, 20, Color::white())->rectTransform()->pivot = {0.5f, 0.5f};
    auto* list = view->AddComponent<DListView>();
    list->fixedItemSize = 20;
    list->itemSpacing = 4;
    view->SetActive(true);
    // Sizes 20, 30 and 40 in turn; each item coloured by its record.
    list->onGetItemSizeEvent = [](ListViewItemData& d) {
        return Vector2{100, 20.f + float(d.dataIndex % 3) * 10};
    };
    list->onBindItem = [](ListViewItem& item) {
        item.gameObject()->GetComponent<Image>()->color = Hue(item.data->dataIndex * 2);
        // The size callback only informs the list's layout. The item's own rectangle has to be
        // given the same size here, or the picture and the spacing would disagree.
        item.rectTransform()->sizeDelta = {100, 20.f + float(item.data->dataIndex % 3) * 10};
    };
    for (int i = 0; i < 12; ++i) list->AddData({});
    Frames(2);
    list->scrollOffset = -40;
    // The offset is written directly to the field, so the view is marked dirty by hand to have it
    // laid out again.
    list->isViewDirty = true;
    Frames(2);
    // The three items before it take 20 + 30 + 40 = 90 and their three gaps of 4 take 12, which
    // makes 102.
    EXPECT_EQ(list->datas[3]->cachedPosition, 3 * 24 + 10 + 20);  // 20 + 30 + 40 before it
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "dlist_mixed"));
}

// Four colours in quarters.
std::shared_ptr<Texture2D> Quarters() {
    auto tex = std::make_shared<Texture2D>(8, 8, "quarters");
    const Color32 colors[] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    // The index is built from the two halves: x = 5, y = 1 gives 1, green, and x = 1, y = 5 gives
    // 2, blue.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) tex->SetPixel(x, y, colors[(y >= 4) * 2 + (x >= 4)]);
    return tex;
}

TEST_F(WidgetsDrawTest, GreyedButtonAndFlowingLight) {
    auto sprite = Sprite::FromTexture(Quarters());
    Box(canvas_, "back", 0, 0, 160, 120, {0.2f, 0.3f, 0.5f, 1});
    Image* plain = Box(canvas_, "plain", 8, 60, 40, 40, Color::white());
    plain->sprite = sprite;
    Image* greyed = Box(canvas_, "greyed", 60, 60, 40, 40, Color::white());
    greyed->sprite = sprite;
    greyed->gameObject()->AddComponent<Gray>()->EnableGray();
    // Has no sprite, so what is turned grey here is the image's own colour.
    Image* tinted = Box(canvas_, "tinted", 112, 60, 40, 40, {1, 0.2f, 0.2f, 1});
    tinted->gameObject()->AddComponent<Gray>()->EnableGray();
    // A bar whose picture is transparent in its top and bottom quarters: the light shows only
    // where the picture does.
    auto bar = std::make_shared<Texture2D>(16, 4, "bar");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            bar->SetPixel(x, y, {255, 255, 255, std::uint8_t(y == 0 || y == 3 ? 0 : 255)});
    Image* light = Box(canvas_, "light", 8, 10, 144, 36, {0.3f, 0.3f, 0.8f, 1});
    light->sprite = Sprite::FromTexture(bar);
    auto* flow = light->gameObject()->AddComponent<SetFlowTexMaterial>();
    flow->tintCol = {1, 1, 0.6f, 0.9f};
    flow->speed = 1;
    // The capture below adds the sixtieth frame, which makes it exactly two seconds.
    Frames(59);  // two seconds: the band halfway across
    auto lit = Frame();
    EXPECT_TRUE(test::MatchesGolden(*lit, "gray_button"));
    // The bar starts at y = 10 and its four picture rows are 9 high each, so y = 12 falls in the
    // transparent lowest row. The point at x = 2 lies left of the bar and shows the plain
    // background.
    EXPECT_EQ(lit->GetPixel(81, 12), lit->GetPixel(2, 12));  // transparent: the background
    // Both points are in the opaque rows. x = 85 is near the middle of the bar, where the band is,
    // and x = 20 is well away from it.
    EXPECT_GT(lit->GetPixel(85, 28).r, lit->GetPixel(20, 28).r + 100);
    // Greying off again: the picture's own colours.
    greyed->gameObject()->GetComponent<Gray>()->DisableGray();
    auto frame = Frame();
    // The two images start at x = 60 and x = 8, so 65 and 13 are both 5 units in. The two heights
    // sample the lower and the upper half, which have different colours.
    for (int y : {65, 95}) EXPECT_EQ(frame->GetPixel(65, y), frame->GetPixel(13, y)) << y;
}

TEST_F(WidgetsDrawTest, TextSpacingPerLineAndGreyText) {
    const std::string font = RenderFont::DefaultPaths().front();
    // The golden picture depends on this very font, so the test is skipped where it is not
    // installed instead of being compared with another typeface.
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "the golden font " << font << " is missing";
    RenderFont::SetPath(font);
    for (int i = 0; i < 3; ++i) {
        auto* text =
            test::RectBox(canvas_, "text" + std::to_string(i), 4, float(80 - 40 * i), 152, 40)
                ->AddComponent<Text>();
        // The text has two lines so that the spacing in the first box is seen on both. The second
        // box keeps the plain text beside it for comparison.
        text->text = "AB CD\nEFG";
        text->fontSize = 16;
        text->color = Color::white();
        if (i == 0) text->gameObject()->AddComponent<TextSpacing>()->_textSpacing = 8;
        if (i == 2) {  // greyed, markup colours too
            text->text = "<color=#ff4040>Red</color> and blue";
            text->color = {0.3f, 0.5f, 1, 1};
            text->gameObject()->AddComponent<Gray>()->EnableGray();
        }
    }
    EXPECT_TRUE(test::MatchesGolden(*Frame(), "text_spacing", 8, 4));
}

}  // namespace
}  // namespace reef
