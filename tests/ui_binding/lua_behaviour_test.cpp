/*
 * Checks how a LuaBehaviour joins engine events to Lua: life events go to functions of the module
 * named by luaScriptName, and control events go to functions bound one by one to buttons, sliders
 * and other objects. Script functions record their calls through rec, and Calls() returns and
 * clears that record. Much of the checking is about ownership: a handle's useCount shows whether a
 * binding still holds its function, and the registry's length shows whether references pile up
 * over many panels. Other tests cover errors, recursion through the host and a complete sample
 * screen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/templates.h"
#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "tests/support/lua_run.h"
#include "tests/ui_binding/behaviour_fixture.h"
#include "ui_binding/pointer_event_listener.h"
#include "ui_binding/script_behaviour.h"

namespace reef::test {
namespace {

using ::testing::ElementsAre;

class LuaBehaviourTest : public RecordingBehaviourTest {
protected:
    // An object carrying a LuaBehaviour for module `module`, also the script global `b`.
    LuaBehaviour* Behaviour(const std::string& module = "") {
        // The module name is assigned after the component was added. Tests that need Awake to
        // reach a module instantiate a template instead, where the fields are set before Awake.
        auto* go = GameObject::Create("Panel");
        go->SetParent(canvas_);
        auto* b = go->AddComponent<LuaBehaviour>();
        b->luaScriptName = module;
        SetGlobal("b", b);
        return b;
    }
    // The returned handle counts as one use itself, so a useCount of 1 means that no binding holds
    // the function any more, and 2 means that one does.
    ScriptFunction Fn(const std::string& name) { return state->GetFunction(name); }
};

TEST_F(LuaBehaviourTest, LifeEventsReachTheModuleInOrder) {
    Run(R"lua(
        Panel = {}
        function Panel.Awake(obj) rec('Awake', obj) end
        function Panel.Start(...) rec('Start', ...) end
        function Panel.OnClick(...) rec('OnClick', ...) end
        function Panel.OnTweenAnimCall(...) rec('OnTweenAnimCall', ...) end
        function Panel.OnDestroy(...) rec('OnDestroy', ...) end
        function clicked() end
    )lua");
    GameObject* go = Templates::Instantiate(R"({
        "name": "PanelRoot",
        "components": [{"type": "LuaBehaviour",
                        "fields": {"luaScriptName": "Panel", "data": "level=3"}}],
        "children": [{"name": "Ok"}]
    })"_json);
    auto* b = go->GetComponent<LuaBehaviour>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->data, "level=3");
    EXPECT_THAT(Calls(), ElementsAre("Awake PanelRoot"));  // fields were set before Awake

    Frame();
    SetGlobal("b", b);
    // OnClick and OnClickEvent both end in the module's OnClick; only the second passes the
    // object, hence the lines "OnClick" and "OnClick PanelRoot" below.
    Run("b:OnClick(); b:OnClickEvent(b.gameObject); b:OnTweenAnimCall('shown')");
    EXPECT_EQ(Eval<std::string>("return b.luaScriptName .. ' ' .. b.data"), "Panel level=3");
    ScriptFunction click = Fn("clicked");
    b->AddClick(go->FindChild("Ok"), click);
    EXPECT_EQ(click.useCount(), 2);

    // Only the component goes: its button stays, but the function is released.
    GameObject::Destroy(b);
    // Destroy is carried out during the frame, so OnDestroy and the release of the functions can
    // only be checked after it.
    Frame();
    EXPECT_THAT(Calls(), ElementsAre("Start", "OnClick", "OnClick PanelRoot",
                                     "OnTweenAnimCall shown", "OnDestroy"));
    EXPECT_EQ(click.useCount(), 1);
    // The listener itself is still on the button, although the script function behind it is gone.
    EXPECT_EQ(go->FindChild("Ok")->GetComponent<Button>()->onClick.listenerCount(), 1);
    auto logs = logged.Of(LogType::Log);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "~PanelRoot was destroy!"), logs.end());
}

// The module's error must not stop the rest of the teardown: the bound function is released and
// the farewell line written all the same. That line names the object, Panel, and not the module,
// Broken.
TEST_F(LuaBehaviourTest, AFailingOnDestroyStillReleasesAndLogs) {
    Run("Broken = {}; function Broken.OnDestroy() error('kaputt') end; function clicked() end");
    LuaBehaviour* b = Behaviour("Broken");
    ScriptFunction click = Fn("clicked");
    b->AddClick(Box(nullptr, "Ok", 0, 0, 50, 50), click);
    GameObject::Destroy(b);
    Frame();
    EXPECT_EQ(click.useCount(), 1);
    auto logs = logged.Of(LogType::Log);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "~Panel was destroy!"), logs.end());
    auto exceptions = logged.Of(LogType::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_THAT(exceptions[0], ::testing::HasSubstr("kaputt"));
}

TEST_F(LuaBehaviourTest, ControlsCallTheirScriptFunctions) {
    GameObject* button = Box(nullptr, "button", 0, 0, 50, 50);
    GameObject* slider = Box(nullptr, "slider", 100, 0, 200, 20);
    slider->AddComponent<Slider>();
    GameObject* toggle = Box(nullptr, "toggle", 400, 0, 50, 50);
    toggle->AddComponent<Toggle>();
    GameObject* input = Box(nullptr, "input", 500, 0, 200, 40);
    input->AddComponent<InputField>();
    GameObject* pad = Box(nullptr, "pad", 0, 100, 50, 50);
    GameObject* view = Box(nullptr, "view", 100, 200, 200, 200);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    GameObject* contentObject = Box(view, "content", 0, 0, 200, 600);
    auto* content = contentObject->GetComponent<RectTransform>();
    content->anchorMin = content->anchorMax = content->pivot = {0, 1};
    // The content reaches below the view; it must not take the other controls' presses.
    contentObject->GetComponent<Image>()->raycastTarget = false;

    Behaviour();
    for (auto [name, go] : {std::pair{"button", button},
                            {"slider", slider},
                            {"toggle", toggle},
                            {"input", input},
                            {"pad", pad},
                            {"view", view}})
        SetGlobal(name, go);
    Run(R"lua(
        b:AddClick(button, recorder('click'))
        b:AddSliderListener(slider, recorder('slider'))
        b:AddSliderChange(slider, recorder('change'))
        b:AddToggleListener(toggle:GetComponent(Toggle), recorder('toggle'))
        b:AddInputEndEditListener(input, recorder('input'))
        b:AddPointerDown(pad, recorder('down'))
        b:AddPointerUp(pad, recorder('up'))
        b:AddValueChange(view, function(go, p) rec('scroll', go, p.x, p.y) end)
        b:AddClick(pad, nil)      -- no function: nothing bound
        b:AddClick(nil, recorder('never'))
    )lua");
    // The box had no Button before. For pad, whose function was nil, none may be added either.
    EXPECT_NE(button->GetComponent<Button>(), nullptr);  // added by AddClick
    EXPECT_EQ(pad->GetComponent<Button>(), nullptr);
    Frame();  // the scroll view records its starting position

    Tap(10, 10);
    // The slider spans x 100 to 300, so the press gives (250 - 100) / 200 = 0.75.
    Tap(250, 10);  // 75 % along the slider
    Tap(410, 10);
    Tap(510, 10);
    // The line break ends the edit, which is what calls the end-edit function, with "abc" as the
    // text.
    InputDriver::TypeText("abc\n");
    Frame();
    Down(10, 110);
    Up(10, 110);
    // Position 0 is the bottom end of the content; the scroll function is expected to report it
    // with the next frame.
    scroll->set_verticalNormalizedPosition(0);
    Frame();
    // The two slider bindings differ in what they pass: the listener gets the object alone, the
    // change function gets the object and the new value.
    EXPECT_THAT(Calls(), ElementsAre("click button", "slider slider", "change slider 0.75",
                                     "toggle toggle true", "input input abc", "down pad", "up pad",
                                     "scroll view 0 0"));
}

TEST_F(LuaBehaviourTest, TwoButtonsWithOneNameKeepTheirListeners) {
    GameObject* first = Box(nullptr, "Same", 0, 0, 50, 50);
    GameObject* second = Box(nullptr, "Same", 100, 0, 50, 50);
    Run("f1 = recorder('first'); f2 = recorder('second')");
    ScriptFunction f1 = Fn("f1"), f2 = Fn("f2");
    LuaBehaviour* b = Behaviour();
    b->AddClick(first, f1);
    b->AddClick(second, f2);
    // The table is keyed by object name, so the second AddClick takes over the entry "Same". The
    // first function stays alive through its button's listener, which is why both counts are still
    // 2.
    ASSERT_EQ(b->buttons.size(), 1u);
    EXPECT_EQ(f1.useCount(), 2);
    EXPECT_EQ(f2.useCount(), 2);

    Tap(10, 10);
    Tap(110, 10);
    EXPECT_THAT(Calls(), ElementsAre("first Same", "second Same"));

    // Only the function the table holds is released; its button then does nothing.
    b->ClearClick();
    EXPECT_TRUE(b->buttons.empty());
    // The entry held f2, so only f2 drops back to the test's own handle. ClearClick does not reach
    // f1, and the first button goes on working.
    EXPECT_EQ(f1.useCount(), 2);
    EXPECT_EQ(f2.useCount(), 1);
    Tap(10, 10);
    Tap(110, 10);
    EXPECT_THAT(Calls(), ElementsAre("first Same"));

    // RemoveClick drops the object's listeners and the name's entry.
    b->AddClick(second, f2);
    // The entry removed here was made for the second button, since both share the name, but the
    // listeners removed are those of the first. The second button therefore still answers the tap
    // below.
    b->RemoveClick(first);
    EXPECT_TRUE(b->buttons.empty());
    EXPECT_EQ(first->GetComponent<Button>()->onClick.listenerCount(), 0);
    Tap(110, 10);
    EXPECT_THAT(Calls(), ElementsAre("second Same"));
}

TEST_F(LuaBehaviourTest, SecondPointerDownForAnObjectIsIgnored) {
    GameObject* pad = Box(nullptr, "pad", 0, 0, 50, 50);
    Behaviour();
    SetGlobal("pad", pad);
    Run(R"lua(
        f1 = recorder('f1')
        b:AddPointerDown(pad, f1)
        b:AddPointerDown(pad, recorder('f2'))
        b:AddPointerUp(pad, recorder('up'))
    )lua");
    // The first function stays bound, and the down and up functions share one listener component,
    // the same one that PointerEventListener.Get returns.
    test::ExpectFacts(*state,
                      {"b:Get(pad).onDown == f1", "b:Get(pad) == PointerEventListener.Get(pad)"});
    EXPECT_EQ(pad->GetComponents<PointerEventListener>().size(), 1u);
    Tap(10, 10);
    EXPECT_THAT(Calls(), ElementsAre("f1 pad", "up pad"));
}

TEST_F(LuaBehaviourTest, ClearValueChangeReleasesAndKeepsTheLength) {
    GameObject* slider = Box(nullptr, "slider", 0, 0, 200, 20);
    slider->AddComponent<Slider>();
    Run("f1 = recorder('f1'); f2 = recorder('f2')");
    ScriptFunction f1 = Fn("f1"), f2 = Fn("f2");
    LuaBehaviour* b = Behaviour();
    b->AddSliderChange(slider, f1);
    b->AddSliderChange(slider, f2);
    slider->GetComponent<Slider>()->set_value(0.5f);
    EXPECT_THAT(Calls(), ElementsAre("f1 slider 0.5", "f2 slider 0.5"));

    b->ClearValueChange();
    // Clearing empties the slots but keeps them, so code that walks scrollrects after
    // ClearValueChange has to expect null entries.
    ASSERT_EQ(b->scrollrects.size(), 2u);
    EXPECT_EQ(b->scrollrects[0], nullptr);
    EXPECT_EQ(b->scrollrects[1], nullptr);
    EXPECT_EQ(f1.useCount(), 1);
    EXPECT_EQ(f2.useCount(), 1);
    // The value really changes, from 0.5 to 1, so the silence shows that the functions are gone
    // and not that there was nothing to report.
    slider->GetComponent<Slider>()->set_value(1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(LuaBehaviourTest, NoScriptReferenceOutlivesThePanel) {
    // Awake binds a function through each of several routes, click, slider, pointer, drag, drop
    // and a direct field of the listener, so a reference kept by one of them would show in the
    // registry.
    Run(R"lua(
        Panel = {}
        function Panel.Awake(obj)
            local b = obj:GetComponent(LuaBehaviour)
            local t = obj.transform
            local ok, slider = t:Find('Ok').gameObject, t:Find('Volume').gameObject
            b:AddClick(ok, function() end)
            b:AddSliderListener(slider, function() end)
            b:AddSliderChange(slider, function() end)
            b:AddPointerDown(ok, function() end)
            b:AddPointerUp(ok, function() end)
            b:AddDrag(ok, function() end)
            b:AddBeginDrag(ok, function() end)
            b:AddEndDrag(ok, function() end)
            b:AddDrop(slider, function() end)
            b:Get(slider).onClick = function() end
        end
    )lua");
    const auto panel = R"({
        "name": "Panel",
        "components": [{"type": "LuaBehaviour", "fields": {"luaScriptName": "Panel"}}],
        "children": [{"name": "Ok"},
                     {"name": "Volume", "components": [{"type": "Slider"}]}]
    })"_json;
    int size = 0;
    for (int i = 0; i < 50; ++i) {
        GameObject::Destroy(Templates::Instantiate(panel, canvas_));
        Frame();
        // Lua frees unreachable objects only when it collects, so without this the registry could
        // still count references of panels already destroyed.
        state->Collect();
        // The second panel gives the baseline, once anything created a single time is in place. A
        // single reference leaked per panel would add 48 entries over the remaining 48 rounds.
        if (i == 1) size = RegistrySize();
    }
    EXPECT_EQ(RegistrySize(), size);
}

TEST_F(LuaBehaviourTest, EventsRecursingThroughTheHostEndInAStackOverflow) {
    GameObject* button = Box(nullptr, "button", 0, 0, 50, 50);
    LuaBehaviour* b = Behaviour("Loop");
    SetGlobal("button", button);
    // Both functions go back into the host instead of calling Lua directly, so the nesting runs
    // through C++ frames, which the host has to limit itself.
    Run(R"lua(
        Loop = {clicks = 0, presses = 0, Start = function() end}
        function Loop.OnClick() Loop.clicks = Loop.clicks + 1; b:OnClick() end
        b:AddClick(button, function(go)
            Loop.presses = Loop.presses + 1
            go:GetComponent(Button).onClick:Invoke()
        end)
    )lua");
    // A component event whose script calls the event again: its host caller gets the error.
    try {
        b->OnClick();
        FAIL() << "no error";
    } catch (const ScriptStackOverflow& e) {
        EXPECT_THAT(e.message(), ::testing::StartsWith("stack overflow"));
        EXPECT_THAT(e.traceback(), ::testing::HasSubstr("in function 'OnClick'"));
    }
    // The counter goes up once per nested call, the one from C++ included. It stops exactly at the
    // limit, so the call that exceeds it never enters the script function.
    EXPECT_EQ(Eval<int>("return Loop.clicks"), lua::kMaxHostCalls);

    // A control's script function clicking its control again: the event system logs it once.
    logged.Clear();
    Tap(10, 10);
    // Errors and exceptions are gathered together, because the test asks for a single report of
    // either kind, however many nested calls the error passed through.
    auto errors = logged.Of(LogType::Error);
    for (const std::string& m : logged.Of(LogType::Exception)) errors.push_back(m);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("stack overflow: more than"));
    EXPECT_EQ(Eval<int>("return Loop.presses"), lua::kMaxHostCalls);

    // Both go on working.
    Run("function Loop.OnClick() Loop.clicks = -1 end");
    // This call succeeds only if the failed ones gave back their nesting depth. It also shows that
    // a function replaced in the module table is picked up by the component.
    b->OnClick();
    EXPECT_EQ(Eval<int>("return Loop.clicks"), -1);
}

// The sample game's screen: game/Resources/Prefabs/HallPanel.json driven by game/Lua/HallPanel.lua.
TEST_F(LuaBehaviourTest, SampleHallPanelRunsItsControls) {
    Resources::AddFolder(REEF_SOURCE_DIR "/game/Resources");
    manager->AddSearchPath(REEF_SOURCE_DIR "/game/Lua");
    // Start opens the fish pond, stubbed here: the hall's own controls are what is checked.
    Run("pondOpened = 0\n"
        "package.loaded.FishPond = {Open = function() pondOpened = pondOpened + 1 end}");
    // The stub has to be in package.loaded before this line: require returns an entry found there
    // without loading the real module.
    Run("require('HallPanel').Open()");
    GameObject* panel = GameObject::Find("HallPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetComponent<LuaBehaviour>()->luaScriptName, "HallPanel");
    Frame();  // Start binds the controls
    EXPECT_EQ(Eval<std::string>("return HallPanel.volumeLabel.text"), "Volume 50%");

    // 800 x 600 screen, canvas scaled by 600 / 720: the button spans x 300..500 around
    // y 333, the slider x 233..567 around y 233.
    Tap(400, 333);
    Tap(400, 333);
    // The slider is about 334 wide on screen, so this press lands at (500 - 233) / 334, roughly
    // 0.8, and the label shows 80%.
    Tap(500, 233);
    EXPECT_EQ(Eval<std::string>("return HallPanel.title.text"), "Good luck! (2)");
    EXPECT_EQ(Eval<int>("return pondOpened"), 2);
    EXPECT_EQ(Eval<std::string>("return HallPanel.volumeLabel.text"), "Volume 80%");
    // Opening the hall while it is open must hand back the existing panel and not build a second
    // one.
    EXPECT_EQ(Eval<int>("return HallPanel.Open() == GameObject.Find('HallPanel') and 1 or 0"), 1);

    Run("HallPanel.Close()");
    // Closing takes effect with the frame, after which the script's gameObject has to compare
    // equal to nil.
    Frame();
    EXPECT_TRUE(Eval<bool>("return HallPanel.gameObject == nil"));
    auto logs = logged.Of(LogType::Log);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "~HallPanel was destroy!"), logs.end());
}

}  // namespace
}  // namespace reef::test
