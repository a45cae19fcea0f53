/*
 * Checks a mesh fish whose animation is expressed as values in the renderer's property block:
 * start time, pause time, clip window, speed, alpha and colour. The fixture wakes the controller
 * on the root, which links the settings there to the animator on the child. Tests play clips
 * directly or through the controller, step the clock and read the block back with Get and GetV.
 * Delayed switches, clip ends and fades move on as Frames runs. Start-up reports and templates are
 * tested on separate objects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/assets/templates.h"
#include "engine/core/component_registry.h"
#include "engine/render/render_registry.h"
#include "fish/fish_controller.h"
#include "fish/fish_registry.h"
#include "fish/gpu_animation.h"
#include "tests/fish/fish_test_support.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using test::Clip;
using ::testing::HasSubstr;

// Comparisons such as x <= 0 are false for NaN, so it slips past simple range checks; the tests
// pass it as a speed, a duration and a clip length.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A mesh fish with clips Idle (looping), Die (2 s, goes to Idle), attack1 and attack2, on a
// root with the controller and play settings.
class GpuMapAnimatorTest : public test::FishScene {
protected:
    void SetUp() override {
        FishScene::SetUp();
        root = GameObject::Create("fish");
        auto* props = root->AddComponent<FishPropertyData>();
        props->properties = {{"Idle", true, true, 1, 1, nullptr},
                             {"Die", false, false, 1.5f, 2, nullptr},
                             {"attack", true, false, 1, 0.8f, nullptr}};
        auto* mesh = GameObject::Create("mesh");
        mesh->SetParent(root);
        renderer = mesh->AddComponent<MeshRenderer>();
        anim = mesh->AddComponent<GpuMapAnimator>();
        // The null entry makes each search by name step over a gap. No clip is called exactly
        // "attack", though the settings have that name, so it has to be found by a looser match.
        anim->animations = {Clip("Idle", 1, true, 0, 0.25f), nullptr, Clip("Die", 2, false, 0.25f),
                            Clip("attack1", 1, false, 0.5f), Clip("attack2", 1, false, 0.75f)};
        anim->animController = std::make_shared<GpuMapAnimatorController>();
        anim->animController->transitions = {{"Die", "Idle"}};
        controller = root->AddComponent<FishController>();
        controller->Awake();  // finds the animator below and initialises it
    }
    float Get(const char* name) const { return renderer->propertyBlock().GetFloat(name); }
    Vector4 GetV(const char* name) const { return renderer->propertyBlock().GetVector(name); }
    std::string Current() const {
        return anim->currentAnimation ? anim->currentAnimation->animName : "";
    }

    GameObject* root = nullptr;
    MeshRenderer* renderer = nullptr;
    GpuMapAnimator* anim = nullptr;
    FishController* controller = nullptr;
    test::LogRecorder log;
};

TEST_F(GpuMapAnimatorTest, PlayWritesTheClipAndKeepsAnEarlierSpeed) {
    // Starting at 1.5 and not at 0 shows that _AnimTime records the scene time at which the clip
    // began.
    Frames(3, 0.5);  // scene time 1.5
    anim->Play("Die", 0);
    EXPECT_EQ(Get("_AnimTime"), 1.5f);
    EXPECT_EQ(Get("_PauseTime"), -1);
    // The vector holds the clip's start and width in the map, its length in seconds, and 1 for
    // looping or 0 for not.
    EXPECT_EQ(GetV("_PlayVector"), Vector4(0.25f, 0.25f, 2, 0));
    EXPECT_EQ(Get("_AnimSpeed"), 1) << "a fresh block";
    EXPECT_FALSE(anim->pause);

    anim->SetAnimSpeed(0.5f);
    // Zero, negative and NaN speeds are ignored, so the 0.5 set before them stays.
    for (float bad : {0.0f, -1.0f, kNaN}) anim->SetAnimSpeed(bad);
    EXPECT_EQ(Get("_AnimSpeed"), 0.5f);
    anim->Play();
    EXPECT_EQ(Get("_AnimSpeed"), 0.5f);

    // A fish whose renderer already holds a speed when the animator is made keeps it.
    auto* other = GameObject::Create("other");
    auto* r = other->AddComponent<MeshRenderer>();
    MaterialPropertyBlock held;
    held.SetFloat("_AnimSpeed", 0.5f);
    r->SetPropertyBlock(held);
    auto* g = other->AddComponent<GpuMapAnimator>();
    g->currentAnimation = Clip("Idle", 1, true);
    g->Play();
    EXPECT_EQ(r->propertyBlock().GetFloat("_AnimSpeed"), 0.5f);
    EXPECT_EQ(r->propertyBlock().GetFloat("_PauseTime"), -1);

    // Alpha below 0.01 becomes 0, while 0.01 itself is kept.
    const std::pair<float, float> alphas[] = {{0.009f, 0}, {0.01f, 0.01f}, {1, 1}};
    for (auto [in, out] : alphas) {
        anim->SetAlpha(in);
        EXPECT_EQ(Get("_AlphaCtrl"), out) << in;
    }
}

TEST_F(GpuMapAnimatorTest, PauseHoldsTheClipAtTheElapsedTime) {
    anim->Play("Idle", 0);
    // Idle is 1 s long, yet the pause time is the full 3.25 s since the start and not the 0.25 s
    // into the current round.
    Frames(13, 0.25);  // 3.25 s
    anim->Pause(true);
    EXPECT_FLOAT_EQ(Get("_PauseTime"), 3.25f);
    anim->Pause(false);
    EXPECT_EQ(Get("_PauseTime"), -1);
    EXPECT_EQ(Get("_AnimTime"), 0) << "resuming keeps the start";
    // A pause time of 0 holds the clip at its beginning, whereas -1 means that it is running.
    anim->Stop();
    EXPECT_EQ(Get("_PauseTime"), 0);
}

TEST_F(GpuMapAnimatorTest, ClipSwitchingRules) {
    anim->Play("Idle", 0);
    // One second passes, so a restart would change _AnimTime from 0 to 1.
    Frames(2, 0.5);
    anim->Play("Idle", 0);
    EXPECT_EQ(Get("_AnimTime"), 0) << "the current clip is not restarted";

    // The second argument is a delay: Die waits in nextAnim while Idle goes on.
    anim->Play("Die", 0.5f);
    EXPECT_EQ(Current(), "Idle");
    EXPECT_EQ(anim->nextAnim, "Die");
    anim->Play("Die", 0.5f);  // asked again while pending: at once
    EXPECT_EQ(Current(), "Die");

    anim->Play("attack1", 0.5f);
    Frames(1, 0.25);
    EXPECT_EQ(Current(), "Die");
    Frames(1, 0.25);
    EXPECT_EQ(Current(), "attack1");

    anim->Play("Idle", 0);
    anim->Play("attack", 0);
    EXPECT_EQ(Current(), "attack2") << "the last clip named like attack";
    anim->Play("nothing", 0);
    EXPECT_EQ(Current(), "attack2");
}

TEST_F(GpuMapAnimatorTest, AClipThatEndsMovesOnThroughItsTransition) {
    // The length and the speed both come from the settings on the root. The clip still ends after
    // 2 s of clock time: at speed 1.5 a scaled end would fall at about 1.33 s, but Die is still
    // current at 1.5 s.
    EXPECT_EQ(controller->Play("Die"), 2);
    EXPECT_FALSE(controller->enableCollider);
    EXPECT_EQ(Get("_AnimSpeed"), 1.5f);
    Frames(3, 0.5);
    EXPECT_EQ(Current(), "Die");
    Frames(1, 0.5);
    EXPECT_EQ(Current(), "Idle");

    EXPECT_EQ(controller->Play("Idle"), 1);
    EXPECT_EQ(anim->fadeTime, 0) << "a looping clip schedules nothing";
    EXPECT_TRUE(controller->IsPlaying("Idle"));
    // An unknown name gives -1 and leaves the collider on, as Idle had set it.
    EXPECT_EQ(controller->Play("Swim"), -1);
    EXPECT_TRUE(controller->enableCollider);
}

TEST_F(GpuMapAnimatorTest, ColourFades) {
    // With no duration the target colour applies at once, without waiting for a frame.
    anim->FadeToColor({1, 0, 0, 1}, Color::clear(), 0);
    EXPECT_EQ(GetV("_OffsetColor"), Vector4(0, 0, 0, 0));
    anim->FadeToColor({1, 0, 0, 1}, {0, 0, 1, 1}, 1);
    EXPECT_EQ(GetV("_OffsetColor"), Vector4(1, 0, 0, 1));
    // A quarter of the fade takes red from 1 to 0.75 and blue from 0 to 0.25.
    Frames(1, 0.25);
    EXPECT_EQ(GetV("_OffsetColor"), Vector4(0.75f, 0, 0.25f, 1));
    Frames(3, 0.25);
    EXPECT_EQ(GetV("_OffsetColor"), Vector4(0, 0, 1, 1));
    anim->FadeToColor({1, 0, 0, 1}, {0, 1, 0, 1}, kNaN);
    EXPECT_EQ(GetV("_OffsetColor"), Vector4(0, 1, 0, 1)) << "no NaN reaches the material";
}

TEST_F(GpuMapAnimatorTest, BadClipsAndCyclesAreLoggedAndTheFishHoldsStill) {
    const float lens[] = {0, -1, kNaN};
    // Holds on to each bad clip after it leaves the list, so that a later one cannot be allocated
    // at the same address.
    std::vector<std::shared_ptr<AnimationMapData>> kept;
    for (float len : lens) {
        auto bad = kept.emplace_back(Clip("broken", len));
        anim->animations.push_back(bad);
        anim->Play("broken", 0);
        EXPECT_EQ(Current(), "broken");
        EXPECT_TRUE(anim->pause);
        EXPECT_EQ(Get("_PauseTime"), 0) << len;
        // A bad clip still becomes current, but with a window of zero width and a length of 1, so
        // neither a zero nor a NaN length is written.
        const Vector4 v = GetV("_PlayVector");
        EXPECT_TRUE(std::isfinite(v.x) && v.y == 0 && v.z == 1) << len;
        anim->animations.pop_back();
        // Going back to a good clip lets the next "broken" count as a switch, since the current
        // clip is not restarted.
        anim->Play("Idle", 0);
    }
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], HasSubstr("'fish/mesh'"));
    EXPECT_THAT(errors[0], HasSubstr("'broken'"));

    // A cycle is reported once when the animator starts, and not followed.
    auto* go = GameObject::Create("loop");
    go->SetActive(false);
    go->AddComponent<MeshRenderer>();
    auto* looped = go->AddComponent<GpuMapAnimator>();
    looped->animations = {Clip("A", 1), Clip("B", 1)};
    looped->animController = std::make_shared<GpuMapAnimatorController>();
    looped->animController->transitions = {{"A", "B"}, {"B", "A"}};
    PropertyData a, b;
    a.name = "A";
    b.name = "B";
    // This object has no controller or property data to supply the settings, so they are filled in
    // by hand before activation.
    looped->clips = {{"A", a}, {"B", b}};
    go->SetActive(true);
    errors = log.Errors();
    // The log still holds the three errors from the bad clips, so the cycle adds exactly one.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_THAT(errors[3], HasSubstr("'loop'"));
    EXPECT_THAT(errors[3], HasSubstr("A -> B -> A"));
    // A does not loop and has a transition, but that leads into the cycle, so no follow-up is
    // scheduled.
    looped->Play(nullptr, "A");
    EXPECT_EQ(looped->fadeTime, 0);
}

TEST_F(GpuMapAnimatorTest, NamesThatMatchNoClipAreReported) {
    auto* go = GameObject::Create("stray");
    go->SetActive(false);
    auto* props = go->AddComponent<FishPropertyData>();
    props->properties.push_back({});
    props->properties.back().name = "Swim";
    go->AddComponent<MeshRenderer>();
    auto* g = go->AddComponent<GpuMapAnimator>();
    g->animations = {Clip("Idle", 1, true), Clip("bite_attack", 1)};
    g->animController = std::make_shared<GpuMapAnimatorController>();
    // The first two transitions each give an error, for a missing target and for an empty name.
    // The third passes by the looser match, and the third error comes from the "Swim" setting.
    g->animController->transitions = {{"Idle", "Gone"}, {"", "Idle"}, {"bite_attack", "attack"}};
    go->AddComponent<FishController>();
    go->SetActive(true);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u) << "\"attack\" finds bite_attack";
    EXPECT_THAT(errors[0], HasSubstr("'Idle' -> 'Gone'"));
    EXPECT_THAT(errors[1], HasSubstr("without a clip name"));
    EXPECT_THAT(errors[2], HasSubstr("'Swim'"));
    EXPECT_THAT(errors[2], HasSubstr("'stray'"));
    // Only the name of this setting was filled in, so the length of 1 is the default.
    EXPECT_EQ(go->GetComponent<FishController>()->Play("Swim"), 1) << "the settings still apply";
}

TEST_F(GpuMapAnimatorTest, TemplatesAuthorClipsAndGpuAnimationForwards) {
    // The template names its components by type, so these have to be registered before it is
    // instantiated.
    RegisterRenderComponents();
    RegisterFishComponents();
    // The current animation is given by name and has to resolve to an entry of the list, which
    // mixes an inline clip, a null and a name that cannot be found. Wrap mode 2 is looping, seen
    // as the final 1 in _PlayVector.
    auto tmpl = nlohmann::json::parse(R"({"name": "gpu", "components": [
        {"type": "GpuAnimation"}], "children": [{"name": "mesh", "components": [
        {"type": "MeshRenderer"},
        {"type": "GpuMapAnimator", "fields": {"playAutomatically": true,
          "currentAnimation": "swim",
          "animations": [{"animName": "swim", "animLen": 2, "startUv": 0, "lenUv": 0.5,
                          "wrapMode": 2}, null, "NoSuchClip"],
          "animController": {"transitions": [{"animName": "swim", "toName": "swim"}]}}}]}]})");
    GameObject* go = Templates::Instantiate(tmpl);
    auto* g = go->GetComponent<GpuAnimation>();
    ASSERT_TRUE(g->animator);
    EXPECT_TRUE(g->IsPlaying("swim"));
    EXPECT_TRUE(g->HasClip("swim"));
    EXPECT_EQ(g->GetClipLength("swim"), 2);
    auto* r = go->FindChild("mesh")->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->propertyBlock().GetVector("_PlayVector"), Vector4(0, 0.5f, 2, 1));
    g->animationState->set_speed(2);
    EXPECT_EQ(r->propertyBlock().GetFloat("_AnimSpeed"), 2);
    g->StopPlaying("swim");
    EXPECT_EQ(r->propertyBlock().GetFloat("_PauseTime"), -1) << "a looping clip goes on";
    g->Stop();
    EXPECT_EQ(r->propertyBlock().GetFloat("_PauseTime"), 0);
    EXPECT_THAT(log.Errors().front(), HasSubstr("NoSuchClip"));

    auto* copy = Templates::Copy(go)->FindChild("mesh")->GetComponent<GpuMapAnimator>();
    ASSERT_TRUE(copy->currentAnimation);
    // The copy's current clip must be the very object in its own list, not just one with equal
    // values.
    EXPECT_EQ(copy->currentAnimation, copy->animations[0]);
}

}  // namespace
}  // namespace reef
