/*
 * Checks how the event system routes pointer input: which object gets an event, in what order, and
 * when a click, a drag or a selection results. Small handler components write what reaches them to
 * the shared g_log, and the tests compare it with the expected sequence, so an extra, missing or
 * reordered event fails. The fixture clears g_log before it builds the stage, because the log
 * outlives a single test. Two of the handlers disturb the routing on purpose, by throwing and by
 * switching the event system off.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/controls/ui_selectable.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/ui_stage.h"
namespace reef {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> g_log;

// Fractions are cut off towards zero, which keeps the log entries short and exact for whole pixel
// positions.
std::string Vec(Vector2 v) {
    return std::to_string(int(v.x)) + "," + std::to_string(int(v.y));
}

// Logs every pointer event it gets as "<object>.<event>".
struct Recorder : Component,
                  IPointerDownHandler,
                  IPointerUpHandler,
                  IPointerClickHandler,
                  IPointerEnterHandler,
                  IPointerExitHandler {
    std::string TypeName() const override { return "Recorder"; }
    void Log(const std::string& what) { g_log.push_back(gameObject()->name + "." + what); }
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData& e) override {
        Log("click" + std::to_string(e.clickCount));
    }
    void OnPointerEnter(PointerEventData&) override { Log("enter"); }
    void OnPointerExit(PointerEventData&) override { Log("exit"); }
};

struct DragRecorder : Component,
                      IInitializePotentialDragHandler,
                      IBeginDragHandler,
                      IDragHandler,
                      IEndDragHandler {
    std::string TypeName() const override { return "DragRecorder"; }
    void Log(const std::string& what) { g_log.push_back(gameObject()->name + "." + what); }
    void OnInitializePotentialDrag(PointerEventData&) override { Log("potential"); }
    void OnBeginDrag(PointerEventData& e) override { Log("begin@" + Vec(e.position)); }
    // Logs the step since the previous pointer position, whereas begin and end log the position
    // itself.
    void OnDrag(PointerEventData& e) override { Log("drag+" + Vec(e.delta)); }
    void OnEndDrag(PointerEventData& e) override { Log("end@" + Vec(e.position)); }
};

struct DropRecorder : Component, IDropHandler {
    std::string TypeName() const override { return "DropRecorder"; }
    void OnDrop(PointerEventData& e) override {
        // Reads the dragged object from the event, so the drop has to arrive while pointerDrag is
        // still set, before the drag is ended.
        g_log.push_back(gameObject()->name + ".drop from " + e.pointerDrag->name);
    }
};

// Switches the event system off from inside its own routing.
struct Switcher : Component, IPointerDownHandler {
    std::string TypeName() const override { return "Switcher"; }
    void OnPointerDown(PointerEventData&) override {
        g_log.push_back("switch off");
        EventSystem::current()->gameObject()->SetActive(false);
    }
};

struct Thrower : Component, IPointerDownHandler {
    std::string TypeName() const override { return "Thrower"; }
    void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
};

class UiEventsTest : public test::EngineTest, public test::UiStage {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_log.clear();
        BuildStage(800, 600);
    }
    void TearDown() override {
        ClearStage();
        EngineTest::TearDown();
    }

    test::LogRecorder logged_;
};

TEST_F(UiEventsTest, ClickOnlyWhenReleasedOverThePressedObject) {
    auto* go = Box(nullptr, "button", 100, 100, 100, 50);
    int clicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Box(nullptr, "other", 400, 100, 100, 50);

    struct Case {
        const char* name;
        Vector2 press, release;
        int clicks;
    };
    // The first release is about 85 pixels from the press and still counts as a click: the button
    // takes no drag, so distance does not matter, just the object under the release.
    const Case cases[] = {
        {"press and release on it", {110, 110}, {190, 140}, 1},
        {"released elsewhere", {110, 110}, {450, 110}, 0},
        {"pressed elsewhere", {450, 110}, {110, 110}, 0},
        {"released off any object", {110, 110}, {600, 500}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        Down(c.press.x, c.press.y);
        Up(c.release.x, c.release.y);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(UiEventsTest, EventsGoToTheFirstHandlerUpTheHierarchy) {
    auto* panel = Box(nullptr, "panel", 0, 0, 300, 300);
    // Added before the Recorder, so its exception comes first and would swallow panel.down if
    // routing stopped at it.
    panel->AddComponent<Thrower>();  // logged; the panel's other handlers still run
    panel->AddComponent<Recorder>();
    Box(panel, "label", 10, 10, 100, 30);  // no handler of its own
    Box(panel, "button", 200, 200, 50, 50)->AddComponent<Recorder>();

    Down(20, 20);
    Up(20, 20);
    EXPECT_THAT(g_log,
                ElementsAre("panel.enter", "panel.down", "panel.up", "panel.click1", "panel.exit"));
    // Checked before the next press on the label, which makes the Thrower throw again.
    EXPECT_THAT(logged_.Messages(), ElementsAre(HasSubstr("boom")));
    g_log.clear();
    Down(20, 20);  // a second tap within 0.3 s counts as a double click
    Up(20, 20);
    EXPECT_THAT(g_log, Contains("panel.click2"));

    // Enter goes from the hit object up; moving within the panel only exits the button.
    g_log.clear();
    Down(210, 210);
    // The release is over the panel, but the up event still goes to the button that took the
    // press. The two objects differ, so no click follows.
    Move(20, 250);
    Up(20, 250);
    EXPECT_THAT(g_log, ElementsAre("button.enter", "panel.enter", "button.down", "button.exit",
                                   "button.up", "panel.exit"));
}

TEST_F(UiEventsTest, DragPastThresholdBeginsDragsAndDropsWithoutClick) {
    auto* list = Box(nullptr, "list", 0, 0, 300, 300);
    list->AddComponent<DragRecorder>();
    auto* item = Box(list, "item", 10, 10, 100, 100);
    item->AddComponent<Recorder>();
    auto* target = Box(nullptr, "target", 500, 0, 100, 100);
    target->AddComponent<DropRecorder>();

    Down(50, 50);
    Move(55, 52);  // within the 10-pixel threshold
    EXPECT_THAT(g_log, ElementsAre("item.enter", "item.down", "list.potential"));
    g_log.clear();

    // The threshold itself is enough to begin. The first drag step is (60, 50) - (55, 52) = (5,
    // -2), measured from the last move and not from the press. The item gets its up event early
    // because another object, the list, takes the drag.
    Move(60, 50);  // 10 pixels from the press: the drag begins, the pressed item lets go
    Move(530, 40);
    Up(530, 40);
    EXPECT_THAT(g_log,
                ElementsAre("list.begin@60,50", "item.up", "list.drag+5,-2", "item.exit",
                            "list.drag+470,-10", "target.drop from list", "list.end@530,40"));

    // An object that takes both the press and the drag gets no click after a drag either.
    item->AddComponent<DragRecorder>();
    g_log.clear();
    Down(50, 50);
    Move(50, 70);
    // The pointer is back on the point of the press, so the missing click is due to the drag
    // alone. As the item is both pressed and dragged, its up event waits for the release.
    Up(50, 50);
    EXPECT_THAT(g_log, ElementsAre("item.enter", "item.down", "item.potential", "item.begin@50,70",
                                   "item.drag+0,20", "item.up", "item.end@50,50", "item.exit"));
}

TEST_F(UiEventsTest, SwitchingTheSystemOffMidPressEndsTheDrag) {
    auto* list = Box(nullptr, "list", 0, 0, 300, 300);
    list->AddComponent<DragRecorder>();
    list->AddComponent<Recorder>();
    Down(50, 50);
    Move(80, 50);
    // Created after the drag has begun, so the second pointer's press is what switches the system
    // off while the first still holds the list.
    Box(list, "off", 100, 100, 50, 50)->AddComponent<Switcher>();
    InputDriver::PointerDown(1, {120, 120});
    Frame();
    // The drag ends at its last position, 80,50, and the list gets one exit for each of the two
    // pointers. The held press gets neither an up nor a click.
    EXPECT_THAT(g_log, ElementsAre("list.enter", "list.down", "list.potential", "list.begin@80,50",
                                   "list.drag+30,0", "list.enter", "switch off", "list.end@80,50",
                                   "list.exit", "list.exit"));
    EXPECT_EQ(EventSystem::current(), nullptr);
    Up(80, 50);
    // Ten entries were logged above; the late release adds none, so the drag is not ended twice.
    EXPECT_EQ(g_log.size(), 10u);
}

TEST_F(UiEventsTest, SelectionFollowsPresses) {
    auto* a = Box(nullptr, "a", 0, 0, 100, 100);
    a->AddComponent<Button>();
    auto* b = Box(nullptr, "b", 200, 0, 100, 100);
    b->AddComponent<Button>()->interactable = false;
    auto* es = EventSystem::current();

    Down(50, 50);
    Up(50, 50);
    EXPECT_EQ(es->currentSelectedGameObject(), a);
    Down(250, 50);  // a disabled control does not take the selection, and a press outside
    Up(250, 50);    // the selection clears it
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    EXPECT_TRUE(es->IsPointerOverGameObject());  // the mouse still rests over b
    // No box lies at (700, 500), so after the next frame the pointer is over nothing.
    InputDriver::PointerMove(0, {700, 500});
    Frame();
    EXPECT_FALSE(es->IsPointerOverGameObject());
}

}  // namespace
}  // namespace reef
