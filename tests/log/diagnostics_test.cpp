/*
 * Steps frames by hand and inspects the recorded GUI draw calls to test the on-screen diagnostics:
 * the assert dialog, the log handler that feeds it, the frame counter and the easter egg
 * component. Texts go into a static queue, from the main thread or a worker, and the dialog object
 * is made only when a frame runs; each OK then moves on to the next text. Screen size, GUI calls
 * and log registration are global, so the fixture sets them up and resets them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "log/assert_dialog.h"
#include "log/debug_tools.h"
#include "log/gm_easter_egg.h"
#include "log/log.h"
#include "log/register_log.h"
#include "tests/support/engine_test.h"
#include "tests/support/temp_dir.h"

namespace reef::test {
namespace {

using Kind = GUIDrawCall::Kind;

class DiagnosticsTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Points the persistent data folder at a temporary one before RegisterLog() runs.
        Application::SetPersistentDataPath(dir.str());
        Screen::width = 1280;
        Screen::height = 720;
        GUI::Reset();
        RegisterLog();
    }
    void TearDown() override {
        EngineTest::TearDown();
        ResetLog();
        GUI::Reset();
        // The portrait test swaps these static values, so they are put back for whatever runs
        // next.
        Screen::width = 1280;
        Screen::height = 720;
    }
    static void Frame(double dt = 1.0 / 30) { Loop::Step(dt); }
    // The pointers refer to elements of GUI::calls(), so they must be used before the next Frame()
    // records new calls.
    static std::vector<const GUIDrawCall*> Of(Kind kind) {
        std::vector<const GUIDrawCall*> out;
        for (const auto& c : GUI::calls())
            if (c.kind == kind) out.push_back(&c);
        return out;
    }
    static int Dialogs() {
        int n = 0;
        for (auto* root : World::Get().roots()) n += root->name == "AssetDialog";
        return n;
    }
    // The text of the dialog's content label in this frame, or "" when it draws none.
    static std::string Shown() {
        auto labels = Of(Kind::Label);
        return labels.empty() ? "" : labels[0]->text;
    }

    TempDir dir;
};

TEST_F(DiagnosticsTest, QueuedTextsShowOneAfterTheOtherUntilTheLastOk) {
    AssertDialog::AssertMessageBox("first");
    AssertDialog::AssertMessageBox("second");
    AssertDialog::AssertMessageBox("first");  // already queued: shown once
    AssertDialog::AssertMessageBox("third");
    EXPECT_EQ(Dialogs(), 0);  // made at the start of the next frame
    Frame();
    EXPECT_EQ(Dialogs(), 1);
    EXPECT_EQ(AssertDialog::m_txtArray, (std::vector<std::string>{"first", "second", "third"}));

    std::vector<std::string> seen;
    // A text takes two frames, one that draws it and one that takes the press. The first was
    // already drawn by the Frame() above, so the extra step is skipped for i = 0.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) Frame();
        seen.push_back(Shown());
        GUI::PressButton("OK");
        Frame();  // the pass that takes the press
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(AssertDialog::m_show);
    EXPECT_TRUE(AssertDialog::m_txtArray.empty());
    // The last OK empties the queue and sets the index back to 0, so a later text starts from the
    // front.
    EXPECT_EQ(AssertDialog::m_txtIdx, 0);
    Frame();
    EXPECT_TRUE(GUI::calls().empty());

    // A new text opens the same dialog again.
    AssertDialog::AssertMessageBox("first");
    Frame();
    // The duplicate check does not remember texts already dismissed, so "first" is accepted again.
    EXPECT_EQ(Shown(), "first");
    EXPECT_EQ(Dialogs(), 1);
}

// Errors with ever-changing texts stop queueing at the cap.
TEST_F(DiagnosticsTest, TheQueueIsBounded) {
    for (std::size_t i = 0; i < AssertDialog::kMaxTexts + 10; ++i)
        AssertDialog::AssertMessageBox("error " + std::to_string(i));
    // Texts past the cap are dropped and the earliest are kept, so the last one held has index
    // kMaxTexts - 1.
    ASSERT_EQ(AssertDialog::m_txtArray.size(), AssertDialog::kMaxTexts);
    EXPECT_EQ(AssertDialog::m_txtArray.back(),
              "error " + std::to_string(AssertDialog::kMaxTexts - 1));
}

TEST_F(DiagnosticsTest, TheWindowIsCentredWithTheTextInRedAndOkAtTheBottom) {
    AssertDialog::AssertMessageBox("boom");
    Frame();
    auto windows = Of(Kind::Window);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->text, "Assert");
    // Half the screen each way, centred: (1280 - 640) / 2 = 320 and (720 - 360) / 2 = 180.
    EXPECT_EQ(windows[0]->rect, (Rect{320, 180, 640, 360}));
    EXPECT_EQ(windows[0]->style.fontSize, 26);
    EXPECT_EQ(windows[0]->style.alignment, TextAnchor::UpperCenter);
    auto scroll = Of(Kind::BeginScrollView);
    ASSERT_EQ(scroll.size(), 1u);
    // The text area starts 5 in from the window's left edge and 35 below its top. It ends at 215 +
    // 270 = 485, which leaves 5 above the button.
    EXPECT_EQ(scroll[0]->rect, (Rect{325, 215, 620, 270}));
    auto labels = Of(Kind::Label);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->style.textColor, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(labels[0]->style.wordWrap);
    auto buttons = Of(Kind::Button);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->text, "OK");
    // The button spans the window's width and ends on its bottom edge: 490 + 50 = 180 + 360 = 540.
    EXPECT_EQ(buttons[0]->rect, (Rect{320, 490, 640, 50}));

    // The player's tap on OK (screen coordinates from the lower left).
    InputDriver::PointerDown(0, {640, 720 - 510});
    Frame();
    // The tap is 210 from the bottom, which is 510 from the top, so it falls between the button's
    // 490 and 540. Press and release each get a frame of their own.
    InputDriver::PointerUp(0, {640, 720 - 510});
    Frame();
    EXPECT_FALSE(AssertDialog::m_show);
}

TEST_F(DiagnosticsTest, PortraitDrawsNothingUntilTheScreenTurns) {
    Screen::width = 720;
    Screen::height = 1280;
    AssertDialog::AssertMessageBox("boom");
    Frame();
    EXPECT_TRUE(GUI::calls().empty());
    Screen::width = 1280;
    Screen::height = 720;
    // The text stayed queued while nothing was drawn, so turning the screen is enough to show it.
    Frame();
    EXPECT_EQ(Shown(), "boom");
}

TEST_F(DiagnosticsTest, AnErrorDuringTeardownLeavesNoObjectBehind) {
    AssertDialog::AssertMessageBox("before");
    Frame();
    World::Get().Clear();
    AssertDialog::AssertMessageBox("during shutdown");
    // Had the call made its dialog at once, the cleared world would now hold a new root object.
    EXPECT_TRUE(World::Get().roots().empty());
    Frame();  // a later frame shows it again
    EXPECT_EQ(Dialogs(), 1);
}

TEST_F(DiagnosticsTest, ATextFromAWorkerThreadMakesTheDialogOnTheMainThread) {
    std::thread worker([] { AssertDialog::AssertMessageBox("from a worker"); });
    // Joining first means the text is surely queued, so the missing dialog below is not a matter
    // of timing.
    worker.join();
    EXPECT_EQ(Dialogs(), 0);  // scene objects are made on the main thread only
    Frame();
    EXPECT_EQ(Dialogs(), 1);
    Frame();
    EXPECT_EQ(Shown(), "from a worker");
}

TEST_F(DiagnosticsTest, TheLogHandlerOpensTheDialogForErrorsOnly) {
    LOG::RegLogHander(false);
    LOG::SetFlags(false, true);
    Debug::LogWarning("a warning");
    Debug::Log("a message");
    EXPECT_TRUE(AssertDialog::m_txtArray.empty());
    LOG::Error("it broke");
    ASSERT_EQ(AssertDialog::m_txtArray.size(), 1u);
    // rfind with start position 0 can match only at the front, so this is a prefix test. What
    // follows the line break is not compared.
    EXPECT_EQ(AssertDialog::m_txtArray[0].rfind("截图给开发：[exception message]:it broke\r\n", 0),
              0u);

    LOG::SetFlags(false, false);
    LOG::Error("not shown");
    // No frame has run since the first error, so its text is still queued and the count stays at 1
    // instead of dropping to 0.
    EXPECT_EQ(AssertDialog::m_txtArray.size(), 1u);
}

TEST_F(DiagnosticsTest, TheFrameCounterMeasuresOnceASecond) {
    auto* tools = GameObject::Create("tools")->AddComponent<DebugTools>();
    DebugTools::isShowTools = true;
    // 58 frames in 1.02 seconds: 56 frames per second.
    for (int i = 0; i < 57; ++i) Frame(1.0 / 60);
    // 57 frames of 1/60 s make only 0.95 s, so nothing has been measured yet.
    EXPECT_EQ(DebugTools::GetFps(), 0);
    Frame(1.02 - 57.0 / 60);
    // 58 / 1.02 is about 56.86, and the fraction is cut off, not rounded.
    EXPECT_EQ(DebugTools::GetFps(), 56);
    EXPECT_EQ(tools->m_frame, 0);
    // The 0.02 s beyond the full second is dropped, so the cases below start from exactly zero.
    EXPECT_EQ(tools->m_elapseTime, 0);

    struct Case {
        int frames;  // in one second
        Color color;
    };
    for (const Case c : {Case{32, {0, 1, 0, 1}}, Case{16, {1, 0, 0, 1}}}) {
        SCOPED_TRACE(c.frames);
        // 1/32 and 1/16 are exact in binary, so the frame times add up to exactly 1 and the
        // measurement falls on the last frame. A rate such as 30 could miss it by a rounding
        // error.
        for (int i = 0; i < c.frames; ++i) Frame(1.0 / c.frames);
        EXPECT_EQ(DebugTools::GetFps(), c.frames);
        auto labels = Of(Kind::Label);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->text, "FPS: " + std::to_string(c.frames));
        EXPECT_EQ(labels[0]->style.textColor, c.color);
        EXPECT_EQ(labels[0]->style.fontSize, 35);
        EXPECT_EQ(labels[0]->rect.x, 0);
        EXPECT_EQ(labels[0]->rect.y, 0);
    }

    DebugTools::isShowTools = false;
    Frame();
    EXPECT_TRUE(GUI::calls().empty());
}

TEST_F(DiagnosticsTest, TheEasterEggActivatesTheOperatorEntryOnceItAppears) {
    auto* egg = GameObject::Create("egg")->AddComponent<GMEasterEgg>();
    Frame();
    EXPECT_TRUE(egg->gameObject()->survivesSceneChange());
    // The path it looks for does not exist yet, and a frame without it has to pass quietly.
    EXPECT_FALSE(egg->GM);

    GameObject* canvas = GameObject::Create("Canvas");
    GameObject* hall = GameObject::Create("HallPanel");
    hall->SetParent(canvas);
    GameObject* panel = GameObject::Create("Panel");
    panel->SetParent(hall);
    GameObject* gm = GameObject::Create("GM");
    gm->SetParent(panel);
    // The object is inactive when the next frame looks for it, so a lookup that skips inactive
    // objects would not find it.
    gm->SetActive(false);
    Frame();
    EXPECT_TRUE(gm->activeSelf());
    EXPECT_EQ(egg->GM.get(), gm);

    gm->SetActive(false);  // found once: left alone after that
    Frame();
    EXPECT_FALSE(gm->activeSelf());
}

}  // namespace
}  // namespace reef::test
