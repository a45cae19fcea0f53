/*
 * Drives an Animator over a small three-state controller and checks which state it is in, how far
 * the clip has run and which events were heard. The fixture parses the controller from JSON, puts
 * the animator on an object beside an event-logging component and binds it, so a test starts in
 * the default state. Most tests then move time by hand with Animator::Step; one goes through
 * Loop::Step to cover the frame path. The remaining tests feed JSON to the parser or the template
 * code and check what is accepted or refused.
 */
#include "engine/animation/animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_registry.h"
#include "engine/assets/templates.h"
#include "engine/core/component_registry.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"

namespace reef {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Hears the clip events of its object as "function(parameter)".
struct EventLog : Component, AnimationEventReceiver {
    std::string TypeName() const override { return "EventLog"; }
    std::vector<std::string> heard;
    void OnAnimationEvent(const AnimationEvent& e) override {
        heard.push_back(e.functionName + "(" + e.stringParameter + ")");
    }
};

// The three states differ in how they end. Idle loops and has its event mid-clip, Attack has its
// event exactly at its length and then goes on to Idle, and Die neither loops nor names a next
// state. Changing a length, speed or event time here shifts the sums in the tests below.
const char* kFish = R"({"defaultState": "Idle", "states": [
    {"name": "Idle", "length": 1, "loop": true,
     "events": [{"time": 0.5, "functionName": "Half", "stringParameter": "Idle"}]},
    {"name": "Attack", "clip": "fish_attack", "length": 2, "speed": 2, "next": "Idle",
     "events": [{"time": 2, "functionName": "OnAnimationEnd", "stringParameter": "Attack"}]},
    {"name": "Die", "length": 1.5}]})";

class AnimatorTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        controller = AnimatorController::FromJson("fish", json::parse(kFish), &error);
        // A fatal failure in SetUp keeps the test body from running, so a typo in the JSON above
        // shows up as the parser's message and not as a null controller later.
        ASSERT_TRUE(controller) << error;
        go = GameObject::Create("fish");
        log = go->AddComponent<EventLog>();
        animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        // Enters the default state at once. The first test reads the state before any Step and
        // expects Idle.
        animator->Rebind();
    }
    void TearDown() override { EngineTest::TearDown(); }

    std::shared_ptr<AnimatorController> controller;
    GameObject* go = nullptr;
    EventLog* log = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, PlaysStatesByNameAndReportsThemWithTheLayerPrefix) {
    auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_TRUE(info.IsName("Base Layer.Idle"));
    EXPECT_FALSE(info.IsName("Base Layer.Attack"));
    // A layer that does not exist yields an info that does not match the name, not a failure.
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(1).IsName("Idle")) << "one layer only";

    animator->Play("Base Layer.Attack", 0);
    animator->Step(0.25f);  // state speed 2: half a second of the clip
    info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Attack"));
    // 0.25 s at state speed 2 is 0.5 s of clip, and 0.5 of a length of 2 is 0.25.
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_EQ(info.length, 2);
    auto clips = animator->GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].clip->name, "fish_attack");

    animator->Play("Attack");  // already playing: goes on
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    // With an explicit start time the same state does jump, here to half of its clip, unlike the
    // call above that gave no time.
    animator->Play("Attack", 0, 0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    // An unknown state name and a layer out of range are both ignored: Attack goes on playing.
    animator->Play("Nope");
    animator->Play("Idle", 2);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    // The hash is taken from the full path with the layer prefix, and must find the same state as
    // the name would.
    animator->Play(Animator::StringToHash("Base Layer.Die"), 0, 0);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Die"));
}

TEST_F(AnimatorTest, EventsFireOncePerPassAndAClipThatEndsGoesToItsNextState) {
    animator->Step(0.4f);
    EXPECT_TRUE(log->heard.empty());
    // Clip time goes from 0.4 to 0.6 and passes the event at 0.5. The next step runs to 1.6, wraps
    // at 1 and passes 0.5 again at 1.5, so two events are heard in all.
    animator->Step(0.2f);
    animator->Step(1.0f);  // the looping clip's next pass
    EXPECT_THAT(log->heard, ElementsAre("Half(Idle)", "Half(Idle)"));

    log->heard.clear();
    animator->Play("Attack");
    animator->speed = 0.5f;  // 2 * 0.5: clip time runs at real time
    animator->Step(1.5f);
    EXPECT_TRUE(log->heard.empty());
    // Clip time reaches exactly 2, the event's own time and the clip's end. The event must fire
    // before the state changes to Idle, otherwise an event placed at the end would be lost.
    animator->Step(0.5f);
    EXPECT_THAT(log->heard, ElementsAre("OnAnimationEnd(Attack)"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    animator->Play("Die");
    // The step overshoots the 1.5 s clip by far; the normalized time is held at 1 and does not
    // grow past it.
    animator->Step(5);
    auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Die")) << "no next state: it holds its end";
    EXPECT_FLOAT_EQ(info.normalizedTime, 1);
}

TEST_F(AnimatorTest, TheFrameAdvancesOnlyAnEnabledAnimatorAndScriptsHearEvents) {
    std::vector<std::string> heard;
    const int id = animator->AddEventListener(
        [&](const AnimationEvent& e) { heard.push_back(e.functionName); });
    // Two frames of 0.3 s bring Idle to 0.6, past its event at 0.5.
    Loop::Step(0.3);
    Loop::Step(0.3);
    EXPECT_THAT(heard, ElementsAre("Half"));
    animator->set_enabled(false);
    // Had the disabled animator advanced by this second, it would have passed the event again at
    // 1.5 and both logs would show it.
    Loop::Step(1);
    EXPECT_THAT(heard, ElementsAre("Half"));
    animator->RemoveEventListener(id);
    animator->set_enabled(true);
    // Time resumes from 0.6 and passes 1.5. The component hears this second event while the
    // removed listener does not, which shows that removal touches just that listener.
    Loop::Step(1);
    EXPECT_THAT(heard, ElementsAre("Half"));
    EXPECT_THAT(log->heard, ElementsAre("Half(Idle)", "Half(Idle)"));
}

// Both states have length 0, so each is over as soon as it is entered. Following next states until
// one lasts would never return; a step therefore makes one such move and stops.
TEST_F(AnimatorTest, ACycleOfStillPosesMovesOneStateAStep) {
    std::string error;
    auto cycle = AnimatorController::FromJson(
        "cycle", json::parse(R"({"states": [{"name": "A", "length": 0, "next": "B"},
                                   {"name": "B", "length": 0, "next": "A"}]})"),
        &error);
    ASSERT_TRUE(cycle) << error;
    animator->runtimeAnimatorController = cycle;
    animator->Step(1);  // a new controller starts at its default state, A, which ends at once
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
    animator->Step(1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("A"));
    // A clip of length 0 has no fraction to divide out; it reports 1, meaning finished.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
}

TEST_F(AnimatorTest, MalformedControllersAreRefusedWithTheReason) {
    // Pairs of a broken document and a piece of the message it must produce. The piece names the
    // faulty key or rule, so a document refused for some other reason fails the test. An event at
    // time 2 in a clip of length 1 is out of range, while the fixture's event at exactly its
    // clip's length is accepted.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "JSON object"},
        {R"({"states": []})", "non-empty"},
        {R"({"states": [{"length": 1}]})", "\"name\""},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "twice"},
        {R"({"states": [{"name": "A", "length": -1}]})", "\"length\""},
        {R"({"states": [{"name": "A", "length": "1"}]})", "\"length\""},
        {R"({"states": [{"name": "A", "next": "B"}]})", "names no state"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "\"defaultState\""},
        {R"({"states": [{"name": "A", "length": 1,
             "events": [{"time": 2, "functionName": "F"}]}]})",
         "outside the clip"},
        {R"({"states": [{"name": "A", "events": [{"time": 0}]}]})", "malformed event"},
    };
    for (auto [text, reason] : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson("c", json::parse(text), &error)) << text;
        EXPECT_THAT(error, HasSubstr(reason)) << text;
    }
}

TEST_F(AnimatorTest, LargeControllersParseInLinearTime) {
    // 100,000 states (each naming the next, some by full path) and a duplicate at the very end:
    // a lookup per state that walks the list takes minutes here.
    constexpr int kStates = 100000;
    json doc = {{"states", json::array()}};
    for (int i = 0; i < kStates; ++i) {
        json st = {{"name", "S" + std::to_string(i)}};
        // Odd states name their successor by full path and even ones by bare name, so both
        // spellings must resolve: state 1 says "Base Layer.S2" and state 2 says "S3". The last
        // state has no successor, as its name would not exist.
        if (i + 1 < kStates) st["next"] = (i % 2 ? "Base Layer.S" : "S") + std::to_string(i + 1);
        doc["states"].push_back(std::move(st));
    }
    std::string error;
    auto ctl = AnimatorController::FromJson("big", doc, &error);
    ASSERT_TRUE(ctl) << error;
    EXPECT_EQ(ctl->FindState("S99999"), kStates - 1);
    EXPECT_EQ(ctl->states()[1].next, 2);
    EXPECT_EQ(ctl->states()[2].next, 3);
    doc["states"].push_back({{"name", "S5"}});
    EXPECT_FALSE(AnimatorController::FromJson("big", doc, &error));
    EXPECT_THAT(error, HasSubstr("'S5' is listed twice"));
}

TEST_F(AnimatorTest, TemplatesGiveTheControllerInlineOrByName) {
    // Comes before the first Instantiate, since the template refers to the component by its type
    // name, "Animator".
    RegisterAnimationComponents();
    json t = {
        {"name", "f"},
        {"components",
         {{{"type", "Animator"}, {"fields", {{"speed", 2}, {"controller", json::parse(kFish)}}}}}}};
    auto* a = Templates::Instantiate(t)->GetComponent<Animator>();
    ASSERT_TRUE(a->runtimeAnimatorController);
    EXPECT_EQ(a->speed, 2);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "started when awoken";
    auto* copy = Templates::Copy(a->gameObject())->GetComponent<Animator>();
    // The copy points to the same controller object; it is shared between animators, not cloned.
    EXPECT_EQ(copy->runtimeAnimatorController, a->runtimeAnimatorController);

    // A string is taken as the name of a controller and an object as an inline one. Both an
    // unknown name and an inline controller that does not parse make Instantiate throw.
    t["components"][0]["fields"]["controller"] = "Animators/Missing";
    EXPECT_THROW(Templates::Instantiate(t), Error);
    t["components"][0]["fields"]["controller"] = {{"states", 1}};
    EXPECT_THROW(Templates::Instantiate(t), Error);
}

}  // namespace
}  // namespace reef

namespace reef {
namespace {

// Replacing the controller from inside an event drops the animator's reference, and the reset
// drops the fixture's. The running step must hold its own reference until it is done, or it would
// go on reading freed states.
TEST_F(AnimatorTest, AnEventMayReplaceTheControllerMidStep) {
    std::string error;
    auto other = AnimatorController::FromJson(
        "other", json::parse(R"({"states": [{"name": "Swim", "loop": true}]})"), &error);
    ASSERT_TRUE(other) << error;
    animator->AddEventListener([&](const AnimationEvent&) {
        animator->runtimeAnimatorController = other;
        controller.reset();  // the old controller's last owner outside the step
    });
    // Passes the event at 0.5, which triggers the swap. The rest of this step must not put Idle
    // back, and the new controller's default state is playing after the next step.
    animator->Step(0.6f);
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator->Step(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Swim"));
}

}  // namespace
}  // namespace reef
