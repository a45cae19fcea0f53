/*
 * Exercises the immediate-mode GUI by installing a lambda on a component, stepping the engine
 * loop, and inspecting what that pass recorded or returned. Pointer input is injected between
 * frames, so a gesture is spread over several steps. The lambdas capture test locals by reference,
 * so one must be replaced before a frame runs beyond the life of what it captured.
 */
#include "engine/gui/gui.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "tests/support/engine_test.h"

namespace reef::test {
namespace {

using Kind = GUIDrawCall::Kind;

// Runs a function in every OnGUI pass.
class Drawer : public Component {
public:
    std::string TypeName() const override { return "Drawer"; }
    std::function<void()> draw;
    void OnGUI() override {
        // An empty draw means the component draws nothing; calling an empty std::function would
        // throw std::bad_function_call.
        if (draw) draw();
    }
};

class GuiTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Input and GUI state is static and outlives a test, so it is reset both here and in
        // TearDown.
        InputDriver::Reset();
        GUI::Reset();
        // The pointer flip in Click and the expected root clip both depend on this size.
        Screen::width = 1280;
        Screen::height = 720;
        drawer = GameObject::Create("gui")->AddComponent<Drawer>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        InputDriver::Reset();
        GUI::Reset();
    }
    static void Frame() { Loop::Step(1.0 / 30); }
    // A pointer press and release at a point in GUI coordinates (top-left origin), one frame
    // each.
    static void Click(Vector2 guiPoint, Vector2 releaseAt = {-1, -1}) {
        // Pointer positions have their origin at the bottom left, so y is flipped: GUI y 320 on a
        // 720-high screen becomes 400.
        const Vector2 down{guiPoint.x, float(Screen::height) - guiPoint.y};
        // A negative x, the default, means the release happens where the press did.
        const Vector2 up =
            releaseAt.x < 0 ? down : Vector2{releaseAt.x, float(Screen::height) - releaseAt.y};
        InputDriver::PointerDown(0, down);
        Frame();
        InputDriver::PointerUp(0, up);
        Frame();
    }

    // Not owned here; SetUp stores the component it has just added, and each test assigns its draw
    // function.
    Drawer* drawer = nullptr;
};

TEST_F(GuiTest, CallsAreRecordedInScreenCoordinatesWithTheirClip) {
    GUIStyle red;
    red.textColor = {1, 0, 0, 1};
    red.fontSize = 26;
    drawer->draw = [&] {
        GUI::Label({10, 20, 100, 30}, "top", red);
        GUI::Window(
            3, {100, 50, 400, 300},
            [&](int) {
                GUI::Box({0, 0, 400, 30}, "title bar");
                // The view is placed relative to the window, so (5, 35) lands at (105, 85) on
                // screen; the second argument is the scroll position.
                GUI::BeginScrollView({5, 35, 380, 200}, {0, 40}, {0, 0, 380, 500});
                GUI::Label({0, 100, 380, 30}, "scrolled");
                GUI::EndScrollView();
                // With the scroll view closed, only the window's offset applies again: y is 50 +
                // 250 = 300, without the 40 of scrolling.
                GUI::Button({0, 250, 400, 50}, "OK");
            },
            "Assert");
    };
    Frame();
    const auto& calls = GUI::calls();
    // Fatal on mismatch, because the checks below index into the list.
    ASSERT_EQ(calls.size(), 8u);
    const Kind kinds[] = {Kind::Label, Kind::Window,        Kind::Box,    Kind::BeginScrollView,
                          Kind::Label, Kind::EndScrollView, Kind::Button, Kind::EndWindow};
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].kind, kinds[i]) << i;
    EXPECT_EQ(calls[0].rect, (Rect{10, 20, 100, 30}));
    EXPECT_EQ(calls[0].style.textColor, (Color{1, 0, 0, 1}));
    EXPECT_EQ(calls[0].clip, (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(calls[1].text, "Assert");
    EXPECT_EQ(calls[1].id, 3);
    EXPECT_EQ(calls[2].rect, (Rect{100, 50, 400, 30}));
    EXPECT_EQ(calls[2].clip, (Rect{100, 50, 400, 300}));
    EXPECT_EQ(calls[3].rect, (Rect{105, 85, 380, 200}));
    // Scrolled up by 40: the label at 100 in the content shows at 85 + 100 - 40.
    EXPECT_EQ(calls[4].rect, (Rect{105, 145, 380, 30}));
    EXPECT_EQ(calls[4].clip, (Rect{105, 85, 380, 200}));
    EXPECT_EQ(calls[6].rect, (Rect{100, 300, 400, 50}));
    EXPECT_FALSE(calls[6].pressed);

    // A frame that draws nothing has no calls; the next pass starts afresh.
    drawer->draw = nullptr;
    Frame();
    EXPECT_TRUE(GUI::calls().empty());
}

TEST_F(GuiTest, TheColourIsTheProductOfColorAndContentColor) {
    drawer->draw = [] {
        GUI::color = {1, 0.5f, 1, 1};
        GUI::contentColor = {0.5f, 1, 1, 0.5f};
        GUI::Label({0, 0, 10, 10}, "x");
        // The tints are static and would carry over to later drawing. The recorded call must still
        // hold the product from when the label was drawn.
        GUI::color = GUI::contentColor = Color::white();
    };
    Frame();
    ASSERT_EQ(GUI::calls().size(), 1u);
    EXPECT_EQ(GUI::calls()[0].color, (Color{0.5f, 0.5f, 1, 0.5f}));
}

TEST_F(GuiTest, APointerPressAndReleaseOnAButtonPressesIt) {
    struct Case {
        const char* what;
        Vector2 down, up;
        bool pressed;
    };
    // On screen the button starts at y 50 + 250 = 300 and the window ends at 350, so a point at y
    // 320 hits it and one at y 100 misses.
    const Case cases[] = {
        {"inside", {150, 320}, {-1, -1}, true},
        {"released outside", {150, 320}, {150, 100}, false},
        {"pressed outside", {150, 100}, {150, 320}, false},
        {"clipped away by the window", {150, 420}, {-1, -1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A count rather than a flag, so that a press reported in more than one pass fails too.
        int presses = 0;
        drawer->draw = [&] {
            GUI::Window(
                0, {100, 50, 400, 300},
                [&](int) {
                    // The lower half lies outside the window (300 + 100 > 300).
                    if (GUI::Button({0, 250, 400, 100}, "OK")) ++presses;
                },
                "w");
        };
        Click(c.down, c.up);
        Frame();
        EXPECT_EQ(presses, c.pressed ? 1 : 0);
    }
}

TEST_F(GuiTest, AScriptedPressGoesToTheNextButtonWithThatLabelOnce) {
    std::vector<std::string> pressed;
    drawer->draw = [&] {
        for (const char* label : {"Retry", "OK", "OK"})
            if (GUI::Button({0, 0, 10, 10}, label)) pressed.push_back(label);
    };
    GUI::PressButton("OK");
    Frame();
    // The second pass shows that the request was used up by the first.
    Frame();
    EXPECT_EQ(pressed, std::vector<std::string>{"OK"});
    // Duplicates are kept in drawing order, and two passes still give three labels, so only the
    // latest pass is listed.
    EXPECT_EQ(GUI::ButtonLabels(), (std::vector<std::string>{"Retry", "OK", "OK"}));
}

TEST_F(GuiTest, ADraggableWindowFollowsThePointerButNotFromAButton) {
    Rect rect{100, 100, 300, 200};
    drawer->draw = [&] {
        // The returned rect is passed in again on the next pass, which is how the movement
        // persists.
        rect = GUI::Window(
            0, rect,
            [](int) {
                GUI::Button({0, 150, 300, 50}, "OK");
                GUI::DragWindow();
            },
            "w");
    };
    auto drag = [](Vector2 from, Vector2 to) {
        InputDriver::PointerDown(0, {from.x, float(Screen::height) - from.y});
        // Press, move and release each get a frame of their own, so the GUI sees the pointer held
        // down between two positions.
        Frame();
        InputDriver::PointerMove(0, {to.x, float(Screen::height) - to.y});
        Frame();
        InputDriver::PointerUp(0, {to.x, float(Screen::height) - to.y});
        Frame();
    };
    drag({150, 120}, {200, 170});
    // The pointer moved by (50, 50), and so did the window's corner, from (100, 100) to (150,
    // 150).
    EXPECT_EQ(rect, (Rect{150, 150, 300, 200}));
    drag({200, 320}, {250, 400});  // starts on the button: the window stays
    EXPECT_EQ(rect, (Rect{150, 150, 300, 200}));
}

TEST_F(GuiTest, LayoutStacksControlsAndScrollViewsHoldTheirRange) {
    GUIStyle wrap;
    wrap.fontSize = 20;
    wrap.wordWrap = true;
    // Deliberately far beyond the content, to make the layout pull it back into range.
    Vector2 scroll{0, 1000};
    drawer->draw = [&] {
        GUILayout::BeginArea({10, 10, 200, 100});
        GUILayout::Label("one", wrap);
        scroll = GUILayout::BeginScrollView(scroll);
        GUILayout::Label("two\nthree\nfour\nfive\nsix", wrap);
        GUILayout::EndScrollView();
        GUILayout::EndArea();
    };
    Frame();
    Frame();  // the second pass knows the content's height
    const auto& calls = GUI::calls();
    ASSERT_EQ(calls.size(), 4u);
    // One line at font size 20 is 25 high, and the scroll view starts right below it at y 35.
    EXPECT_EQ(calls[0].rect, (Rect{10, 10, 200, 25}));
    EXPECT_EQ(calls[1].rect, (Rect{10, 35, 200, 75}));  // the rest of the area
    // Five lines of 25 in 75: the scroll position is held to 50.
    EXPECT_FLOAT_EQ(scroll.y, 50);
    // The content starts at 35 - 50 = -15 and is 5 * 25 = 125 high; the rect is recorded whole,
    // and the clip alone carries the visible part.
    EXPECT_EQ(calls[2].rect, (Rect{10, -15, 200, 125}));
    EXPECT_EQ(calls[2].clip, (Rect{10, 35, 200, 75}));
}

}  // namespace
}  // namespace reef::test
