/*
 * Instantiates the sample game's fish prefabs and drives them from Lua through their controllers,
 * one with a sprite state machine and one with a baked animation map. Each test loads a prefab,
 * hands its components to the script as globals, runs one script and then evaluates a list of
 * facts against the state it left. Component types have to be registered before a prefab is
 * instantiated, and the Lua bindings made before a script names them.
 */
#include <gtest/gtest.h>

#include "engine/animation/lua_animator.h"
#include "engine/assets/lua_assets.h"
#include "engine/assets/templates.h"
#include "engine/physics/physics_registry.h"
#include "engine/render/lua_render.h"
#include "engine/render/render_registry.h"
#include "engine/ui/lua_ui.h"
#include "fish/fish_animator.h"
#include "fish/fish_controller.h"
#include "fish/fish_registry.h"
#include "fish/gpu_animation.h"
#include "fish/lua_fish.h"
#include "fish/lua_gpu_animation.h"
#include "tests/binding/binding_fixture.h"
#include "tests/fish/fish_test_support.h"

namespace reef {
namespace {

// The sample game's fish templates, and the fish classes as scripts drive them.
class SampleFishTest : public test::BindingTest {
protected:
    SampleFishTest() : BindingTest(test::TestClock::Manual) {}
    void SetUp() override {
        BindingTest::SetUp();
        RegisterRenderComponents();
        RegisterPhysicsComponents();  // the templates' hit boxes
        RegisterFishComponents();
        Resources::AddFolder(std::string(REEF_SOURCE_DIR) + "/game/Resources");
        lua::BindAssets(L());
        lua::BindUi(L());
        lua::BindRender(L());
        lua::BindAnimator(L());
        lua::BindFish(L());
        lua::BindGpuAnimation(L());
    }
    void TearDown() override {
        // The scene goes first and the resource folder after it, so objects are torn down while
        // their assets are still registered. Clearing keeps this folder from reaching later tests.
        BindingTest::TearDown();
        Resources::Clear();
    }
    void SetGlobal(const char* name, Object* obj) {
        // The push leaves one value on the Lua stack and lua_setglobal takes it off again, so the
        // stack stays level.
        lua::Push(L(), obj);
        lua_setglobal(L(), name);
    }
};

TEST_F(SampleFishTest, TheStateMachineFishPlaysFromScripts) {
    GameObject* fish = Resources::Instantiate("Prefabs/Fish01");
    ASSERT_TRUE(fish);
    auto* sprite = fish->GetComponent<SpriteRenderer>();
    EXPECT_TRUE(sprite->sprite);  // its picture
    EXPECT_EQ(fish->GetComponent<FishController>()->colliders.size(), 1u);
    SetGlobal("fish", fish->GetComponent<FishController>());
    // Everything in the script runs before the first fact is evaluated, so the facts see the end
    // state. This kind of fish returns nil for an additive material without calling the getter,
    // hence calls == 0, and an unknown clip such as Swim gives -1 instead of an error.
    ExpectFacts(
        R"(
        len = fish:Play("Hit")
        anim = fish.controller
        calls = 0
        local glow = Material.New("Fish/Add")
        glow.name = "Glow"
        getter = function(key) calls = calls + 1 return glow end
    )",
        {"math.abs(len - 0.4) < 1e-6", "anim:GetAnimatorType() == AnimatorType.FishAnimator",
         "anim.curPlayName == 'Hit'", "anim:Current() == 'fish01_hit'",
         "anim.img.sharedMaterial.name == 'Materials/Fish01Hit'",
         "anim:AdditiveMat('glow', getter) == nil", "calls == 0", "fish:Play('Swim') == -1",
         "fish:IsPlaying('Idle')"});
    // Three frames of 0.2 s make 0.6 s, past the 0.4 s of Hit, so the sprite must be back on its
    // normal material.
    test::FishScene::Frames(3, 0.2);
    EXPECT_EQ(sprite->sharedMaterial()->name(), "Materials/Fish01");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(SampleFishTest, TheBakedMapFishPlaysFromScripts) {
    GameObject* fish = Resources::Instantiate("Prefabs/Fish02Gpu");
    ASSERT_TRUE(fish);
    auto* body = fish->FindChild("Body")->GetComponent<MeshRenderer>();
    EXPECT_EQ(fish->GetComponent<FishController>()->colliders.size(), 1u);
    EXPECT_EQ(body->propertyBlock().GetVector("_PlayVector"), Vector4(0, 0.4f, 2, 1));
    SetGlobal("fish", fish->GetComponent<FishController>());
    SetGlobal("gpu", fish->GetComponent<GpuAnimation>());
    // The first AdditiveMat call asks the getter and adds the material beside the body's own,
    // making two. The second finds the key in use, returns nil and leaves calls at 1. The added
    // material ends up with the fish's own fish02_animmap, which the script never set. An alpha of
    // 0.009 is stored as exactly 0.
    ExpectFacts(
        R"(
        len = fish:Play("attack")
        anim = fish.controller
        calls = 0
        local glow = Material.New("Fish/GpuMapAdditive")
        glow.name = "FishGlow"
        glow:SetTextureName("_AnimMap", "")
        getter = function(key) calls = calls + 1 return glow end
        first = anim:AdditiveMat("glow", getter)
        second = anim:AdditiveMat("glow", getter)
        anim:SetAlpha(0.009)
        anim:Pause(true)
    )",
        {"len == 1", "anim:GetAnimatorType() == AnimatorType.GpuAnimator",
         "anim.nextAnim == 'swim'", "anim.fadeTime == 1", "first.name == 'FishGlow'",
         "second == nil", "calls == 1", "first:GetTextureName('_AnimMap') == 'fish02_animmap'",
         "#anim.myRenderer.sharedMaterials == 2", "gpu:HasClip('die')",
         "gpu:GetClipLength('die') == 1.5", "gpu:IsPlaying('attack')",
         "anim:get_Item('hit') == 0.5", "anim.block:GetFloat('_AlphaCtrl') == 0",
         "anim.block:GetFloat('_PauseTime') == 0"});
    // Removing by the same key takes the glow off again and leaves the body with its one original
    // material.
    Run("anim:RemoveAdditiveMat('glow')");
    EXPECT_EQ(body->sharedMaterials.size(), 1u);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace
}  // namespace reef
