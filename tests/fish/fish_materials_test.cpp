/*
 * Checks how overlay and replacement materials are put on a mesh fish's renderer and taken off
 * again. Each request passes a key and a getter; the fixture's getter records its calls, which
 * tells a new lookup from a cached one, while Names shows the renderer's list in order. The fish
 * starts with one base material, which ResetToSrcMat restores after a replacement. Requests that
 * cannot be met are recognised by their log messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fish/fish_animator.h"
#include "tests/fish/fish_test_support.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using test::Mat;
using ::testing::ElementsAre;

// A mesh fish (its renderer holds the base material) and a getter that counts its calls.
class FishMaterialsTest : public test::FishScene {
protected:
    void SetUp() override {
        FishScene::SetUp();
        auto* go = GameObject::Create("fish");
        renderer = go->AddComponent<MeshRenderer>();
        renderer->sharedMaterials = {base};
        fish = go->AddComponent<GpuMapAnimator>();
    }
    // The material is captured by value and stays alive as long as the getter does; the captured
    // fixture pointer requires the getter not to outlive the test.
    FishBehaviour::GetMatFun Getter(std::shared_ptr<Material> m) {
        return [this, m](const std::string& key) {
            calls.push_back(key);
            return m;
        };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // An empty slot is written as "null", so a gap left in the list would show up in a
        // comparison.
        for (auto& m : renderer->sharedMaterials) out.push_back(m ? m->name() : "null");
        return out;
    }

    std::shared_ptr<Material> base = Mat("FishBase");
    MeshRenderer* renderer = nullptr;
    GpuMapAnimator* fish = nullptr;
    std::vector<std::string> calls;
    test::LogRecorder log;
};

TEST_F(FishMaterialsTest, AnOverlayIsAppendedOnceAndRemovedAgain) {
    auto glow = Mat("Glow");
    EXPECT_EQ(fish->AdditiveMat("glow", Getter(glow)), glow);
    EXPECT_THAT(Names(), ElementsAre("FishBase", "Glow"));
    // A null result means that nothing was added, because the overlay is already on the renderer.
    EXPECT_EQ(fish->AdditiveMat("glow", Getter(glow)), nullptr);
    EXPECT_THAT(Names(), ElementsAre("FishBase", "Glow"));
    EXPECT_THAT(calls, ElementsAre("glow")) << "one script call per key";

    fish->RemoveAdditiveMat("glow");
    EXPECT_THAT(Names(), ElementsAre("FishBase"));
    // The two failures differ: "glow" is still cached but no longer on the renderer, while "never"
    // was not fetched at all. Each has its own message.
    fish->RemoveAdditiveMat("glow");
    fish->RemoveAdditiveMat("never");
    EXPECT_THAT(log.Messages(), ElementsAre("AdditiveMat alread has mat Glow",
                                            "RemoveAdditiveMat not find mat key = glow",
                                            "RemoveAdditiveMat mat not exist key = never"));
    EXPECT_EQ(fish->AdditiveMat("glow", Getter(glow)), glow) << "the cache entry stays";
    EXPECT_THAT(calls, ElementsAre("glow"));
}

TEST_F(FishMaterialsTest, AnOverlayCopiedForTheRendererIsRemovedByItsName) {
    auto glow = Mat("Glow");
    fish->AdditiveMat("glow", Getter(glow));
    // Called for its side effect: the renderer now holds copies, so the cached Glow pointer is no
    // longer in its list and removal has to match by name.
    auto copies = renderer->materials();  // "FishBase (Instance)", "Glow (Instance)"
    fish->RemoveAdditiveMat("glow");
    EXPECT_THAT(Names(), ElementsAre("FishBase (Instance)"));
}

TEST_F(FishMaterialsTest, RemovingAnOverlayKeepsMaterialsWhoseNamesOnlyContainIt) {
    // Both names contain "Glow" without being "Glow" or "Glow (Instance)", so a plain substring
    // match would remove them too.
    renderer->sharedMaterials = {Mat("FishGlow"), Mat("GlowBlue")};
    auto glow = Mat("Glow");
    fish->AdditiveMat("glow", Getter(glow));
    fish->RemoveAdditiveMat("glow");
    EXPECT_THAT(Names(), ElementsAre("FishGlow", "GlowBlue"));
}

TEST_F(FishMaterialsTest, AReplacementGoesBackToTheSourceMaterial) {
    auto frozen = Mat("Frozen");
    // No replacement has been made yet, so there is no source to restore and this call logs the
    // single message expected at the end.
    fish->ResetToSrcMat();
    EXPECT_EQ(fish->ReplaceMat("ice", Getter(frozen)), frozen);
    // Repeating a replacement returns the material again, unlike a repeated overlay. The source
    // must remain the base and not become Frozen, or the reset below would restore the wrong one.
    EXPECT_EQ(fish->ReplaceMat("ice", Getter(frozen)), frozen);
    EXPECT_THAT(calls, ElementsAre("ice"));
    EXPECT_EQ(renderer->sharedMaterial(), frozen);
    EXPECT_EQ(fish->shareSrcMat, base);
    fish->ResetToSrcMat();
    EXPECT_EQ(renderer->sharedMaterial(), base);
    EXPECT_THAT(log.Messages(), ElementsAre("ResetToSrcMat shareSrcMat Is null"));
}

TEST_F(FishMaterialsTest, AddedMaterialsTakeTheFishMapAndTexture) {
    base->SetTextureName("_AnimMap", "fish01_map");
    base->SetTextureName("_MainTex", "fish01_tex");
    auto glow = Mat("Glow");
    // Glow gets both properties beforehand so that there is something to fill in; _FillMainTex
    // takes its value from the base's _MainTex. Plain has neither and must not gain _AnimMap.
    glow->SetTextureName("_AnimMap", "");
    glow->SetTextureName("_FillMainTex", "");
    auto plain = Mat("Plain");
    fish->AdditiveMat("glow", Getter(glow));
    fish->ReplaceMat("plain", Getter(plain));
    EXPECT_EQ(glow->GetTextureName("_AnimMap"), "fish01_map");
    EXPECT_EQ(glow->GetTextureName("_FillMainTex"), "fish01_tex");
    EXPECT_FALSE(plain->HasProperty("_AnimMap"));
}

TEST_F(FishMaterialsTest, WithoutARendererNothingChanges) {
    auto* bare = GameObject::Create("bare")->AddComponent<GpuMapAnimator>();
    EXPECT_EQ(bare->AdditiveMat("k", Getter(Mat("x"))), nullptr);
    // Removal without a renderer logs the same text as adding, which is why that message is
    // expected twice.
    bare->RemoveAdditiveMat("k");
    EXPECT_EQ(bare->ReplaceMat("k", Getter(Mat("x"))), nullptr);
    bare->ResetToSrcMat();
    EXPECT_TRUE(calls.empty());
    EXPECT_THAT(log.Messages(),
                ElementsAre("AdditiveMat renderer Is null", "AdditiveMat renderer Is null",
                            "ReplaceMat renderer Is null", "ResetToSrcMat renderer Is null"));
}

TEST_F(FishMaterialsTest, AGetterThatRemovesTheRendererLeavesNothingHalfDone) {
    auto glow = Mat("Glow");
    // The getter destroys the renderer in the middle of AdditiveMat, after any check made before
    // the call. The material is still returned, and later requests have to cope with the missing
    // renderer.
    auto destroying = [&](const std::string&) {
        GameObject::DestroyImmediate(renderer);
        return glow;
    };
    EXPECT_EQ(fish->AdditiveMat("glow", destroying), glow);
    EXPECT_EQ(fish->GetRenderer(), nullptr);
    EXPECT_EQ(fish->ReplaceMat("ice", [&](const std::string&) { return glow; }), nullptr);
    EXPECT_EQ(fish->shareSrcMat, nullptr);
}

}  // namespace
}  // namespace reef
