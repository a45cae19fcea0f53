/*
 * Posts events through InputDriver, steps the loop with Frame() and checks what Input then
 * reports, because a posted event takes effect when the next frame begins. Pause and focus changes
 * travel the same way and end in component callbacks, which AppEvents writes to g_events with the
 * frame number so that their timing can be compared. The replay tests feed the same state from a
 * JSON file of events tied to frame numbers, and also check that bad files are refused with a
 * useful message. The driver's state is shared by the whole process, so the fixture resets it
 * before and after its tests.
 */
#include "engine/input/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input_replay.h"
#include "tests/support/engine_test.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Global because the component is created through AddComponent and holds no link to the test that
// reads the result. SetUp clears it, so entries do not carry over.
std::vector<std::string> g_events;

struct AppEvents : Component {
    std::string TypeName() const override { return "AppEvents"; }
    // An entry holds the callback, the frame and the new state: a pause delivered in frame 2 reads
    // "pause 2 1".
    void OnApplicationPause(bool p) override {
        g_events.push_back("pause " + std::to_string(Time::frameCount()) + " " + (p ? "1" : "0"));
    }
    void OnApplicationFocus(bool f) override {
        g_events.push_back("focus " + std::to_string(Time::frameCount()) + " " + (f ? "1" : "0"));
    }
};

class InputTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        InputDriver::Reset();
        g_events.clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        InputDriver::Reset();
        // A test may end on a pause, as the replay test does. Clearing the flag here keeps it from
        // reaching the next test.
        Loop::SetPaused(false);
    }
    // One call is one frame. The expected frame numbers count these calls from 1, so an extra call
    // in a test shifts every number after it.
    static void Frame() { Loop::Step(1.0 / 30); }

    // The three answers for one key in one frame, in the order held, down, up. {true, false,
    // false} is a key that was pressed in an earlier frame and is still down.
    struct KeyState {
        bool held, down, up;
        friend bool operator==(const KeyState&, const KeyState&) = default;
    };
    static KeyState Key(KeyCode k) {
        return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)};
    }
};

TEST_F(InputTest, HeldKeyReadsHeldEveryFrameAndDownOnce) {
    InputDriver::KeyDown(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));  // lands at the start of the next frame
    std::vector<KeyState> frames;
    for (int i = 0; i < 3; ++i) {
        Frame();
        frames.push_back(Key(KeyCode::Escape));
    }
    InputDriver::KeyUp(KeyCode::Escape);
    Frame();
    frames.push_back(Key(KeyCode::Escape));
    Frame();
    frames.push_back(Key(KeyCode::Escape));
    // One row per frame: the press, two frames of holding, the release, then rest. In the release
    // frame the key already reads as not held while its up flag is set.
    EXPECT_EQ(frames, (std::vector<KeyState>{{true, true, false},
                                             {true, false, false},
                                             {true, false, false},
                                             {false, false, true},
                                             {false, false, false}}));
    EXPECT_FALSE(Input::anyKey());
}

// If both events landed in one frame, the key would be up again before anyone could see it held.
// The release is therefore kept for the next frame, and later events queue behind it so that their
// order is preserved.
TEST_F(InputTest, ReleaseInTheFrameOfThePressWaitsAFrame) {
    InputDriver::KeyDown(KeyCode::A);
    InputDriver::KeyUp(KeyCode::A);
    InputDriver::TypeText("x");  // posted after the held-back release: waits with it
    Frame();
    EXPECT_EQ(Key(KeyCode::A), (KeyState{true, true, false}));
    EXPECT_EQ(Input::inputString(), "");
    Frame();
    EXPECT_EQ(Key(KeyCode::A), (KeyState{false, false, true}));
    EXPECT_EQ(Input::inputString(), "x");
    // The typed text belongs to a single frame; with nothing new posted it is empty again.
    Frame();
    EXPECT_EQ(Input::inputString(), "");
}

// The two key presses add their own control characters, in posting order: "ab", then \b, then \n.
TEST_F(InputTest, TypedTextCarriesBackspaceAndReturn) {
    InputDriver::TypeText("ab");
    InputDriver::KeyDown(KeyCode::Backspace);
    InputDriver::KeyDown(KeyCode::Return);
    Frame();
    EXPECT_EQ(Input::inputString(), "ab\b\n");
}

TEST_F(InputTest, TouchPhasesDeltasAndTheMouse) {
    InputDriver::PointerDown(7, {100, 200});
    Frame();
    // Fatal on a mismatch, because GetTouch(0) throws when there is no touch.
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 7);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    // The finger also acts as the left mouse button and moves the mouse position, whose z stays 0.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), (Vector3{100, 200, 0}));

    // Two moves within one frame merge into one. The delta runs from the position at the previous
    // frame, (100, 200), to the last one, (130, 190), which gives (30, -10) and not the (20, -5)
    // of the second move alone.
    InputDriver::PointerMove(7, {110, 195});
    InputDriver::PointerMove(7, {130, 190});
    Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.deltaPosition, (Vector2{30, -10}));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    // No event is posted for this frame, so the finger stays listed with no movement.
    Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Stationary);
    EXPECT_EQ(t.deltaPosition, (Vector2{0, 0}));

    InputDriver::PointerUp(7, {130, 190});
    Frame();
    // A lifted finger is still listed for one frame so that its Ended phase can be read. In the
    // following frame the list is empty and index 0 is out of range.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), Error);
}

TEST_F(InputTest, MultiTouchOffReportsOnlyTheFirstTouch) {
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        // The second pass must start without fingers or events from the first.
        InputDriver::Reset();
        Input::setMultiTouchEnabled(multi);
        InputDriver::PointerDown(0, {10, 10});
        InputDriver::PointerDown(1, {50, 50});
        Frame();
        EXPECT_EQ(Input::touchCount(), multi ? 2 : 1);
        EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
        // The ignored second finger stays ignored after the first lifts.
        InputDriver::PointerUp(0, {10, 10});
        // Two frames are needed: the lifted finger is still counted as Ended in the first and is
        // gone in the second. With multi-touch on, the count then falls from 2 to 1.
        Frame();
        Frame();
        EXPECT_EQ(Input::touchCount(), multi ? 1 : 0);
        InputDriver::PointerUp(1, {50, 50});
        Frame();
        Frame();
        EXPECT_EQ(Input::touchCount(), 0);
    }
}

TEST_F(InputTest, PauseAndFocusReachComponentsAtTheNextFrame) {
    GameObject::Create("app")->AddComponent<AppEvents>();
    Frame();  // frame 1: the component starts
    InputDriver::SetPaused(true);
    InputDriver::SetFocused(false);
    EXPECT_TRUE(g_events.empty());
    Frame();
    InputDriver::SetPaused(false);
    Frame();
    // Events posted together arrive in posting order. Frames still run while paused, which is how
    // the resume gets delivered in frame 3; focus did not change again, so it has no second entry.
    EXPECT_EQ(g_events, (std::vector<std::string>{"pause 2 1", "focus 2 0", "pause 3 0"}));
    EXPECT_FALSE(Loop::paused());
}

TEST_F(InputTest, ReplayFeedsEventsAtTheirFrames) {
    test::TempDir dir;
    // The entries are out of frame order on purpose: the one for frame 4 comes first. Loading must
    // accept this, and also a field it does not know, such as "comment".
    auto file = dir.Write("input.json", R"([
        {"frame": 4, "type": "pause", "paused": true},
        {"frame": 2, "type": "key", "key": "Escape", "down": true},
        {"frame": 3, "type": "pointerDown", "id": 2, "x": 100, "y": 200},
        {"frame": 3, "type": "key", "key": "Escape", "down": false},
        {"frame": 3, "type": "text", "text": "hi", "comment": "ignored"}
    ])");
    GameObject::Create("app")->AddComponent<AppEvents>();
    InputReplay replay = InputReplay::Load(file.string());
    // The highest frame number counts, not that of the last entry, which is 3.
    EXPECT_EQ(replay.lastFrame(), 4);
    replay.Start();

    struct Seen {
        bool escDown, escUp;
        int touches;
        std::string typed;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 4; ++i) {
        Frame();
        seen.push_back({Input::GetKeyDown(KeyCode::Escape), Input::GetKeyUp(KeyCode::Escape),
                        Input::touchCount(), Input::inputString()});
    }
    // Rows are frames 1 to 4. The file never lifts the pointer, so the touch from frame 3 is still
    // counted in frame 4.
    EXPECT_EQ(seen, (std::vector<Seen>{{false, false, 0, ""},
                                       {true, false, 0, ""},
                                       {false, true, 1, "hi"},
                                       {false, false, 1, ""}}));
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{100, 200}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"pause 4 1"}));
    // Frame 4 was the last one with events, so the replay has ended by itself.
    EXPECT_FALSE(InputReplay::running());
}

TEST_F(InputTest, MalformedReplayNamesTheFileAndEntry) {
    test::TempDir dir;
    struct Case {
        const char* text;
        const char* what;
    };
    // Each text has one defect, paired with a fragment of the message it must cause. Entries are
    // numbered from 0, so the stray 3 after a valid first event is reported as entry 1.
    const Case cases[] = {
        {"{\"frame\": 1}", "a JSON array of events is expected"},
        {"[{\"frame\": 1, \"type\": \"key\"", "not valid JSON"},
        {"[{\"frame\": 1, \"type\": \"pause\", \"paused\": true}, 3]", "entry 1: an object"},
        {"[{\"type\": \"pause\", \"paused\": true}]", "entry 0: missing \"frame\""},
        {"[{\"frame\": -1, \"type\": \"pause\", \"paused\": true}]",
         "entry 0: \"frame\" must be >= 0"},
        {"[{\"frame\": 1.5, \"type\": \"pause\", \"paused\": true}]",
         "entry 0: \"frame\" must be a whole"},
        {"[{\"frame\": 1, \"type\": \"jump\"}]", "entry 0: unknown type 'jump'"},
        {"[{\"frame\": 1, \"type\": \"key\", \"key\": \"Esc\", \"down\": true}]",
         "entry 0: unknown key 'Esc'"},
        {"[{\"frame\": 1, \"type\": \"pointerUp\", \"x\": \"1\", \"y\": 2}]",
         "entry 0: \"x\" must be a number"},
        {"[{\"frame\": 1, \"type\": \"focus\", \"focused\": 1}]",
         "entry 0: \"focused\" must be true or false"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto file = dir.Write("bad.json", c.text).string();
        try {
            InputReplay::Load(file);
            // Reached only if Load returns. It records the failure without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), AllOf(HasSubstr("input file '" + file + "'"), HasSubstr(c.what)));
        }
    }
    EXPECT_THROW(InputReplay::Load((dir / "missing.json").string()), Error);
}

TEST_F(InputTest, HostileReplayFilesAreRefusedWithoutHangingOrCrashing) {
    test::TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A parser that recurses once per bracket without a limit could run out of stack on 100000
    // levels.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // A string of 1 MiB stands where a number belongs. The error quotes the bad value, so this
    // shows whether the quote is cut short.
    const std::string longValue =
        "[{\"frame\": \"" + std::string(1 << 20, 'x') + "\", \"type\": \"pause\"}]";
    const std::pair<std::string, const char*> cases[] = {
        {fifo, "not a regular file"},         // would wait for a writer for good
        {"/dev/zero", "not a regular file"},  // would read until memory runs out
        {dir.Write("deep.json", deep).string(), "nested deeper than"},
        {dir.Write("long.json", longValue).string(), "\"frame\" must be a whole number, got \"xxx"},
    };
    for (const auto& [file, what] : cases) {
        try {
            InputReplay::Load(file);
            ADD_FAILURE() << file << ": no error";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(what)) << file;
            // Holds for each case, but matters most for the long value: the message may show its
            // start, not the whole megabyte.
            EXPECT_LT(std::string(e.what()).size(), 400u) << file;
        }
    }
}

TEST(KeyCodeNames, RoundTrip) {
    for (KeyCode k : {KeyCode::Escape, KeyCode::Return, KeyCode::A, KeyCode::Z, KeyCode::Alpha0,
                      KeyCode::Alpha9, KeyCode::Mouse0, KeyCode::Space, KeyCode::Backspace})
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(k)), k) << KeyCodeName(k);
    EXPECT_EQ(int(KeyCode::Escape), 27);
    // Lookup is case-sensitive, and an unknown name gives nullopt instead of an error.
    EXPECT_EQ(KeyCodeFromName("a"), std::nullopt);
}

}  // namespace
}  // namespace reef
