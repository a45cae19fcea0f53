/*
 * Takes a sprite fish through its controller and checks the material, hit boxes, speed and colour
 * that result. The fixture adds the components while the root is inactive and activates it last,
 * so that start-up finds the property data, animator, colliders and controller all in place. Tests
 * then play clips or set colours, step the manual clock where time matters, and read the renderer
 * back. The skinned mesh and shade tests build their own objects beside the fixture's fish.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "fish/fish_animator.h"
#include "fish/fish_controller.h"
#include "tests/fish/fish_test_support.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using nlohmann::json;
using test::Mat;

// Stands in for the physics layer's box collider (matched by type name).
struct FakeBoxCollider : Component {
    std::string TypeName() const override { return "BoxCollider2D"; }
};

// The Hit state lasts 0.5 s and its event sits at 0.5, so the end callback belongs to the very end
// of the clip. A parse error is reported with its text, but the null controller is still returned.
std::shared_ptr<AnimatorController> Controller() {
    std::string error;
    auto c = AnimatorController::FromJson("fish", json::parse(R"({"states": [
        {"name": "Idle", "loop": true},
        {"name": "Hit", "length": 0.5,
         "events": [{"time": 0.5, "functionName": "OnAnimationEnd", "stringParameter": "Hit"}]}]})"),
                                          &error);
    EXPECT_TRUE(c) << error;
    return c;
}

// A sprite fish with two hit boxes (one on a child).
class FishAnimatorTest : public test::FishScene {
protected:
    void SetUp() override {
        FishScene::SetUp();
        root = GameObject::Create("fish");
        root->SetActive(false);
        auto* props = root->AddComponent<FishPropertyData>();
        // For Hit the numbers are speed 2 and length 0.5; they come back as the animator's speed
        // and as the result of Play. The last entry is the material that the clip puts on the
        // sprite.
        props->properties = {{"Idle", true, true, 1, 1, idleMat},
                             {"Hit", false, false, 2, 0.5f, hitMat}};
        sprite = root->AddComponent<SpriteRenderer>();
        root->AddComponent<Animator>()->runtimeAnimatorController = Controller();
        fish = root->AddComponent<FishAnimator>();
        boxes[0] = root->AddComponent<FakeBoxCollider>();
        auto* child = GameObject::Create("box");
        child->SetParent(root);
        // The second box sits on a child, so finding two colliders proves that the controller
        // searches below its own object.
        boxes[1] = child->AddComponent<FakeBoxCollider>();
        controller = root->AddComponent<FishController>();
        root->SetActive(true);
    }

    std::shared_ptr<Material> idleMat = Mat("Idle"), hitMat = Mat("Hit");
    GameObject* root = nullptr;
    SpriteRenderer* sprite = nullptr;
    FishAnimator* fish = nullptr;
    FakeBoxCollider* boxes[2] = {};
    FishController* controller = nullptr;
    test::LogRecorder log;
};

TEST_F(FishAnimatorTest, PlaySwitchesMaterialHitBoxesAndSpeed) {
    ASSERT_EQ(controller->controller.get(), fish);
    ASSERT_EQ(controller->colliders.size(), 2u);
    EXPECT_EQ(fish->img.get(), sprite);
    EXPECT_EQ(controller->Play("Hit"), 0.5f);
    EXPECT_EQ(sprite->sharedMaterial(), hitMat);
    EXPECT_FALSE(boxes[0]->enabled());
    EXPECT_FALSE(boxes[1]->enabled());
    EXPECT_EQ(fish->animator->speed, 2);
    EXPECT_EQ(fish->Current(), "Hit");
    EXPECT_EQ(controller->Play("Nope"), -1);
    EXPECT_FALSE(boxes[0]->enabled()) << "an unknown clip changes nothing";

    // Two steps of 0.25 s cover the 0.5 s that the event waits for, even without the doubled
    // speed.
    Frames(2, 0.25);  // the clip's end event: back to the Idle material
    EXPECT_EQ(sprite->sharedMaterial(), idleMat);
    EXPECT_TRUE(fish->IsPlaying("Idle")) << "the state recorded at creation";
    EXPECT_FALSE(fish->IsPlaying("Hit"));
    EXPECT_FALSE(fish->IsPlaying(""));
    // The clip's end above is checked for the material alone; playing Idle by name is what is
    // expected to bring both hit boxes back.
    controller->Play("Idle");
    EXPECT_TRUE(boxes[0]->enabled() && boxes[1]->enabled());

    fish->Pause(true);
    EXPECT_FALSE(fish->animator->enabled());
    // Unpausing first means that the disabled animator found below comes from disabling the fish,
    // not from the earlier pause.
    fish->Pause(false);
    fish->set_enabled(false);
    EXPECT_FALSE(fish->animator->enabled());
}

TEST_F(FishAnimatorTest, SpriteColourFadesToTheTarget) {
    fish->FadeToColor({1, 0, 0, 1}, {0, 0, 1, 1}, 1);
    EXPECT_EQ(sprite->color, Color(1, 0, 0, 1));
    // After 0.5 s of a one-second fade, red has gone halfway from 1 to 0.
    Frames(2, 0.25);
    EXPECT_FLOAT_EQ(sprite->color.r, 0.5f);
    // Five steps make 1.25 s, longer than the fade, so the colour has to stop exactly at the
    // target.
    Frames(3, 0.25);
    EXPECT_EQ(sprite->color, Color(0, 0, 1, 1));
    fish->SetColor({0, 1, 0, 1});
    EXPECT_EQ(sprite->color, Color(0, 1, 0, 1));
    EXPECT_EQ(fish->GetRenderer(), nullptr) << "no material operations on sprite fish";
}

TEST_F(FishAnimatorTest, SkinnedFishColoursItsOwnCopiesOnlyWhenNeeded) {
    auto* go = GameObject::Create("skinned");
    go->SetActive(false);
    go->AddComponent<Animator>();
    auto* body = GameObject::Create("body");
    body->SetParent(go);
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    auto shared = Mat("Skin");
    shared->SetColor("_Color", {1, 1, 1, 1});
    skin->sharedMaterials = {shared};
    auto* f = go->AddComponent<FishAnimator>();
    go->SetActive(true);
    ASSERT_EQ(f->GetRenderer(), skin);

    f->SetColor(Color::white());
    EXPECT_TRUE(f->skinnedMaterials.empty()) << "the shared material has that colour already";
    f->SetColor({1, 0, 0, 1});
    ASSERT_EQ(f->skinnedMaterials.size(), 1u);
    EXPECT_EQ(skin->sharedMaterial()->name(), "Skin (Instance)");
    // Index 1 is green: 0 in the renderer's copy but still 1 in the shared material, so the red
    // was written to the copy alone.
    EXPECT_EQ(skin->sharedMaterial()->GetColor("_Color")[1], 0);
    EXPECT_EQ(shared->GetColor("_Color")[1], 1);

    // Swapping the renderer's materials leaves the fish holding a copy of "Skin". The next colour
    // change has to notice the mismatch, warn, and make a new copy from "Other".
    skin->sharedMaterials = {Mat("Other")};
    f->FadeToColor({0, 0, 0, 1}, Color::white(), 0.5f);
    EXPECT_EQ(f->skinnedMaterials[0]->name(), "Other (Instance)");
    EXPECT_EQ(log.Warnings(), std::vector<std::string>{"instace mat not match!"});
    // This animator was given no controller and so has no clip to report; the name falls back to
    // "Idle" and a message is logged.
    EXPECT_EQ(f->Current(), "Idle");
    EXPECT_EQ(log.Messages().back(), "FishAnimator current clipInfos is null or len <= 0");
}

TEST_F(FishAnimatorTest, ADuplicateClipNameIsAnErrorAndTheFirstStands) {
    auto* props = root->GetComponent<FishPropertyData>();
    // The second Hit has length 9 against the first one's 0.5, so the result of Play tells which
    // entry was kept.
    props->properties.push_back({"Hit", true, false, 1, 9, nullptr});
    fish->Init(props);
    EXPECT_EQ(controller->Play("Hit"), 0.5f);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("'fish'"), std::string::npos);
}

TEST_F(FishAnimatorTest, AShadeShowsTheSpriteOfItsFish) {
    auto tex = std::make_shared<Texture2D>(4, 4, "fish");
    auto* fishImage = GameObject::Create("fishImage")->AddComponent<Image>();
    auto* shade = GameObject::Create("shade");
    auto* shadow = shade->AddComponent<Image>();
    shade->AddComponent<FishShade>()->targetImage = Ref<Image>(fishImage);
    fishImage->sprite = Sprite::FromTexture(tex);
    Frames(1, 0.1);
    EXPECT_EQ(shadow->sprite, fishImage->sprite);
    // A second sprite on the same texture is a different object, so the comparison fails if the
    // shade still holds the first one.
    fishImage->sprite = Sprite::Create(tex, {0, 0, 2, 2});
    Frames(1, 0.1);
    EXPECT_EQ(shadow->sprite, fishImage->sprite);
    GameObject::DestroyImmediate(fishImage->gameObject());
    Frames(1, 0.1);  // the fish went first: the shade keeps its sprite
    EXPECT_TRUE(shadow->sprite);
}

}  // namespace
}  // namespace reef
