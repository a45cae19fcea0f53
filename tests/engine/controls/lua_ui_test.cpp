/*
 * Drives UI controls from both sides of the Lua binding: C++ builds the objects and feeds input,
 * scripts read and change them, and the results are checked in Lua, in C++ or in both. Each test
 * places boxes on an 800 by 600 stage and publishes their components as Lua globals, which later
 * script chunks find by name. Queued input is checked only after a frame has been stepped. Input
 * and screen size are static state shared between tests, so the fixture puts them back afterwards.
 */
#include "engine/ui/lua_ui.h"

#include "engine/controls/lua_controls.h"
#include "engine/input/lua_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/application.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect_transform.h"
#include "tests/binding/binding_fixture.h"

#include "tests/support/ui_stage.h"
namespace reef {
namespace {

using ::testing::HasSubstr;

// A screen-size canvas with an event system, and the UI classes bound.
class LuaUiTest : public test::BindingTest, public test::UiStage {
protected:
    LuaUiTest() : BindingTest(test::TestClock::Manual) {}
    void SetUp() override {
        BindingTest::SetUp();
        BuildStage(800, 600);
        lua::BindUi(L());
        lua::BindControls(L());
        lua::BindInput(L());
    }
    // Keys, pointers and screen size live outside the fixture object. Without this reset, a test
    // that ends with Escape and pointer 0 still down would hand them to the next one.
    void TearDown() override {
        BindingTest::TearDown();
        InputDriver::Reset();
        Screen::width = 1280;
        Screen::height = 720;
    }
    // An image box with its lower left corner at (x, y) on the screen.
    GameObject* Box(const std::string& name, float x, float y, float w, float h) {
        return UiStage::Box(nullptr, name, x, y, w, h);
    }
    // A global is needed because a chunk's locals are gone once Run returns. lua_setglobal pops
    // the pushed value, so the stack stays balanced.
    void SetGlobal(const char* name, Object* obj) {
        lua::Push(L(), obj);
        lua_setglobal(L(), name);
    }
    // The step is a fixed thirtieth of a second, so results don't depend on machine speed.
    static void Frame() { Loop::Step(1.0 / 30); }
    // Press and release get a frame each, so the loop sees the button held before it sees it let
    // go.
    static void Tap(float x, float y) {
        InputDriver::PointerDown(0, {x, y});
        Frame();
        InputDriver::PointerUp(0, {x, y});
        Frame();
    }
};

TEST_F(LuaUiTest, ClickListenersRunOnClicksAndGoWithTheButton) {
    GameObject* go = Box("ok", 100, 100, 200, 50);
    SetGlobal("btn", go->AddComponent<Button>());
    // The weak table doesn't keep f alive, and the local ends with the chunk. From then on weak[1]
    // shows whether the listener list itself still holds the function. AddListener's result is the
    // handle that RemoveListener takes.
    Run(R"(
        clicks, other = 0, 0
        local f = function() clicks = clicks + 1 end
        btn.onClick:AddListener(f)
        local removed = btn.onClick:AddListener(function() other = other + 1 end)
        assert(btn.onClick:RemoveListener(removed))
        weak = setmetatable({f}, {__mode = "v"})
    )");
    // Inside the button, which spans x 100 to 300 and y 100 to 150.
    Tap(150, 120);
    Tap(10, 10);  // outside
    Run("collectgarbage(); collectgarbage()");
    ExpectFacts({"clicks == 1", "other == 0", "btn.onClick.listenerCount == 1", "weak[1] ~= nil"});

    // The event is saved while the button lives, because reading btn.onClick afterwards raises an
    // error. This lets the test reach Invoke on an event whose control is gone.
    Run("ev = btn.onClick");
    GameObject::Destroy(go);
    Frame();
    // With the button destroyed, nothing may hold f any more, although ev still refers to the
    // event. A second collection frees what finalizers in the first let go.
    Run("collectgarbage(); collectgarbage()");
    EXPECT_TRUE(Eval<bool>("return weak[1] == nil"));
    EXPECT_THAT(ErrorOf("ev:Invoke()"), HasSubstr("destroyed control"));
    EXPECT_THAT(ErrorOf("return btn.onClick"), HasSubstr("attempt to use a destroyed Button"));
}

TEST_F(LuaUiTest, ValueEventsFollowTheSetters) {
    auto* slider = Box("slider", 0, 0, 100, 20)->AddComponent<Slider>();
    slider->maxValue = 10;
    auto* toggle = Box("toggle", 0, 50, 20, 20)->AddComponent<Toggle>();
    auto* input = Box("input", 0, 100, 100, 20)->AddComponent<InputField>();
    SetGlobal("slider", slider);
    SetGlobal("toggle", toggle);
    SetGlobal("input", input);
    // The log proves which calls notify. Setting 30 logs 10, while SetValueWithoutNotify(4) logs
    // nothing yet shows up as the final 4. Assigning input.text fires only the changed event; the
    // end entry comes from the explicit Invoke, which passes the current text, quiet. Booleans go
    // through tostring because table.concat rejects them.
    EXPECT_EQ(Eval<std::string>(R"(
        local log = {}
        local function note(...) log[#log + 1] = table.concat({...}, ",") end
        slider.onValueChanged:AddListener(function(v) note("slider", v) end)
        toggle.onValueChanged:AddListener(function(on) note("toggle", tostring(on)) end)
        input.onValueChanged:AddListener(function(t) note("changed", t) end)
        input.onEndEdit:AddListener(function(t) note("end", t) end)
        slider.value = 3
        slider.value = 30      -- clamped to the maximum
        slider:SetValueWithoutNotify(4)
        toggle.isOn = true
        toggle:SetIsOnWithoutNotify(false)
        input.text = "hi"
        input:SetTextWithoutNotify("quiet")
        input.onEndEdit:Invoke(input.text)
        return table.concat(log, " ") .. " " .. slider.value .. " " .. tostring(toggle.isOn)
    )"),
              "slider,3 slider,10 toggle,true changed,hi end,quiet 4 false");
    EXPECT_FLOAT_EQ(slider->value(), 4);

    // A failing listener is a Lua error in the script that set the value.
    Run("slider.onValueChanged:AddListener(function() error('listener failed') end)");
    EXPECT_THAT(ErrorOf("slider.value = 7"), HasSubstr("listener failed"));
    EXPECT_THAT(ErrorOf("slider.onValueChanged:AddListener(nil)"), HasSubstr("expects a function"));
}

TEST_F(LuaUiTest, InputKeysPointersAndTouches) {
    // Letters use the lower-case character code, so A is 97 rather than 65.
    ExpectFacts({"KeyCode.Escape == 27", "KeyCode.A == 97", "KeyCode.Alpha0 == 48"});
    InputDriver::KeyDown(KeyCode::Escape);
    InputDriver::PointerDown(0, {10, 20});
    Frame();
    // One PointerDown shows up both as mouse button 0 and as a single touch. GetKey takes a key's
    // name as well as its code.
    ExpectFacts("local t = Input.GetTouch(0)",
                {"Input.GetKey(KeyCode.Escape)", "Input.GetKeyDown(KeyCode.Escape)",
                 "Input.GetKey('Escape')", "not Input.GetKey(KeyCode.Space)",
                 "Input.GetMouseButton(0)", "Input.mousePosition.x == 10", "Input.touchCount == 1",
                 "t.position.y == 20", "t.phase == TouchPhase.Began"});
    // With no new input, the key stays held but its down edge has passed, since that lasts one
    // frame.
    Frame();
    ExpectFacts({"Input.GetKey(KeyCode.Escape)", "not Input.GetKeyDown(27)"});
    Run("Input.multiTouchEnabled = false");
    EXPECT_FALSE(Input::multiTouchEnabled());
}

TEST_F(LuaUiTest, RectanglesAndRaycasts) {
    GameObject* go = Box("panel", 100, 100, 200, 50);
    SetGlobal("rt", go->GetComponent<RectTransform>());
    const char* prelude = R"(
        local r = rt.rect
        local hits = EventSystem.current:RaycastAll(Vector2.New(150, 120))
        local corners = rt:GetWorldCorners()
    )";
    // Lua counts corners from 1, and the third lies on the right edge: 100 + 200 = 300.
    ExpectFacts(
        prelude,
        {"r.width == 200", "r.height == 50", "#corners == 4", "corners[3].x == 300", "#hits == 1",
         "hits[1].gameObject == rt.gameObject",
         "RectTransformUtility.RectangleContainsScreenPoint(rt, Vector2.New(150, 120), nil)"});
    Run("rt.sizeDelta = Vector2.New(40, 30); rt.anchoredPosition = Vector2.New(5, 6)");
    auto* rt = go->GetComponent<RectTransform>();
    EXPECT_EQ(rt->sizeDelta, Vector2(40, 30));
    // Local coordinates start at the panel's lower left corner, now at (5, 6), so screen point
    // (15, 16) becomes (10, 10). The call returns a success flag and then the point.
    ExpectFacts(
        "local ok, local_ = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, "
        "Vector2.New(15, 16))",
        {"ok", "local_.x == 10", "local_.y == 10"});
}

// Authored fields without a hand-written property come from the component registry.
TEST_F(LuaUiTest, RegisteredFieldsFillInTheRest) {
    GameObject* go = Box("list", 0, 0, 100, 100);
    auto* scroll = go->AddComponent<ScrollRect>();
    auto* grid = go->AddComponent<GridLayoutGroup>();
    SetGlobal("scroll", scroll);
    SetGlobal("grid", grid);
    // Covers a number, an enum, a vector and a plain table. The fourth padding entry lands in
    // bottom, as the C++ check below shows.
    Run(R"(
        scroll.elasticity = 0.25
        scroll.movementType = ScrollRect.MovementType.Clamped
        grid.cellSize = Vector2.New(64, 32)
        grid.padding = {1, 2, 3, 4}
    )");
    EXPECT_FLOAT_EQ(scroll->elasticity, 0.25f);
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_EQ(grid->cellSize, Vector2(64, 32));
    EXPECT_EQ(grid->padding.bottom, 4);
    // Reads go through the same route: inertia was never assigned here, so true is its default,
    // and padding comes back as a table indexed from 1.
    ExpectFacts({"scroll.inertia == true", "grid.cellSize.y == 32", "grid.padding[3] == 3"});
}

}  // namespace
}  // namespace reef
