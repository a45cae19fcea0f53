/*
 * Drives the slider, toggle, input field, scroll rect and layout controls with simulated pointer
 * and keyboard input, and checks what they store and which events they raise. The fixture builds
 * an 800 by 600 stage; Box places objects on it from the lower left corner, and Down, Move, Up,
 * Tap and Key feed the input. Listeners append to local vectors, so a missing or repeated event
 * shows in the compared sequence. The layout tests read rectangles back after a frame or a forced
 * rebuild. The last test builds its own canvas from JSON in place of the stage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/controls/controls_registry.h"
#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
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
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_registry.h"

#include "tests/support/engine_test.h"
#include "tests/support/ui_stage.h"
namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class UiControlsTest : public test::EngineTest, public test::UiStage {
protected:
    // The stage consists of engine objects, so the engine fixture is set up before it and torn
    // down after it.
    void SetUp() override {
        EngineTest::SetUp();
        BuildStage(800, 600);
    }
    void TearDown() override {
        ClearStage();
        EngineTest::TearDown();
    }

    // Both the press and the release are handed to the driver before a frame runs, so the control
    // meets a key that went down and up between two frames. Two frames follow before the caller
    // checks anything.
    static void Key(KeyCode k) {
        InputDriver::KeyDown(k);
        InputDriver::KeyUp(k);
        Frame();
        Frame();
    }
    // Corner 1 is the top left one. World y grows upwards, so the rows of a list have falling y
    // values here.
    static Vector3 TopLeft(GameObject* go) {
        return go->GetComponent<RectTransform>()->GetWorldCorners()[1];
    }
};

TEST_F(UiControlsTest, SliderTakesItsValueFromThePointer) {
    // The box spans x 100 to 300, so the pointer's share of the track is (x - 100) / 200. On a
    // range up to 10 with whole numbers, 160 gives 3, 162 gives 3.1 and so 3 again, and 280 gives
    // 9.
    auto* slider = Box(nullptr, "slider", 100, 400, 200, 20)->AddComponent<Slider>();
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    Down(160, 410);  // 30 % along
    Move(162, 410);  // still 3: no event, and no threshold for a slider drag
    Move(280, 410);
    Move(500, 410);  // past the end
    Up(500, 410);
    EXPECT_THAT(changes, ElementsAre(3, 9, 10));

    slider->set_value(20);  // clamped to the same value: no event
    // The silent setter changes the value but leaves the recorded events as they were.
    slider->SetValueWithoutNotify(5);
    EXPECT_THAT(changes, ElementsAre(3, 9, 10));
    EXPECT_EQ(slider->value(), 5);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);

    // With the direction reversed, the point 30 % from the left is 70 % along the track, which
    // gives 7.
    slider->direction = Slider::Direction::RightToLeft;
    Tap(160, 410);
    EXPECT_EQ(slider->value(), 7);
}

TEST_F(UiControlsTest, TogglesFlipOnClickAndKeepOneOnInAGroup) {
    auto* a = Box(nullptr, "a", 0, 0, 50, 50)->AddComponent<Toggle>();
    auto* b = Box(nullptr, "b", 100, 0, 50, 50)->AddComponent<Toggle>();
    std::vector<std::string> log;
    a->onValueChanged.AddListener(
        [&](bool on) { log.push_back(std::string("a") + (on ? "1" : "0")); });
    b->onValueChanged.AddListener(
        [&](bool on) { log.push_back(std::string("b") + (on ? "1" : "0")); });

    Tap(10, 10);
    Tap(10, 10);
    EXPECT_THAT(log, ElementsAre("a1", "a0"));

    log.clear();
    auto* group = canvas_->AddComponent<ToggleGroup>();
    // Joining the group raises no event while both toggles are off: the log below starts with the
    // tap on a.
    a->SetGroup(group);
    b->SetGroup(group);
    Tap(10, 10);
    // Turning b on makes the group turn a off first, so a's listener hears of its change before
    // b's does.
    Tap(110, 10);
    Tap(110, 10);  // the last one on stays on
    EXPECT_THAT(log, ElementsAre("a1", "a0", "b1"));
    EXPECT_TRUE(b->isOn());
    // With this set, the tap that was refused above turns b off and leaves the group with no
    // toggle on.
    group->allowSwitchOff = true;
    Tap(110, 10);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiControlsTest, InputFieldTakesTypedTextUntilTheEditEnds) {
    auto* field = Box(nullptr, "field", 0, 0, 200, 40)->AddComponent<InputField>();
    Box(nullptr, "elsewhere", 300, 0, 100, 100);
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](std::string t) { changes.push_back(t); });
    field->onEndEdit.AddListener([&](std::string t) { ends.push_back(t); });

    InputDriver::TypeText("ignored");  // not focused yet
    Tap(10, 10);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), field->gameObject());
    // The accented letter takes two bytes in UTF-8, so this is five characters in six bytes.
    // Backspace then takes off the last character and leaves four.
    InputDriver::TypeText("h\xC3\xA9llo");
    Frame();
    Key(KeyCode::Backspace);
    // The text already has four characters when the limit is set, so both typed letters are
    // dropped and no change event follows.
    field->characterLimit = 4;
    InputDriver::TypeText("xy");  // over the limit
    Frame();
    // Return ends the edit and gives up the focus, so the text typed after it reaches no field.
    Key(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    InputDriver::TypeText("zz");
    Frame();
    EXPECT_EQ(field->text(), "h\xC3\xA9ll");
    EXPECT_THAT(changes, ElementsAre("h\xC3\xA9llo", "h\xC3\xA9ll"));
    EXPECT_THAT(ends, ElementsAre("h\xC3\xA9ll"));

    Tap(10, 10);
    Tap(310, 10);  // a press elsewhere deselects the field, which ends the edit
    EXPECT_FALSE(field->isFocused());
    // The second edit changed nothing, yet its end is reported again with the same text.
    EXPECT_THAT(ends, ElementsAre("h\xC3\xA9ll", "h\xC3\xA9ll"));
}

TEST_F(UiControlsTest, ScrollRectDragMovesContentAndReportsPosition) {
    auto* view = Box(nullptr, "view", 100, 100, 200, 200);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // Clamping and the lack of inertia tie the content's position to the pointer alone, so the
    // exact numbers below can be expected.
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    auto* content = GameObject::Create("content");
    content->SetParent(view);
    auto* crt = RectTransform::Ensure(content);
    // The content spans the view's width and hangs from its top edge by its own top pivot. Its
    // anchoredPosition.y is therefore the distance scrolled: 0 at the top, 400 at the bottom.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 600};  // 400 taller than the view, top aligned
    int clicks = 0;
    // The content reaches from y -300 to 300 at first, so the cell covers x 110 to 210 and y 200
    // to 250, and the press at (150, 220) lands on it.
    Box(content, "cell", 10, 500, 100, 50)->AddComponent<Button>()->onClick.AddListener([&] {
        ++clicks;
    });
    std::vector<Vector2> changes;
    scroll->onValueChanged.AddListener([&](Vector2 p) { changes.push_back(p); });
    Frame();
    EXPECT_EQ(scroll->normalizedPosition(), (Vector2{0, 1}));

    Down(150, 220);  // on the cell
    Move(150, 232);  // the drag begins here
    // Movement counts from where the drag began, so the content rises by 332 - 232 = 100 and not
    // by the 112 pixels since the press. That is a quarter of the 400 hidden units, and the
    // position falls from 1 to 0.75.
    Move(150, 332);
    Up(150, 332);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(crt->anchoredPosition, (Vector2{0, 100}));
    EXPECT_THAT(changes, ElementsAre(Vector2{0, 0.75f}));

    // Zero is the bottom end, where all 400 hidden units are scrolled past. The jump is reported
    // once, and the clamped drag after it adds no event.
    scroll->set_verticalNormalizedPosition(0);
    Frame();
    EXPECT_EQ(crt->anchoredPosition, (Vector2{0, 400}));
    Down(150, 150);  // dragging on past the end moves nothing
    Move(150, 162);
    Move(150, 262);
    Up(150, 262);
    EXPECT_THAT(changes, ElementsAre(Vector2{0, 0.75f}, Vector2{0, 0}));
}

TEST_F(UiControlsTest, LayoutGroupsPlaceChildren) {
    auto* list = Box(nullptr, "list", 0, 0, 200, 400);
    auto* vertical = list->AddComponent<VerticalLayoutGroup>();
    // The first padding value insets the rows from the left and the third from the top. The tops
    // are 400 - 20 = 380, then 380 - 50 - 5 = 325, then 325 - 30 - 5 = 290.
    vertical->padding = {10, 10, 20, 0};
    vertical->spacing = 5;
    std::vector<GameObject*> rows;
    for (float h : {50.f, 30.f, 20.f}) rows.push_back(Box(list, "row", 0, 0, 100, h));
    Frame();  // layout runs at the start of each frame
    EXPECT_EQ(TopLeft(rows[0]), (Vector3{10, 380, 0}));
    EXPECT_EQ(TopLeft(rows[1]), (Vector3{10, 325, 0}));
    EXPECT_EQ(TopLeft(rows[2]), (Vector3{10, 290, 0}));

    auto* fitter = list->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    LayoutRebuilder::ForceRebuildLayoutImmediate(list->GetComponent<RectTransform>());
    // The preferred height is the top padding, the three row heights and two gaps of 5: 130. The
    // list keeps its lower edge at 0, so the first row's top comes down to 130 - 20 = 110.
    EXPECT_EQ(list->GetComponent<RectTransform>()->size(), (Vector2{200, 20 + 100 + 10}));
    EXPECT_EQ(TopLeft(rows[0]), (Vector3{10, 110, 0}));

    auto* grid = Box(nullptr, "grid", 400, 0, 330, 400)->AddComponent<GridLayoutGroup>();
    // Three cells and two gaps need 320 of the 330 units; a fourth cell would need 430, so it
    // wraps. The second row's top is 400 - 50 - 10 = 340. The children's own size of 1 by 1 gives
    // way to the cell size.
    grid->cellSize = {100, 50};
    grid->spacing = {10, 10};
    std::vector<GameObject*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Box(grid->gameObject(), "cell", 0, 0, 1, 1));
    Canvas::ForceUpdateCanvases();
    std::vector<Vector3> corners;
    for (auto* c : cells) corners.push_back(TopLeft(c));
    EXPECT_THAT(corners,
                ElementsAre(Vector3{400, 400, 0}, Vector3{510, 400, 0}, Vector3{620, 400, 0},
                            Vector3{400, 340, 0}, Vector3{510, 340, 0}));
    EXPECT_EQ(cells[4]->GetComponent<RectTransform>()->size(), (Vector2{100, 50}));
}

// Resizes another rectangle when its own changes size, as a script listening to it may.
class ResizesOther : public Component {
public:
    std::string TypeName() const override { return "ResizesOther"; }
    RectTransform* other = nullptr;
    void OnRectTransformDimensionsChange() override {
        // A leaf placed 40 wide asks for a rectangle of 80 by 50. Without a target the listener
        // does nothing.
        if (other) other->sizeDelta = {GetComponent<RectTransform>()->placedRect().width * 2, 50};
    }
};

// A layout pass places a rectangle again only where a controller changed it or one above it:
// it must place as a pass that re-places every rectangle's chain on every read does. The same
// tree is laid out both ways, after building and after changes at several depths, one of them
// made by a size listener while the pass runs.
TEST_F(UiControlsTest, NestedLayoutsPlaceAsAFullPlacementPerReadWould) {
    struct Tree {
        GameObject* root;
        // Objects stand here in creation order. Both trees come from the same builder, so equal
        // positions in the two lists mean matching objects.
        std::vector<GameObject*> all;
        GameObject* panel;
        GameObject* leaf;
    };
    auto build = [&] {
        Tree t;
        auto add = [&](GameObject* parent, float w, float h) {
            t.all.push_back(Box(parent, "box", 0, 0, w, h));
            return t.all.back();
        };
        t.root = add(nullptr, 300, 500);
        auto* v = t.root->AddComponent<VerticalLayoutGroup>();
        v->padding = {4, 4, 6, 2};
        v->spacing = 3;
        t.root->AddComponent<ContentSizeFitter>()->verticalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        for (int i = 0; i < 3; ++i) {
            auto* row = add(t.root, 10, 10);
            row->AddComponent<HorizontalLayoutGroup>()->childAlignment = TextAnchor::MiddleCenter;
            auto* fit = row->AddComponent<ContentSizeFitter>();
            fit->horizontalFit = fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
            // The variable is overwritten on each turn and ends as the third box of the third row,
            // 40 by 20 when built.
            for (int j = 0; j < 3; ++j) t.leaf = add(row, 20.f + 10 * j, 10.f + 5 * i);
            auto* inner = add(row, 5, 5);
            inner->AddComponent<VerticalLayoutGroup>()->spacing = 1;
            inner->AddComponent<ContentSizeFitter>()->verticalFit =
                ContentSizeFitter::FitMode::MinSize;
            add(inner, 8, 9), add(inner, 7, 4);
        }
        // A stretched child follows its parent's size; its grid fills rows by that width.
        t.panel = add(t.root, 120, 80);
        auto* fill = add(t.panel, 0, 0);
        auto* rt = fill->GetComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        // On stretched anchors the size is relative to the parent: ten less each way, so a panel
        // of 120 by 80 gives 110 by 70.
        rt->sizeDelta = {-10, -10};
        auto* grid = fill->AddComponent<GridLayoutGroup>();
        grid->cellSize = {25, 15};
        for (int i = 0; i < 7; ++i) add(fill, 1, 1);
        // The panel lies in another branch than the leaf, so this resize reaches a rectangle
        // outside the chain being laid out.
        t.leaf->AddComponent<ResizesOther>()->other = t.panel->GetComponent<RectTransform>();
        return t;
    };
    // The controllers of a tree in the pass's order, each run with every read placing its whole
    // chain.
    auto reference = [](const Tree& t) {
        std::vector<std::pair<int, LayoutController*>> list;
        for (auto* go : t.all)
            for (auto* c : go->GetComponents<LayoutController>()) {
                int depth = 0;
                for (auto* a = go; a; a = a->parent()) ++depth;
                list.emplace_back(depth, c);
            }
        // Deeper controllers come first, so children have their sizes before a parent adds them
        // up. At equal depth the fitters precede the groups, and the stable sort keeps the
        // remaining ties in creation order.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second->isGroup() < b.second->isGroup();
        });
        for (auto& [d, c] : list) c->SetLayout();
        // The groups run a second time from the root down, because a parent sized in the first
        // round changes the space its children are placed in.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->second->isGroup()) it->second->SetLayout();
    };
    auto state = [](const Tree& t) {
        // The values are compared exactly, with no tolerance, so the two ways of laying out must
        // agree to the last bit.
        std::vector<float> out;
        for (auto* go : t.all) {
            auto* rt = go->GetComponent<RectTransform>();
            const Rect r = rt->placedRect();
            const Vector3 p = go->transform()->localPosition;
            for (float f : {r.x, r.y, r.width, r.height, p.x, p.y, rt->anchoredPosition.x,
                            rt->anchoredPosition.y, rt->sizeDelta.x, rt->sizeDelta.y,
                            rt->anchorMin.x, rt->anchorMax.y})
                out.push_back(f);
        }
        return out;
    };
    Tree passed = build(), full = build();
    auto compare = [&](const char* when) {
        SCOPED_TRACE(when);
        LayoutRebuilder::ForceRebuildLayoutImmediate(passed.root->GetComponent<RectTransform>());
        reference(full);
        EXPECT_EQ(state(passed), state(full));
    };
    compare("first");
    compare("again, nothing changed");
    // Both trees get the same edits, one directly under the root and one a level deeper, so any
    // difference afterwards comes from the layout pass.
    for (Tree* t : {&passed, &full}) {
        t->panel->GetComponent<RectTransform>()->sizeDelta = {90, 200};
        t->leaf->GetComponent<RectTransform>()->sizeDelta = {60, 33};
    }
    compare("a panel and a leaf resized");
}

TEST_F(UiControlsTest, TemplatesBuildUserInterfaceTrees) {
    RegisterUiComponents();
    RegisterControlComponents();
    // This removes the stage that SetUp built, so the taps below go to the canvas and event system
    // that the template creates.
    World::Get().Clear();
    auto tree = nlohmann::json::parse(R"({
        "name": "Root",
        "components": [{"type": "EventSystem"}],
        "children": [{
            "name": "Canvas",
            "components": [
                {"type": "RectTransform"},
                {"type": "Canvas", "fields": {"sortingOrder": 2}},
                {"type": "CanvasScaler",
                 "fields": {"uiScaleMode": 1, "referenceResolution": [1600, 1200]}},
                {"type": "GraphicRaycaster"}],
            "children": [{
                "name": "OK",
                "components": [
                    {"type": "RectTransform",
                     "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "anchoredPosition": [100, 100], "sizeDelta": [200, 100]}},
                    {"type": "Image", "fields": {"color": [1, 0, 0]}},
                    {"type": "Button"},
                    {"type": "Slider", "fields": {"maxValue": 2, "value": 5}}]
            }]
        }]
    })");
    auto* root = Templates::Instantiate(tree);
    auto* ok = root->FindChild("Canvas/OK");
    ASSERT_NE(ok, nullptr);
    // The template gives three color numbers; the missing alpha is read as 1.
    EXPECT_EQ(ok->GetComponent<Image>()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(ok->GetComponent<Slider>()->value(), 2);  // authored values are clamped
    int clicks = 0;
    ok->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Tap(60, 60);  // the canvas is scaled by 0.5: the button covers (50, 50)-(150, 100)
    Tap(160, 60);
    EXPECT_EQ(clicks, 1);

    auto copy = Templates::ToJson(*ok);
    EXPECT_EQ(copy["components"][0]["fields"]["sizeDelta"], nlohmann::json::array({200, 100}));

    // A string where two numbers belong must be refused, and the message has to name both the
    // component and the field so that an author can find the entry.
    tree["children"][0]["children"][0]["components"][0]["fields"]["sizeDelta"] = "big";
    try {
        Templates::Instantiate(tree);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("'RectTransform' field 'sizeDelta'"));
    }
}

}  // namespace
}  // namespace reef
