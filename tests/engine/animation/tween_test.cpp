/*
 * Runs tweens by calling Tweens::Update with fixed time steps and checks the values they hand to
 * their setters, the order of their callbacks and when they leave the running list. That list is
 * global, so the fixture empties it after a test. Several tests depend on creation order within
 * one update pass, where an earlier tween's handler kills, starts or resets others. Easing curves
 * are checked on their own, without the running list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/ease.h"
#include "engine/animation/tween.h"
#include "engine/animation/tween_path.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TweenTest : public test::EngineTest {
protected:
    void TearDown() override {
        // Setters in these tests capture locals of the test body by reference, so a tween left on
        // the global list would write to dead variables if a later test updated it.
        Tweens::Reset();
        EngineTest::TearDown();
    }
    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) Tweens::Update(dt);
    }
    std::vector<std::string> calls;
    // Makes a callback that appends its label to calls, so one vector shows both how often and in
    // which order callbacks ran. It captures the fixture, which outlives the tweens because of the
    // reset in TearDown.
    auto Rec(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

TEST(EaseTest, EveryEaseRunsFromZeroToOneAndTheNamedOnesBendAsTheyShould) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = Ease(i);
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-6) << EaseName(e);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-6) << EaseName(e);
        EXPECT_NEAR(Evaluate(e, 2), 1, 1e-6) << EaseName(e) << " clamps";
    }
    // Values follow from the curves: OutQuint at 0.5 is 1 - 0.5^5 = 0.96875, and InOutQuad at 0.25
    // is 2 * 0.25^2 = 0.125. Unset gives the same 0.75 as OutQuad.
    struct Case {
        Ease ease;
        float at, want;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},       {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::Unset, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InOutExpo, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.at), c.want, 1e-5) << EaseName(c.ease);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1) << "back overshoots";
}

TEST_F(TweenTest, DelayLoopsAndYoyoThenOneCompletion) {
    std::vector<float> seen;
    // A null target ties the tween to no object, so it runs until it finishes or is killed.
    auto t = Tweens::Start(
        nullptr, 1, [&](float v) { seen.push_back(v); }, Ease::Linear);
    t->SetDelay(0.5f)
        .SetLoops(2, LoopType::Yoyo)
        .OnStepComplete(Rec("step"))
        .OnComplete(Rec("done"));
    Frames(4);  // 0.4 s: still waiting
    EXPECT_TRUE(seen.empty());
    Frames(6);  // 1.0 s: half of the first loop
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 0.5f, 1e-4);
    // At 2.0 s, less the 0.5 s delay, 1.5 s have run: one full loop and half of the way back,
    // hence 0.5 again and one step so far.
    Frames(10);  // 2.0 s: half-way back
    EXPECT_NEAR(seen.back(), 0.5f, 1e-4);
    EXPECT_THAT(calls, ElementsAre("step"));
    // The second loop ends at 2.5 s. Its step is reported before the completion, and the
    // completion comes once for the whole tween, not per loop.
    Frames(10);
    EXPECT_EQ(seen.back(), 0) << "a yoyo of two loops ends where it began";
    EXPECT_THAT(calls, ElementsAre("step", "step", "done"));
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, AKeptTweenStaysFinishedUntilRestarted) {
    float value = -1;
    auto t = Tweens::Float(nullptr, 10, 20, 1, [&](float v) { value = v; });
    // Without auto-kill the tween stays active after its end, which is what allows Restart to put
    // it back on the running list.
    t->SetEase(Ease::Linear).SetAutoKill(false).OnComplete(Rec("done"));
    Frames(12);
    EXPECT_EQ(value, 20);
    EXPECT_TRUE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(Tweens::activeCount(), 0) << "a finished kept tween is off the running list";
    t->Restart();
    // Restart writes the start value at once, without waiting for an update.
    EXPECT_EQ(value, 10);
    Frames(5);
    EXPECT_NEAR(value, 15, 1e-4);
    Frames(6);
    EXPECT_THAT(calls, ElementsAre("done", "done"));
    t->Kill();
    // Kill is final, unlike finishing: Restart has no effect on a killed tween.
    t->Restart();
    EXPECT_EQ(Tweens::activeCount(), 0) << "a killed tween stays killed";
}

TEST_F(TweenTest, ATweenChangedMidFlightGoesOnFromWhereItIs) {
    float inl = -1, boxed = -1;
    // This setter captures just a reference, while the one for b also owns a shared pointer. The
    // two may be stored differently inside the tween, so both are run and must give the same
    // values.
    auto a = Tweens::Float(nullptr, 0, 10, 1, [&](float v) { inl = v; });
    const auto keep = std::make_shared<int>(0);  // not trivially copyable: held by the tween
    auto b = Tweens::Float(nullptr, 0, 10, 1, [&, keep](float v) { boxed = v; });
    for (auto* t : {a.get(), b.get()}) t->SetEase(Ease::Linear);
    Frames(3);
    EXPECT_NEAR(inl, 3, 1e-4);
    EXPECT_NEAR(boxed, 3, 1e-4);
    EXPECT_NEAR(a->Elapsed(), 0.3f, 1e-5);
    a->Pause();
    Frames(2);
    EXPECT_NEAR(a->Elapsed(), 0.3f, 1e-5);
    a->Play();
    Frames(2);
    EXPECT_NEAR(inl, 5, 1e-4);
    // Elapsed time is kept when ease and loops change. The next frame is at 0.6 s, and InQuad
    // gives 10 * 0.6^2 = 3.6; seven frames later 1.3 s have run, 0.3 into the second loop, giving
    // 10 * 0.3^2 = 0.9.
    a->SetEase(Ease::InQuad).SetLoops(2);
    Frames(1);
    EXPECT_NEAR(inl, 3.6f, 1e-4) << "the new ease from the next frame";
    Frames(7);
    EXPECT_NEAR(inl, 0.9f, 1e-3) << "the second loop";
    EXPECT_TRUE(a->IsPlaying());
    // The second tween was never paused: 15 frames make 1.5 s, past its single loop of 1 s.
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(boxed, 10);
}

TEST_F(TweenTest, HandlersMayKillResetAndStartTweensDuringThePass) {
    float late = 0, started = -1;
    std::shared_ptr<Tween> victim, fresh;
    // Hides the fixture's vector of the same name within this test.
    int calls = 0;
    // Must be created before the victim, so that its handler runs first in a pass. The victim is
    // assigned before the first Frames call, and the test on v keeps the handler from reading it
    // early.
    Tweens::Float(nullptr, 0, 1, 1, [&](float v) {
        if (v > 0.5f && victim->IsActive()) victim->Kill();
        if (v > 0.75f && !fresh) {
            fresh = Tweens::Float(nullptr, 5, 6, 1, [&](float x) { started = x; });
            fresh->SetEase(Ease::Linear);
        }
    })->SetEase(Ease::Linear);
    victim = Tweens::Float(nullptr, 0, 1, 1, [&](float v) { late = v; });
    victim->SetEase(Ease::Linear);
    // In the sixth frame v is 0.6, so the victim is killed before its own turn and its last value
    // stays that of frame five, 0.5.
    Frames(6);
    EXPECT_NEAR(late, 0.5f, 1e-4) << "killed in the pass before its own turn";
    EXPECT_FALSE(victim->IsActive());
    // Frame eight brings v to 0.8 and starts the new tween. It first moves in frame nine, to 5 +
    // 0.1, and at that point it and the first tween are the two still running.
    Frames(2);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(started, -1) << "a tween started in the pass runs from the next frame";
    Frames(1);
    EXPECT_NEAR(started, 5.1f, 1e-4);
    EXPECT_EQ(Tweens::activeCount(), 2);
    Tweens::Float(nullptr, 0, 1, 1, [&](float) {
        ++calls;
        // Empties the list while the pass is walking it. The pass must survive this, and the tween
        // that called it must not run again in the two frames left.
        Tweens::Reset();
    });
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, KillByTargetAndADestroyedTargetEndQuietly) {
    test::LogRecorder log;
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    float va = 0, vb = 0;
    auto ta = Tweens::Float(a, 0, 1, 1, [&](float v) { va = v; });
    auto tb = Tweens::Float(b, 0, 1, 1, [&](float v) { vb = v; });
    auto tb2 = Tweens::Float(b, 0, 1, 1, [](float) {});
    ta->OnComplete(Rec("a done"));
    tb->OnComplete(Rec("b done")).OnKill(Rec("b killed"));
    Frames(3);
    // Returns how many tweens were ended. The second call finds none, so tweens already killed are
    // not counted again.
    EXPECT_EQ(Tweens::Kill(b), 2);
    EXPECT_EQ(Tweens::Kill(b), 0);
    GameObject::DestroyImmediate(a);
    const float frozen = va;
    // Two seconds, twice the duration: a tween that was still running would have reached 1 and
    // reported its completion. Killing by target runs OnKill but not OnComplete, and a destroyed
    // target ends its tween without an error in the log.
    Frames(20);
    EXPECT_EQ(va, frozen);
    EXPECT_LT(vb, 1);
    EXPECT_FALSE(ta->IsActive());
    EXPECT_THAT(calls, ElementsAre("b killed"));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(TweenTest, ATargetDestroyedByAHandlerInThePassStopsItsTweenBeforeItsTurn) {
    GameObject* doomed = GameObject::Create("doomed");
    GameObject* kept = GameObject::Create("kept");
    float vd = 0, vk = 0;
    Tweens::Float(nullptr, 0, 1, 1, [&](float v) {
        if (v > 0.5f && doomed) {
            GameObject::DestroyImmediate(doomed);
            // Clearing the pointer stops the handler from destroying the object again, since v
            // stays above 0.5 in later frames.
            doomed = nullptr;
        }
    })->SetEase(Ease::Linear);
    auto td = Tweens::Float(doomed, 0, 1, 1, [&](float v) { vd = v; });
    auto tk = Tweens::Float(kept, 0, 1, 1, [&](float v) { vk = v; });
    for (auto* t : {td.get(), tk.get()}) t->SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(vd, 0.5f, 1e-4);
    // In this frame the first tween destroys the object at 0.6. The pass must check the target
    // just before the turn of its tween, as a check made once at the start would let the value
    // move to 0.6.
    Frames(1);
    EXPECT_NEAR(vd, 0.5f, 1e-4) << "its target went earlier in the same pass";
    EXPECT_FALSE(td->IsActive());
    Frames(5);
    EXPECT_EQ(vk, 1) << "a tween whose target lives goes on";
}

TEST_F(TweenTest, AThrowingHandlerIsLoggedWithItsTargetAndTheOthersGoOn) {
    test::LogRecorder log;
    GameObject* bad = GameObject::Create("Bullet");
    float other = 0;
    // The target is a transform, not the object itself, and the log must still give the object's
    // name.
    auto broken =
        Tweens::Start(bad->transform(), 1, [](float) { throw std::runtime_error("boom"); });
    Tweens::Float(nullptr, 0, 1, 1, [&](float v) { other = v; });
    Frames(20);
    EXPECT_EQ(other, 1);
    EXPECT_FALSE(broken->IsActive());
    // One error over 20 frames: the tween is ended at its first throw and does not log again in
    // the next frame.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_THAT(log.Errors()[0], HasSubstr("\"Bullet\""));
    EXPECT_THAT(log.Errors()[0], HasSubstr("boom"));
}

TEST_F(TweenTest, SequencesPlaceTheirTweensAndCanBeKeptAndReplayed) {
    float x = 0, y = 0;
    auto seq = Tweens::NewSequence();
    seq->Append(Tweens::Float(nullptr, 0, 1, 1, [&](float v) { x = v; }));
    // Join starts at the same time as the tween appended before it, so x fills 0 to 1 s and y 0 to
    // 2 s. The interval then counts from the end of the longer one, which gives 2 + 0.5 = 2.5 s
    // and puts the callback at the very end.
    seq->Join(Tweens::Float(nullptr, 0, 2, 2, [&](float v) { y = v; }));
    seq->AppendInterval(0.5f).AppendCallback(Rec("callback"));
    seq->SetAutoKill(false).OnComplete(Rec("done"));
    EXPECT_NEAR(seq->duration(), 2.5f, 1e-6);
    Frames(4, 0.25f);
    EXPECT_EQ(x, 1);
    // Half-way through its 2 s a linear y would be exactly 1; more than 1 means the ease used when
    // none is set runs ahead of linear here.
    EXPECT_GT(y, 1);
    EXPECT_TRUE(calls.empty());
    Frames(6, 0.25f);
    EXPECT_EQ(y, 2);
    EXPECT_THAT(calls, ElementsAre("callback", "done"));
    EXPECT_TRUE(seq->IsComplete());
    // Rewinding the sequence sets its tweens back to their start values at once and arms the
    // callback again for the second run.
    seq->Restart();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    Frames(10, 0.25f);
    EXPECT_THAT(calls, ElementsAre("callback", "done", "callback", "done"));
}

TEST_F(TweenTest, APathTweenTellsEachWaypointOnceALoopInOrder) {
    GameObject* go = GameObject::Create("Fish");
    // The path begins where the object stands, which counts as waypoint 0, so the two given points
    // are 1 and 2. Its length is 10 + 10 over 2 s: the corner is reached at 1 s, and at 1.25 s y
    // is 2.5.
    auto path = TweenAlongPath(go->transform(), {{10, 0, 0}, {10, 10, 0}}, 2);
    std::vector<int> passed;
    path->SetEase(Ease::Linear).SetLoops(2).OnWaypointChange([&](int i) { passed.push_back(i); });
    Frames(4, 0.25f);  // half the way: the first corner
    EXPECT_EQ(go->transform()->position(), Vector3(10, 0, 0));
    EXPECT_THAT(passed, ElementsAre(0, 1));
    Frames(1, 0.25f);
    EXPECT_NEAR(go->transform()->position().y, 2.5f, 1e-4);
    // Brings the time to 4 s, the end of the second loop. Waypoint 2 of the first loop must be
    // told before 0 of the second, even though both fall at the loop's turn.
    Frames(11, 0.25f);
    EXPECT_EQ(go->transform()->position(), Vector3(10, 10, 0));
    EXPECT_THAT(passed, ElementsAre(0, 1, 2, 0, 1, 2));
}

}  // namespace
}  // namespace reef
