/*
 * Calls the UI helpers from scripts on objects built natively, then injects pointer input, frames
 * or property changes and compares what the script callbacks recorded. Objects have to be
 * published with SetGlobal before the script that names them runs. A function made by
 * recorder(name) notes its name and arguments, with objects shown by name, and Calls() returns the
 * notes so far and empties the list. Helpers given an unsuitable target log an error or do
 * nothing, and the script carries on either way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/tween.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_canvas.h"
#include "tests/ui_binding/behaviour_fixture.h"
#include "ui_binding/my_drag.h"
#include "ui_binding/ui_event_listener.h"

namespace reef::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UiBindingTest : public RecordingBehaviourTest {
protected:
    // Press and release at the same point, with no movement between them that could count as a
    // drag.
    void Click(float x, float y) {
        Down(x, y);
        Up(x, y);
    }
};

// A binding may name a global function ('OnOk') or pass the function itself. The last argument is
// kept per binding and handed back with the clicked object.
TEST_F(UiBindingTest, ClickBindingsAddAButtonAndCallOncePerBinding) {
    GameObject* ok = Box(nullptr, "Ok", 100, 100, 50, 50);
    GameObject* panel = Box(nullptr, "Panel", 300, 300, 100, 100);
    GameObject* close = Box(panel, "Close", 0, 0, 40, 40);
    SetGlobal("ok", ok);
    SetGlobal("panel", panel);
    Run(R"lua(
        function OnOk(go, info) rec('named', go, info) end
        UIUtility.AddClick(ok, 'OnOk', 7)
        UIUtility.AddClick(ok, 'OnOk', 8)
        UIUtility.AddChildClickEvent(panel, 'Close', recorder('fn'), 'x')
        UIUtility.AddChildClick(panel, 'Missing', 'OnOk', 1)
        UIUtility.AddClickEvent(nil, recorder('never'), 1)
    )lua");
    ASSERT_NE(ok->GetComponent<Button>(), nullptr);
    // The second AddClick reuses the Button made by the first; two buttons on one object would be
    // a mistake even if both callbacks ran.
    EXPECT_EQ(ok->GetComponents<Button>().size(), 1u);
    EXPECT_NE(close->GetComponent<Button>(), nullptr);
    // The second message comes from the script's last statement, which proves that the missing
    // child before it did not stop the script.
    EXPECT_THAT(logged.Errors(),
                ElementsAre("Util AddClick can't find Missing", "Util AddClickEvent go is nil..."));

    // One click runs both bindings in the order they were added, 7 before 8.
    Click(125, 125);
    Click(300, 300);
    EXPECT_THAT(Calls(), ElementsAre("named Ok 7", "named Ok 8", "fn Close x"));

    // One removal drops both bindings of the object, not just the latest.
    Run("UIUtility.RemoveClick(ok)");
    Click(125, 125);
    EXPECT_THAT(Calls(), IsEmpty());
}

// The two slider helpers differ: AddSliderEvent passes the object, AddSliderOnValueChange passes
// the new value. On an object without the control the first logs an error, while the second stays
// silent, as does SetVerticalSpacing.
TEST_F(UiBindingTest, ValueBindingsNeedTheControlAndPassOnlyTheObject) {
    GameObject* volume = Box(nullptr, "Volume", 0, 0, 100, 20);
    auto* slider = volume->AddComponent<Slider>();
    GameObject* plain = Box(nullptr, "Plain", 0, 0, 10, 10);
    SetGlobal("volume", volume);
    SetGlobal("plain", plain);
    Run(R"lua(
        UIUtility.AddSliderEvent(volume, recorder('slider'))
        UIEvent.AddSliderOnValueChange(volume.transform, recorder('value'))
        UIUtility.AddSliderEvent(plain, recorder('never'))
        UIEvent.AddSliderOnValueChange(plain.transform, recorder('never'))
        UIEvent.SetVerticalSpacing(plain.transform, 4)
    )lua");
    EXPECT_THAT(logged.Errors(), ElementsAre("Util.AddSliderEvent sliderComp is null"));
    // Setting the value from code notifies the listeners just as dragging the handle would be
    // expected to, in binding order.
    slider->set_value(0.5f);
    EXPECT_THAT(Calls(), ElementsAre("slider Volume", "value 0.5"));
}

// Exact names, inactive objects included, depth first with the parent first.
TEST_F(UiBindingTest, FindersMatchNamesExactlyAmongInactiveObjects) {
    GameObject* root = Box(nullptr, "Root", 0, 0, 10, 10);
    // Placed ahead of the wanted object in the tree, so a search that ignored case would return
    // "title" first.
    GameObject* lower = Box(root, "title", 0, 0, 10, 10);
    lower->AddComponent<Text>();
    GameObject* hidden = Box(root, "Group", 0, 0, 10, 10);
    GameObject* title = Box(hidden, "Title", 0, 0, 10, 10);
    title->AddComponent<Text>();
    // Deactivating the group also makes Title inactive in the hierarchy, although its own flag is
    // untouched.
    hidden->SetActive(false);
    SetGlobal("root", root);
    EXPECT_EQ(Eval<std::string>("return UIUtility.FindText(root, 'Title').gameObject.name"),
              "Title");
    EXPECT_TRUE(Eval<bool>("return UIUtility.FindText(root, 'Nothing') == nil"));
    // The name exists here but carries a Text and no Button, so both name and component type must
    // match.
    EXPECT_TRUE(Eval<bool>("return UIUtility.FindButton(root, 'Title') == nil"));
    // Unlike the finders above, this one takes a path of names, relative to the root, and still
    // passes through the inactive group.
    EXPECT_EQ(Eval<std::string>("return UIUtility.FindSceneObject(root, 'Group/Title').name"),
              "Title");
}

TEST_F(UiBindingTest, ASwipeCallsOnceWithItsDirection) {
    // Has to be set before the component is added, because the threshold is derived from it: 1080
    // * 0.05 = 54.
    Screen::width = 1080;
    struct Case {
        std::vector<Vector2> path;
        std::vector<std::string> want;
    };
    // Movement must exceed the threshold: 554 - 500 = 54 is not enough, 555 - 500 = 55 is.
    // Vertical travel counts too, as the last path goes just 20 to the right but 60 down. The flag
    // follows the horizontal sign: +20 gives true, -10 gives false, even when the swipe is mainly
    // vertical.
    const Case cases[] = {
        {{{500, 300}, {550, 300}, {554, 300}}, {}},                          // 54 px: not yet
        {{{500, 300}, {530, 300}, {555, 300}, {600, 300}}, {"swipe true"}},  // once
        {{{500, 300}, {490, 250}, {490, 200}}, {"swipe false"}},             // mostly down
        {{{500, 300}, {520, 240}}, {"swipe true"}},                          // down, a little right
    };
    for (const Case& c : cases) {
        GameObject* pad = Box(nullptr, "Pad", 0, 0, 1080, 600);
        auto* drag = pad->AddComponent<MyDrag>();
        EXPECT_FLOAT_EQ(drag->fingerActionSensitivity, 54);
        SetGlobal("drag", drag);
        Run("drag:setFunc(recorder('swipe'))");
        Frame();
        Down(c.path.front().x, c.path.front().y);
        // Starts at 1 because the first point was used for the press.
        for (std::size_t i = 1; i < c.path.size(); ++i) Move(c.path[i].x, c.path[i].y);
        Up(c.path.back().x, c.path.back().y);
        // Release returns the state to idle whether or not a swipe was reported, which leaves the
        // next touch able to report again.
        EXPECT_EQ(drag->fingerTouchState, MyDrag::state_null);
        EXPECT_EQ(Calls(), c.want);
        // The pads share one area, so the old one must be gone before the next row presses there.
        GameObject::DestroyImmediate(pad);
    }
}

TEST_F(UiBindingTest, TheListenerForwardsHierarchyAndLayoutEvents) {
    GameObject* item = Box(nullptr, "Item", 0, 0, 10, 10);
    GameObject* other = Box(nullptr, "Other", 0, 0, 10, 10);
    other->AddComponent<CanvasGroup>();
    SetGlobal("item", item);
    SetGlobal("other", other);
    Run(R"lua(
        local l = UiEventListener.Get(item)
        assert(UiEventListener.Get(item) == l)
        for _, name in ipairs({'onStarted', 'onFrame', 'onRemoved', 'onRectSizeChanged',
                               'onBeforeParentChanged', 'onParentChanged', 'onGroupChanged',
                               'onCanvasChanged'}) do
            l[name] = recorder(name)
        end
        l.onFrame = nil
    )lua");
    // onFrame was assigned and then set to nil, so a frame passing without a call shows that
    // clearing a handler works.
    Frame();
    EXPECT_THAT(Calls(), ElementsAre("onStarted Item"));

    item->SetParent(other);  // below a canvas group now, still on the same canvas
    Frame();
    EXPECT_THAT(Calls(), ElementsAre("onBeforeParentChanged", "onParentChanged", "onGroupChanged"));
    // A change on the parent's group reaches the listener on the child.
    other->GetComponent<CanvasGroup>()->alpha = 0.5f;
    RectTransform* rect = RectTransform::Ensure(item);
    rect->rect();  // placed once: the next placement at another size is a change
    rect->sizeDelta = {20, 10};
    rect->rect();
    Frame();
    // The group event comes second although alpha was set first, so the recorded order is not the
    // order of the assignments.
    EXPECT_THAT(Calls(), ElementsAre("onRectSizeChanged", "onGroupChanged"));
    item->SetParent(nullptr);  // off the canvas
    Frame();
    EXPECT_THAT(Calls(), ElementsAre("onBeforeParentChanged", "onParentChanged", "onGroupChanged",
                                     "onCanvasChanged"));
    // No frame follows: the removal callback runs within the immediate destruction.
    GameObject::DestroyImmediate(item);
    EXPECT_THAT(Calls(), ElementsAre("onRemoved"));
}

// Coordinates are snapped to whole numbers when the last argument is true. The z of the target, 5,
// has no counterpart in the two-dimensional anchored position.
TEST_F(UiBindingTest, DoMoveAnchorPosTweensAndIsKilledByItsTarget) {
    GameObject* card = Box(nullptr, "Card", 0, 0, 10, 10);
    auto* rect = RectTransform::Ensure(card);
    rect->anchoredPosition = {0, 0};
    SetGlobal("card", card);
    Run(R"lua(
        tween = UIUtility.DoMoveAnchorPos(card.transform, Vector3.New(10, 21, 5), 1, true)
        tween:OnComplete(recorder('done'))
    )lua");
    for (int i = 0; i < 10; ++i) Frame();  // 1/3 s
    // A third of the way, 10 / 3 = 3.33 snaps to 3 and 21 / 3 = 7 needs no rounding.
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 3);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 7);
    // Together with the first ten this makes 35 frames, past the 30 that one second takes.
    for (int i = 0; i < 25; ++i) Frame();
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 21);
    EXPECT_THAT(Calls(), ElementsAre("done"));

    Run(R"lua(
        tween = UIUtility.DoMoveAnchorPos(card.transform, Vector3.New(0, 0, 0), 1, false)
        killed = Tweens.Kill(card.transform)
    )lua");
    // Kill finds tweens by their target and returns how many it ended. The finished first tween is
    // not counted.
    EXPECT_EQ(Eval<int>("return killed"), 1);
    Frame();
    // A killed tween leaves the value where it was; it does not jump to its end at 0.
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10);
    EXPECT_FALSE(Eval<bool>("return tween:IsActive()"));
}

// Inactive systems too; per-axis start sizes where a system has them, else the scale.
TEST_F(UiBindingTest, ParticleScalingReachesEverySystemBelow) {
    GameObject* fx = GameObject::Create("Fx");
    GameObject* inner = GameObject::Create("Inner");
    inner->SetParent(fx);
    inner->SetActive(false);
    fx->AddComponent<ParticleSystem>();
    auto* sized = inner->AddComponent<ParticleSystem>();
    // This flag decides which branch the system takes when scaled per axis.
    sized->startSize3D = true;
    SetGlobal("fx", fx);
    Run("UIUtility.ScaleParticles(fx, 2)");
    EXPECT_EQ(fx->transform()->localScale, Vector3(2, 2, 2));
    EXPECT_EQ(inner->transform()->localScale, Vector3(2, 2, 2));
    Run("UIUtility.ScaleParticlesWithSize(fx, 1, 2, 3)");
    // The factors multiply the scale left by the previous call: 2 * 1, 2 * 2 and 2 * 3.
    EXPECT_EQ(fx->transform()->localScale, Vector3(2, 4, 6));
    // The inner system took the factors as start sizes, so its scale must stay put; changing both
    // would enlarge it twice.
    EXPECT_EQ(inner->transform()->localScale, Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(sized->startSizeYMultiplier, 2);
    EXPECT_FLOAT_EQ(sized->startSizeZMultiplier, 3);
}

}  // namespace
}  // namespace reef::test
