/*
 * Sends simulated pointer drags to objects whose drag and drop functions were registered through a
 * LuaBehaviour, and checks which script functions ran, in what order and with what event data. The
 * script functions append text lines to the Lua table calls, and Calls() takes them out for
 * comparison. A test first builds its boxes on the stage, then binds functions, then presses,
 * moves and releases the pointer. Besides the calls, the tests check the side effects of a drag:
 * scrolled content, the object's position, its hit blocking and the references held to script
 * functions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ui_scroll_rect.h"
#include "tests/ui_binding/behaviour_fixture.h"
#include "ui_binding/drag_behaviour.h"
#include "ui_binding/drop_behaviour.h"
#include "ui_binding/script_behaviour.h"

namespace reef::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Each drag function records its tag, the object and the event's position (begin, end, drop)
// or step (drag); drops also name the dragged object.
constexpr const char* kRecorders = R"lua(
calls = {}
local function num(v) return string.format('%g', v) end
function at(tag)
    return function(obj, e)
        calls[#calls + 1] = table.concat({tag, obj.name, num(e.position.x), num(e.position.y)}, ' ')
    end
end
function step(tag)
    return function(obj, e)
        calls[#calls + 1] = table.concat({tag, obj.name, num(e.delta.x), num(e.delta.y)}, ' ')
    end
end
function dropped(tag)
    return function(obj, e)
        calls[#calls + 1] = table.concat({tag, obj.name, 'from', e.pointerDrag.name}, ' ')
    end
end
TeamPanel = {}
function TeamPanel.ScrollDragCall(...)
    calls[#calls + 1] = 'ScrollDragCall' .. select('#', ...)
end
)lua";

class DragTest : public BehaviourTest {
protected:
    void SetUp() override {
        BehaviourTest::SetUp();
        Run(kRecorders);
        auto* go = GameObject::Create("Panel");
        SetGlobal("b", go->AddComponent<LuaBehaviour>());
    }
    std::vector<std::string> Calls() {
        // The recording functions look up the global calls each time they run, so after the swap
        // they write to the new table and the returned one no longer changes.
        return Eval<std::vector<std::string>>("local c = calls; calls = {}; return c");
    }
    // The path must not be empty. Its last point is used twice, for the final move and for the
    // release, so {50,50}, {50,80} gives a press, one move and a release at 50,80.
    static void DragAlong(const std::vector<Vector2>& path) {
        Down(path.front().x, path.front().y);
        for (std::size_t i = 1; i < path.size(); ++i) Move(path[i].x, path[i].y);
        Up(path.back().x, path.back().y);
    }
};

// A horizontal scroll view whose content "Grid" holds a row of cells.
TEST_F(DragTest, AGridDragIsClassifiedByItsFirstStep) {
    GameObject* view = Box(nullptr, "Scroll", 100, 100, 300, 200);
    auto* scroll = view->AddComponent<ScrollRect>();
    // With no vertical scrolling, no inertia and no limits, the content's offset comes from the
    // pointer alone and can be compared exactly after the release.
    scroll->vertical = false;
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    GameObject* grid = Box(view, "Grid", 0, 0, 900, 200);
    GameObject* row = Box(grid, "Row", 0, 0, 900, 200);
    GameObject* cell = Box(row, "Cell", 10, 10, 80, 80);  // screen 110..190
    // Loose sits in a "Row" just as Cell does, but the object above that row is not called "Grid".
    GameObject* loose = Box(Box(Box(nullptr, "Other", 500, 100, 200, 200), "Row", 0, 0, 200, 200),
                            "Loose", 10, 10, 80, 80);  // screen 510..590
    SetGlobal("scroll", scroll);
    for (auto [name, go] : {std::pair{"cell", cell}, {"loose", loose}}) {
        SetGlobal("target", go);
        Run(R"lua(
            b:AddBeginDrag(target, at('begin'), true, scroll)
            b:AddDrag(target, step('drag'))
            b:AddEndDrag(target, at('end'))
        )lua");
    }
    auto* content = grid->GetComponent<RectTransform>();

    // The content is not put back between cases, so contentX is a running position. The second
    // drag begins at x 165 and ends at 120, which gives 120 - 165 = -45; the third leaves it
    // there. In the first path the opening step is (2, 15), so the object keeps the drag even for
    // the last step (40, 5), which is mostly horizontal.
    struct Case {
        const char* what;
        std::vector<Vector2> path;
        std::vector<std::string> calls;
        float contentX;
    } cases[] = {
        {"mostly vertical: the object's drag, announced once",
         {{150, 150}, {152, 165}, {162, 185}, {202, 190}},
         {"begin Cell 152 165", "ScrollDragCall0", "drag Cell 2 15", "drag Cell 10 20",
          "drag Cell 40 5", "end Cell 202 190"},
         0},
        {"mostly horizontal: the scroll view's for its whole length",
         {{150, 150}, {165, 152}, {165, 200}, {120, 200}},
         {"begin Cell 165 152", "end Cell 120 200"},
         -45},
        {"outside a grid: an ordinary drag",
         {{550, 150}, {565, 152}, {566, 170}},
         {"begin Loose 565 152", "drag Loose 15 2", "drag Loose 1 18", "end Loose 566 170"},
         -45},
    };
    for (const Case& c : cases) {
        DragAlong(c.path);
        EXPECT_THAT(Calls(), ElementsAreArray(c.calls)) << c.what;
        EXPECT_EQ(content->anchoredPosition, (Vector2{c.contentX, 0})) << c.what;
    }
}

TEST_F(DragTest, ADraggedObjectFollowsThePointerAndDropsOnWhatIsBelow) {
    GameObject* target = Box(nullptr, "Target", 400, 100, 100, 100);
    GameObject* piece = Box(nullptr, "Piece", 100, 100, 50, 50);
    auto* group = piece->AddComponent<CanvasGroup>();
    SetGlobal("target", target);
    Run(R"lua(
        onBegin, onDrag, onEnd = at('begin'), at('drag'), at('end')
        b:AddDrop(target, dropped('drop1'))
        b:AddDrop(target, dropped('drop2'))
    )lua");
    ASSERT_EQ(target->GetComponents<DropBehaviour>().size(), 2u);
    // These handles are kept so that the use counts can be read: one use is the array's own, the
    // second belongs to the component that the function is bound to.
    ScriptFunction fns[] = {state->GetFunction("onBegin"), state->GetFunction("onDrag"),
                            state->GetFunction("onEnd")};
    auto* b = GameObject::Find("Panel")->GetComponent<LuaBehaviour>();
    b->AddBeginDrag(piece, fns[0]);
    b->AddDrag(piece, fns[1], "Canvas");
    b->AddEndDrag(piece, fns[2]);
    auto* rt = piece->GetComponent<RectTransform>();

    Down(110, 110);
    Move(130, 112);
    // While the piece is dragged it must not block raycasts. It lies under the pointer, so
    // otherwise the release would hit the piece and not the target.
    EXPECT_FALSE(group->blocksRaycasts);
    // The piece is placed on the pointer itself; the distance between the press and the piece's
    // own position is not kept.
    EXPECT_EQ(rt->position(), (Vector3{130, 112, 0}));
    Move(450, 150);  // over the target, which the piece now covers
    EXPECT_EQ(rt->position(), (Vector3{450, 150, 0}));
    // The release runs both drop functions in the order they were added, and the end function
    // after them.
    Up(450, 150);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_THAT(Calls(), ElementsAre("begin Piece 130 112", "drag Piece 130 112",
                                     "drag Piece 450 150", "drop1 Target from Piece",
                                     "drop2 Target from Piece", "end Piece 450 150"));

    for (auto& fn : fns) EXPECT_EQ(fn.useCount(), 2);
    GameObject::DestroyImmediate(piece);
    for (auto& fn : fns) EXPECT_EQ(fn.useCount(), 1);  // released with the component
}

TEST_F(DragTest, AFailingEndDragStillRestoresHitBlocking) {
    GameObject* piece = Box(nullptr, "Piece", 100, 100, 50, 50);
    auto* group = piece->AddComponent<CanvasGroup>();
    SetGlobal("piece", piece);
    Run(R"lua(
        b:AddBeginDrag(piece, at('begin'))
        b:AddEndDrag(piece, function() error('kaputt') end)
    )lua");
    Down(110, 110);
    Move(140, 110);
    EXPECT_FALSE(group->blocksRaycasts);
    // The error is logged once and must not cut the release short: a piece left with
    // blocksRaycasts off could not be pressed again.
    Up(140, 110);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(logged.Of(LogType::Exception).size(), 1u);
}

TEST_F(DragTest, ScriptsMayDestroyTheDraggedObject) {
    GameObject* view = Box(nullptr, "Scroll", 0, 0, 400, 400);
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* grid = Box(view, "Grid", 0, 0, 400, 400);
    GameObject* cell = Box(Box(grid, "Row", 0, 0, 400, 400), "Cell", 0, 0, 100, 100);
    SetGlobal("scroll", scroll);
    SetGlobal("cell", cell);
    Run(R"lua(
        b:AddBeginDrag(cell, function(obj) GameObject.DestroyImmediate(obj) end, true, scroll)
        b:AddDrag(cell, step('drag'))
    )lua");
    // The first step is vertical, so a living cell would get the drag, with ScrollDragCall and a
    // drag line recorded. The begin function has destroyed it by then, so neither may appear, and
    // the scroll view must not be left dragging.
    DragAlong({{50, 50}, {50, 80}, {50, 90}});
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(scroll->dragging());
}

}  // namespace
}  // namespace reef::test
